import assert from 'node:assert/strict';
import { test } from 'node:test';
import { kindName, kindOf } from '../../src/heprep/draw-kinds.js';

const KINDS = ['point', 'line', 'polygon', 'prism'];
const parts = (name, n) => {
  const kind = kindOf({ kind: name });
  return { kind, markers: kind.markers(n), edges: kind.edges(n), faces: kind.faces(n) };
};

test('every kind a primitive is drawn as draws only points it has, and each of them', () => {
  for (const declared of [...KINDS, undefined])
    for (let count = 1; count <= 12; count++) {
      const name = kindName(declared, count);
      const what = `${declared} with ${count} points, drawn as ${name}`;
      const { markers, edges, faces } = parts(name, count);
      const used = [...markers, ...edges.flat(), ...faces.flat()];
      assert.ok(used.every((i) => Number.isInteger(i) && i >= 0 && i < count), `${what}: an index past its points`);
      // A line of one point has nothing to draw; every other point is drawn.
      if (!(name === 'line' && count === 1)) assert.deepEqual([...new Set(used)].sort((a, b) => a - b), [...Array(count).keys()], what);
      assert.ok(edges.every(([i, j]) => i !== j), `${what}: an edge from a point to itself`);
      assert.ok(faces.every((f) => f.length >= 3), `${what}: a face of fewer than three points`);
    }
});

test('a hit is markers, a track a line through its points in order, a polygon one face in a closed outline', () => {
  assert.deepEqual(parts('point', 3), { kind: kindOf({ kind: 'point' }), markers: [0, 1, 2], edges: [], faces: [] });
  const line = parts('line', 4);
  assert.deepEqual([line.markers, line.edges, line.faces], [[], [[0, 1], [1, 2], [2, 3]], []]);
  const polygon = parts('polygon', 4);
  assert.deepEqual([polygon.markers, polygon.edges, polygon.faces], [[], [[0, 1], [1, 2], [2, 3], [3, 0]], [[0, 1, 2, 3]]]);
  assert.deepEqual(KINDS.map((k) => [kindOf({ kind: k }).role, kindOf({ kind: k }).closed]), [
    ['hit', false],
    ['track', false],
    ['solid', true],
    ['solid', true],
  ]);
});

test('a prism is its two end faces, each side in two triangles, the ends outlined and joined point to point', () => {
  for (const n of [3, 4, 8]) {
    const { edges, faces } = parts('prism', 2 * n);
    const end = (k) => [...Array(n).keys()].map((i) => i + k * n);
    assert.deepEqual(faces.slice(0, 2), [end(0), end(1)], `${n}-sided`);
    const sides = faces.slice(2);
    assert.equal(sides.length, 2 * n, `${n}-sided: triangles of the sides`);
    for (const t of sides) assert.ok(t.length === 3 && t.some((i) => i < n) && t.some((i) => i >= n), `${n}-sided: a side triangle ${t} not across the ends`);
    // The two triangles of a side cover its four corners, split along one
    // of its diagonals (not overlapping along one of its edges).
    const sorted = (list) => [...list].sort((a, b) => a - b);
    for (let i = 0; i < n; i++) {
      const j = (i + 1) % n;
      const [first, second] = [sides[2 * i], sides[2 * i + 1]];
      assert.deepEqual(sorted(new Set([...first, ...second])), sorted([i, j, n + i, n + j]), `${n}-sided: side ${i}`);
      const shared = sorted(first.filter((k) => second.includes(k)));
      assert.ok([sorted([i, n + j]), sorted([j, n + i])].some((d) => d.join() === shared.join()), `${n}-sided: side ${i} split along ${shared}`);
    }
    const key = ([i, j]) => `${Math.min(i, j)}-${Math.max(i, j)}`;
    const want = [0, 1].flatMap((k) => end(k).map((i, m) => [i, end(k)[(m + 1) % n]])).concat(end(0).map((i) => [i, i + n]));
    assert.deepEqual(edges.map(key).sort(), want.map(key).sort(), `${n}-sided: edges`);
  }
});

test('the table holds no inherited names', () => {
  for (const name of ['constructor', '__proto__', 'toString', 'hasOwnProperty']) {
    assert.equal(kindOf({ kind: name }), undefined, name);
    assert.equal(kindName(name, 1), 'point', name);
  }
});

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { checkPhoenixEvent } from '../../src/events/phoenix-check.js';

const track = (pos) => ({ pos, color: '0xff0000' });

test('objects Phoenix cannot draw are left out, the message naming their collection', () => {
  const cases = [
    ['points as "NaN" strings', { Tracks: { Fits: [track([['NaN', 1, 2], [1, 2, 3]]), track([[0, 0, 0], [1, 1, 1]])] } },
      { Tracks: { Fits: [track([[0, 0, 0], [1, 1, 1]])] } }, ['Tracks › Fits: 1 of 2 objects skipped (1: no numeric pos of two points or more)']],
    ['only dparams', { Tracks: { Fits: [{ dparams: [1, 2, 3, 4, 5] }] } },
      { Tracks: { Fits: [] } }, ['Tracks › Fits: 1 of 1 objects skipped (1: no numeric pos of two points or more)']],
    ['hits of mixed forms', { Hits: { Tof: [[1, 2, 3], ['a', 1, 2], { pos: [1, 2, 3] }] } },
      { Hits: { Tof: [[1, 2, 3]] } }, ['Hits › Tof: 2 of 3 objects skipped (2: no numeric [x, y, z])']],
    ['box hits need six numbers', { Hits: { Boxes: [{ type: 'Box', pos: [1, 2, 3, 4, 5, 6] }, { type: 'Box', pos: [1, 2, 3] }] } },
      { Hits: { Boxes: [{ type: 'Box', pos: [1, 2, 3, 4, 5, 6] }] } }, ['Hits › Boxes: 1 of 2 objects skipped (1: no numeric pos of 6 numbers)']],
    ['vertices by pos or x, y, z', { Vertices: { V: [{ x: 1, y: 2, z: 3 }, { pos: [1, 2] }, null] } },
      { Vertices: { V: [{ x: 1, y: 2, z: 3 }] } }, ['Vertices › V: 2 of 3 objects skipped (1: no numeric pos or x, y, z; 1: neither an object nor a list)']],
    ['a collection that is not a list, a type that is not an object', { Jets: { J: { eta: 1 } }, MissingEnergy: [1] },
      { Jets: {} }, ['Jets › J: not a list of objects, left out', 'MissingEnergy: not an object of collections, left out']],
    ['fields and types it does not draw pass as they are', { 'event number': 3, Notes: { any: 'thing' } },
      { 'event number': 3, Notes: { any: 'thing' } }, []],
  ];
  for (const [name, event, kept, skipped] of cases) assert.deepEqual(checkPhoenixEvent(event), { event: kept, skipped }, name);
});

test('names such as __proto__ and constructor are kept as the names of collections, not taken as properties', () => {
  const event = JSON.parse('{"Tracks": {"__proto__": [{"pos": [[0, 0, 0], [1, 1, 1]]}], "constructor": []}}');
  const { event: kept, skipped } = checkPhoenixEvent(event);
  assert.deepEqual(Object.keys(kept.Tracks), ['__proto__', 'constructor']);
  assert.equal(Object.getPrototypeOf(kept.Tracks), Object.prototype);
  assert.deepEqual(kept.Tracks.__proto__, [{ pos: [[0, 0, 0], [1, 1, 1]] }]);
  assert.deepEqual(skipped, []);
});

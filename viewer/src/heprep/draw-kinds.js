// The kinds a primitive is drawn as (HepRep's DrawAs, which a Phoenix event's
// objects are given too), in one table, with everything that differs from
// one kind to another: what it is drawn as when its points do not allow it,
// what it is in an event (a hit, a track, or a solid of the detector), and
// which of its points are drawn as markers, joined by lines and filled as
// faces. The reader, the layer, the highlight and the regions ask this
// table, and none of them asks for a kind by its name.

const range = (n) => Array.from({ length: n }, (_, i) => i);
// The same lists for the same count, made once (an event draws many
// primitives of a few counts: one-point hits, helices of one length), and
// frozen, since every primitive of that count shares them.
const freeze = (list) => Object.freeze(list.map((item) => (Array.isArray(item) ? Object.freeze(item) : item)));
const byCount = (make) => {
  const made = new Map();
  return (n) => {
    let list = made.get(n);
    if (!list) made.set(n, (list = freeze(make(n))));
    return list;
  };
};
// [i, j] index pairs: i to the next, the last one back to the first.
const loop = (indices) => indices.map((i, k) => [i, indices[(k + 1) % indices.length]]);
const NONE = Object.freeze([]);
const none = () => NONE;

// A prism's two end faces: the first half of its points, and the second.
const prismEnds = (n) => [range(n / 2), range(n / 2).map((i) => i + n / 2)];

// name → { role: 'hit' | 'track' | 'solid', drawnAs(count) → kind name,
//   markers(count), edges(count) → [[i, j]], faces(count) → [[i, ...]]
//   (point indices), closed: its outline joins its last point to its first,
//   whole: drawn only when every point is a finite position }.
// A Map, so that a DrawAs such as "constructor" is one we do not draw, not
// an inherited property.
const KINDS = new Map([
  ['point', { role: 'hit', drawnAs: () => 'point', markers: byCount(range), edges: none, faces: none, closed: false, whole: false }],
  [
    'line',
    {
      role: 'track',
      drawnAs: () => 'line',
      markers: none,
      edges: byCount((n) => range(Math.max(0, n - 1)).map((i) => [i, i + 1])),
      faces: none,
      closed: false,
      whole: false,
    },
  ],
  [
    'polygon',
    {
      role: 'solid',
      drawnAs: (n) => (n >= 3 ? 'polygon' : n === 1 ? 'point' : 'line'),
      markers: none,
      edges: byCount((n) => loop(range(n))),
      faces: byCount((n) => [range(n)]),
      closed: true,
      whole: true,
    },
  ],
  // Point i of one end face is joined to point i of the other; each side
  // between them is two triangles.
  [
    'prism',
    {
      role: 'solid',
      drawnAs: (n) => (n >= 6 && n % 2 === 0 ? 'prism' : n >= 3 ? 'polygon' : 'line'),
      markers: none,
      edges: byCount((n) => {
        const [a, b] = prismEnds(n);
        return [...loop(a), ...loop(b), ...a.map((i, k) => [i, b[k]])];
      }),
      faces: byCount((n) => {
        const [a, b] = prismEnds(n);
        const sides = a.flatMap((i, k) => {
          const j = a[(k + 1) % a.length];
          const [bi, bj] = [b[k], b[(k + 1) % b.length]];
          return [
            [i, j, bj],
            [i, bj, bi],
          ];
        });
        return [a, b, ...sides];
      }),
      closed: true,
      whole: true,
    },
  ],
]);

// The kind a primitive of count points is drawn as, from the DrawAs it
// declares (any case): that kind where the points allow it, else what they
// do; for none (or one we do not draw), a point or a line.
export function kindName(declared, count) {
  const named = KINDS.get((declared ?? '').trim().toLowerCase());
  if (named) return named.drawnAs(count);
  return count === 1 ? 'point' : 'line';
}

// The table's entry of a drawable's kind.
export const kindOf = (drawable) => KINDS.get(drawable.kind);

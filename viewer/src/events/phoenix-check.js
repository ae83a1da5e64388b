// A Phoenix event made fit for Phoenix's loader, which takes its objects as
// they come: a track whose points are "NaN" strings, or which has only
// dparams (extrapolated there through a field this detector does not have),
// ends the whole event with an exception. Objects of the types it draws are
// kept only with the numbers it reads; the others are left out, and the
// message names the collection.

const finite = (v) => typeof v === 'number' && Number.isFinite(v);
const coordinates = (p, n) => Array.isArray(p) && p.length >= n && p.slice(0, n).every(finite);
const allFinite = (o, names) => names.every((n) => finite(o[n]));

// Per type: why an object cannot be drawn, or null. first: the collection's
// first object, from which Phoenix takes the form of all its hits.
const OBJECT_CHECKS = new Map([
  ['Tracks', (o) => (Array.isArray(o.pos) && o.pos.length >= 2 && o.pos.every((p) => coordinates(p, 3)) ? null : 'no numeric pos of two points or more')],
  ['Vertices', (o) => ((Object.hasOwn(o, 'pos') ? coordinates(o.pos, 3) : allFinite(o, ['x', 'y', 'z'])) ? null : 'no numeric pos or x, y, z')],
  ['Hits', (o, first) => {
    if (Array.isArray(first)) return coordinates(o, 3) ? null : 'no numeric [x, y, z]';
    const length = ['Line', 'Box'].includes(first.type) ? 6 : 3;
    return o && typeof o === 'object' && coordinates(o.pos, length) ? null : `no numeric pos of ${length} numbers`;
  }],
  ['CaloClusters', (o) => (allFinite(o, ['energy', 'phi']) && (finite(o.eta) || finite(o.theta)) ? null : 'no numeric energy, phi and eta or theta')],
  ['CaloCells', (o) => (allFinite(o, ['energy', 'phi']) && (finite(o.eta) || finite(o.theta)) ? null : 'no numeric energy, phi and eta or theta')],
  ['Jets', (o) => (allFinite(o, ['eta', 'phi']) && (finite(o.energy) || finite(o.et)) ? null : 'no numeric eta, phi and energy or et')],
  ['MissingEnergy', (o) => (allFinite(o, ['etx', 'ety']) ? null : 'no numeric etx and ety')],
]);

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// Sets an own property whatever its name: "__proto__" included.
const put = (o, name, value) => Object.defineProperty(o, name, { value, enumerable: true, writable: true, configurable: true });

// Returns { event, skipped: [message] }: a copy of the event holding what can
// be drawn, and one message per collection with objects left out.
export function checkPhoenixEvent(event) {
  const out = {};
  const skipped = [];
  for (const [typeName, collections] of Object.entries(event)) {
    const check = OBJECT_CHECKS.get(typeName);
    if (!check) {
      put(out, typeName, collections);
      continue;
    }
    if (!isObject(collections)) {
      skipped.push(`${typeName}: not an object of collections, left out`);
      continue;
    }
    const kept = {};
    for (const [name, objects] of Object.entries(collections)) {
      if (!Array.isArray(objects)) {
        skipped.push(`${typeName} › ${name}: not a list of objects, left out`);
        continue;
      }
      const first = objects[0];
      const reasons = new Map();
      const good = objects.filter((o) => {
        const reason = (Array.isArray(first) || isObject(first)) && (isObject(o) || Array.isArray(o)) ? check(o, first) : 'neither an object nor a list';
        if (reason) reasons.set(reason, (reasons.get(reason) ?? 0) + 1);
        return !reason;
      });
      if (reasons.size) {
        const why = [...reasons].map(([reason, n]) => `${n}: ${reason}`).join('; ');
        skipped.push(`${typeName} › ${name}: ${objects.length - good.length} of ${objects.length} objects skipped (${why})`);
      }
      put(kept, name, good);
    }
    put(out, typeName, kept);
  }
  return { event: out, skipped };
}

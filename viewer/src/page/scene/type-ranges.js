// Per type, the numeric attributes of everything under it with the range of
// their values, for the cut panel: each drawable's values read once, then
// merged up the type tree (a type's id is always above its parent's).

import { valueRanges } from '../../heprep/values.js';

function merge(into, from) {
  const byName = new Map(into.map((r) => [r.name, r]));
  const out = into.map((r) => ({ ...r }));
  const index = new Map(out.map((r, i) => [r.name, i]));
  for (const r of from) {
    if (!byName.has(r.name)) {
      index.set(r.name, out.length);
      out.push({ ...r });
      continue;
    }
    const m = out[index.get(r.name)];
    m.min = Math.min(m.min, r.min);
    m.max = Math.max(m.max, r.max);
  }
  return out;
}

// [[{ name, min, max, unit }]] indexed by type id.
export function typeRanges(types, drawables) {
  const own = types.map(() => []);
  for (const d of drawables) own[d.typeId].push(d);
  const ranges = own.map((list) => valueRanges(list));
  for (let id = types.length - 1; id >= 0; id--) {
    const parent = types[id].parent;
    if (parent !== -1) ranges[parent] = merge(ranges[parent], ranges[id]);
  }
  return ranges;
}

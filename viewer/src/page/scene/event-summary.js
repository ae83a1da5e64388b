// What the event holds, per region and per type: how many objects, and for
// a type whose objects carry a momentum, its value at the first of them (the
// first track point, in the file's order: station 1 first), in the file's
// unit. The table of the page is drawn from this.

import { numericValues } from '../../heprep/values.js';

const COMPONENTS = ['px', 'py', 'pz'];

// { pt, pz, p, unit } from the drawable's Px, Py and Pz (any case), or null.
export function momentumOf(drawable) {
  const values = new Map(numericValues(drawable.scope).map((v) => [v.name.toLowerCase(), v]));
  const [x, y, z] = COMPONENTS.map((c) => values.get(c));
  if (!x || !y || !z) return null;
  return { pt: Math.hypot(x.value, y.value), pz: z.value, p: Math.hypot(x.value, y.value, z.value), unit: z.unit ?? '' };
}

// [{ region, rows: [{ typeId, type, count, first (the first drawable),
// momentum ({ pt, pz, p, unit } | null), of (the drawable it is taken
// from) }] }] for the regions the event has objects in.
export function eventSummary(types, regions) {
  return regions.map((region) => {
    const byType = new Map();
    for (const d of region.objects) {
      let row = byType.get(d.typeId);
      if (!row) {
        row = { typeId: d.typeId, type: types[d.typeId].name, count: 0, first: d, momentum: null, of: null };
        byType.set(d.typeId, row);
      }
      row.count++;
      if (!row.momentum) {
        const momentum = momentumOf(d);
        if (momentum) Object.assign(row, { momentum, of: d });
      }
    }
    return { region: region.name, rows: [...byType.values()] };
  });
}

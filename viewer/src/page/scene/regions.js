// The detector's regions, found from the file itself: every detector type
// that draws solids of its own is a piece; pieces whose extents along the
// beam (z) overlap form one region (a tracker's cylinder and its stations),
// named after its longest piece. Each event object belongs to the region
// holding most of its points. Nothing here knows this detector's names.

import { Box3, Vector3 } from 'three';
import { kindOf } from '../../heprep/draw-kinds.js';

// An object counts as inside a region this far beyond its solids, in mm
// along z: hits sit on a station's face, tracks run a little past its end.
const Z_SLACK = 30;
// A region gets close-up panels when the event draws a track in it or this
// many hits: a single hit (a time-of-flight station's) is read in the
// overview and the summary, a close-up of it would show one marker.
const CLOSE_UP_HITS = 3;

const finite = (p) => Number.isFinite(p.x) && Number.isFinite(p.y) && Number.isFinite(p.z);

// [{ name, typeId, box (Box3) }], upstream first.
export function detectorRegions(types, drawables, isEvent) {
  const pieces = new Map();
  for (const d of drawables) {
    if (kindOf(d).role !== 'solid' || isEvent[d.typeId]) continue;
    let box = pieces.get(d.typeId);
    if (!box) pieces.set(d.typeId, (box = new Box3()));
    for (const p of d.points) if (finite(p)) box.expandByPoint(new Vector3(p.x, p.y, p.z));
  }
  const sorted = [...pieces].filter(([, box]) => !box.isEmpty()).sort(([, a], [, b]) => a.min.z - b.min.z);
  const regions = [];
  for (const [typeId, box] of sorted) {
    const last = regions[regions.length - 1];
    const length = box.max.z - box.min.z;
    if (last && box.min.z <= last.box.max.z) {
      last.box.union(box);
      if (length > last.length) Object.assign(last, { typeId, length });
    } else {
      regions.push({ typeId, box: box.clone(), length });
    }
  }
  return regions.map(({ typeId, box }) => ({ name: types[typeId].name, typeId, box }));
}

const inside = (region, p) =>
  p.z >= region.box.min.z - Z_SLACK && p.z <= region.box.max.z + Z_SLACK;

// The index of the region holding most of the drawable's points, or -1.
export function regionOf(regions, drawable) {
  let best = -1;
  let most = 0;
  regions.forEach((region, i) => {
    const n = drawable.points.filter((p) => finite(p) && inside(region, p)).length;
    if (n > most) [best, most] = [i, n];
  });
  return best;
}

// The regions with the event's objects in each: [{ name, typeId, box,
// objects: [drawable], hits, tracks, closeUp }], upstream first, only those
// the event has objects in.
export function eventRegions(types, drawables, isEvent) {
  const regions = detectorRegions(types, drawables, isEvent).map((r) => ({ ...r, objects: [], hits: 0, tracks: 0 }));
  for (const d of drawables) {
    if (!isEvent[d.typeId]) continue;
    const i = regionOf(regions, d);
    if (i === -1) continue;
    regions[i].objects.push(d);
    if (kindOf(d).role === 'hit') regions[i].hits++;
    else regions[i].tracks++;
  }
  return regions
    .filter((r) => r.objects.length > 0)
    .map((r) => ({ ...r, closeUp: r.tracks > 0 || r.hits >= CLOSE_UP_HITS }));
}

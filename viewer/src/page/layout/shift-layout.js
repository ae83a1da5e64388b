// The shift layout: on top, an overview of the whole beamline in the side
// projection, stretched across the beam so that what lies there can be seen;
// below it, one row per region where the event has something to read (see
// scene/regions.js), each with its beam projection and its side projection
// at one scale. Panels are { id, kind, title, region, rect: { x, y, width,
// height } in CSS pixels of the display, view (PanelView) }.

import { Box3, Vector3 } from 'three';
import { PanelView, PROJECTIONS } from './panel-view.js';

const OVERVIEW_SHARE = 0.26;
const OVERVIEW_MIN = 150;
const OVERVIEW_MAX = 240;
const BEAM_SHARE_MAX = 0.45;
// Below this height a close-up row is not worth drawing: the overview alone.
const ROW_MIN = 80;
// Room around what a panel frames, as a share of its extent.
const MARGIN = 0.08;

const finite = (p) => Number.isFinite(p.x) && Number.isFinite(p.y) && Number.isFinite(p.z);

// The rectangles: the overview, then per region its beam and side panels.
export function arrange(width, height, regions) {
  const overviewHeight = Math.round(Math.min(OVERVIEW_MAX, Math.max(OVERVIEW_MIN, height * OVERVIEW_SHARE)));
  if (!regions.length || height - overviewHeight < regions.length * ROW_MIN) return { overview: { x: 0, y: 0, width, height }, rows: [] };
  const rowHeight = (height - overviewHeight) / regions.length;
  const beamWidth = Math.round(Math.min(rowHeight, width * BEAM_SHARE_MAX));
  const rows = regions.map((_, i) => {
    const y = Math.round(overviewHeight + i * rowHeight);
    const h = Math.round(overviewHeight + (i + 1) * rowHeight) - y;
    return { beam: { x: 0, y, width: beamWidth, height: h }, side: { x: beamWidth, y, width: width - beamWidth, height: h } };
  });
  return { overview: { x: 0, y: 0, width, height: overviewHeight }, rows };
}

const range = (box, axis, margin) => {
  const lo = box.min[axis];
  const hi = box.max[axis];
  const pad = Math.max((hi - lo) * margin, 1);
  return [lo - pad, hi + pad];
};

// The beam projection frames the event's objects in the region (a helix
// fills its panel as a circle), at least this much across, in mm.
const MIN_CLOSE_UP = 120;

// The box of the event's objects in a region, grown to MIN_CLOSE_UP across.
function objectsBox(region) {
  const box = new Box3();
  for (const d of region.objects) for (const p of d.points) if (finite(p)) box.expandByPoint(new Vector3(p.x, p.y, p.z));
  if (box.isEmpty()) return region.box.clone();
  const centre = box.getCenter(new Vector3());
  const size = box.getSize(new Vector3());
  const half = new Vector3(Math.max(size.x, MIN_CLOSE_UP), Math.max(size.y, MIN_CLOSE_UP), size.z).multiplyScalar(0.5);
  return new Box3(centre.clone().sub(half), centre.clone().add(half));
}

// The box of a region's solids and of the event's objects in it.
function regionBox(region) {
  return objectsBox(region).union(region.box);
}

// The panels for a display of width by height pixels. whole: the box of
// the detector and the event; regions: those with close-ups.
export function shiftPanels(width, height, whole, regions) {
  const rects = arrange(width, height, regions);
  const overview = new PanelView(PROJECTIONS.side, range(whole, 'x', MARGIN));
  overview.show({ h: range(whole, 'z', 0.02), v: range(whole, 'y', MARGIN) });
  const panels = [{ id: 'overview', kind: 'overview', title: 'Whole beamline · side (z–y)', region: null, rect: rects.overview, view: overview }];
  rects.rows.forEach(({ beam, side }, i) => {
    const region = regions[i];
    const box = regionBox(region);
    const beamView = new PanelView(PROJECTIONS.beam, range(region.box, 'z', 0).map((z, k) => z + (k ? 30 : -30)));
    const objects = objectsBox(region);
    beamView.showUniform({ h: range(objects, 'x', 0.25), v: range(objects, 'y', 0.25) }, beam.width, beam.height);
    const sideView = new PanelView(PROJECTIONS.side, range(box, 'x', MARGIN));
    sideView.showUniform({ h: range(box, 'z', MARGIN), v: range(box, 'y', MARGIN) }, side.width, side.height);
    panels.push(
      { id: `${region.name}-beam`, kind: 'beam', title: `${region.name} · beam (x–y)`, region, rect: beam, view: beamView },
      { id: `${region.name}-side`, kind: 'side', title: `${region.name} · side (z–y)`, region, rect: side, view: sideView },
    );
  });
  return panels;
}

// The panel under the point (x, y) of the display, or null.
export const panelAt = (panels, x, y) =>
  panels.find(({ rect: r }) => x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) ?? null;

export const wholeBox = (...boxes) => boxes.filter((b) => b && !b.isEmpty()).reduce((all, b) => all.union(b), new Box3());

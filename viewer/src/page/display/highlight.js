// The selected object drawn once more over everything: its points ringed,
// its lines traced with dots, in one colour that no file uses for data.

import { BufferGeometry, Float32BufferAttribute, Group, LineBasicMaterial, LineSegments, Points } from 'three';
import { kindOf } from '../../heprep/draw-kinds.js';
import { markerMaterial } from './markers.js';

const HIGHLIGHT = { r: 1, g: 0.24, b: 0.96 };
const HIGHLIGHT_HEX = 0xff3df5;

const materials = {
  ring: Object.assign(markerMaterial('Circle', 24), { depthTest: false }),
  dot: Object.assign(markerMaterial('Dot', 5), { depthTest: false }),
  line: new LineBasicMaterial({ color: HIGHLIGHT_HEX, depthTest: false }),
};

const finite = (p) => Number.isFinite(p.x) && Number.isFinite(p.y) && Number.isFinite(p.z);

function markersAt(points, material) {
  const g = new BufferGeometry();
  g.setAttribute('position', new Float32BufferAttribute(points.flatMap((p) => [p.x, p.y, p.z]), 3));
  g.setAttribute('markColor', new Float32BufferAttribute(points.flatMap(() => [HIGHLIGHT.r, HIGHLIGHT.g, HIGHLIGHT.b]), 3));
  return Object.assign(new Points(g, material), { renderOrder: 10 });
}

function owning(group) {
  group.userData.dispose = () => group.traverse((o) => o.geometry?.dispose());
  return group;
}

// A drawable, with the point clicked (an index, or null) ringed: a hit's
// markers are ringed all, a track or a solid is traced through its points
// (an outline its kind closes, heprep/draw-kinds.js).
export function drawableHighlight(drawable, point) {
  const group = new Group();
  const points = drawable.points.filter(finite);
  const kind = kindOf(drawable);
  if (kind.role === 'hit') {
    group.add(markersAt(points, materials.ring));
  } else {
    const g = new BufferGeometry();
    const closed = kind.closed;
    const ends = [];
    for (let i = 0; i + 1 < points.length + (closed ? 1 : 0); i++) ends.push(points[i], points[(i + 1) % points.length]);
    g.setAttribute('position', new Float32BufferAttribute(ends.flatMap((p) => [p.x, p.y, p.z]), 3));
    group.add(Object.assign(new LineSegments(g, materials.line), { renderOrder: 10 }));
    group.add(markersAt(points, materials.dot));
    const at = point === null ? null : drawable.points[point];
    if (at && finite(at)) group.add(markersAt([at], materials.ring));
  }
  return owning(group);
}

// What lies under the mouse. Markers and lines are thin on screen, so they
// are found by their distance in pixels (a marker within its own size, a line
// within a few pixels), nearest first; faces are found by a ray. Markers win
// over lines and lines over faces, so a track point inside a detector volume
// can be clicked.

import { Raycaster, Vector2, Vector3 } from 'three';

const MARKER_SLACK = 3;
const LINE_PIXELS = 5;

function shown(object) {
  for (let o = object; o; o = o.parent) if (!o.visible) return false;
  return true;
}

function screenOf(camera, width, height) {
  const v = new Vector3();
  return (positions, i, out) => {
    v.set(positions[i], positions[i + 1], positions[i + 2]).project(camera);
    if (v.z < -1 || v.z > 1) return false;
    out.x = ((v.x + 1) / 2) * width;
    out.y = ((1 - v.y) / 2) * height;
    return true;
  };
}

function nearestMarker(pickables, toScreen, x, y) {
  const s = { x: 0, y: 0 };
  let best = null;
  for (const p of pickables) {
    if (p.kind !== 'markers' || !shown(p.object)) continue;
    const reach = p.pixels / 2 + MARKER_SLACK;
    for (let k = 0; k < p.refs.length; k++) {
      if (!toScreen(p.positions, 3 * k, s)) continue;
      const d = Math.hypot(s.x - x, s.y - y);
      if (d <= reach && (!best || d < best.distance)) best = { ref: p.refs[k], distance: d };
    }
  }
  return best && { drawable: best.ref.drawable, point: best.ref.point };
}

function nearestSegment(pickables, toScreen, x, y) {
  const a = { x: 0, y: 0 };
  const b = { x: 0, y: 0 };
  let best = null;
  for (const p of pickables) {
    if (p.kind !== 'segments' || !shown(p.object)) continue;
    for (let k = 0; k < p.refs.length; k++) {
      if (!toScreen(p.positions, 6 * k, a) || !toScreen(p.positions, 6 * k + 3, b)) continue;
      const dx = b.x - a.x;
      const dy = b.y - a.y;
      const len2 = dx * dx + dy * dy;
      const t = len2 === 0 ? 0 : Math.min(1, Math.max(0, ((x - a.x) * dx + (y - a.y) * dy) / len2));
      const d = Math.hypot(a.x + t * dx - x, a.y + t * dy - y);
      if (d <= LINE_PIXELS && (!best || d < best.distance)) best = { ref: p.refs[k], distance: d, t };
    }
  }
  if (!best) return null;
  return { drawable: best.ref.drawable, point: best.t <= 0.5 ? best.ref.point : best.ref.other };
}

function nearestFace(pickables, camera, width, height, x, y) {
  const meshes = pickables.filter((p) => p.kind === 'faces' && shown(p.object));
  if (!meshes.length) return null;
  const ray = new Raycaster();
  ray.setFromCamera(new Vector2((x / width) * 2 - 1, 1 - (y / height) * 2), camera);
  const hits = ray.intersectObjects(meshes.map((p) => p.object), false);
  if (!hits.length) return null;
  const owner = meshes.find((p) => p.object === hits[0].object);
  const ref = owner.refs[hits[0].faceIndex];
  return { drawable: ref.drawable, point: null };
}

// { drawable, point (index into its points, or null) } under the canvas
// position (x, y) in CSS pixels, or null.
export function pickDrawable(pickables, camera, width, height, x, y) {
  camera.updateMatrixWorld();
  const toScreen = screenOf(camera, width, height);
  return (
    nearestMarker(pickables, toScreen, x, y) ??
    nearestSegment(pickables, toScreen, x, y) ??
    nearestFace(pickables, camera, width, height, x, y)
  );
}

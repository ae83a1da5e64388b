// The standard views and how a camera frames a box in them. The side view
// looks along x (the beam runs left to right), the beam view along z
// (downstream, from upstream of the detector): both are flat projections,
// drawn by an orthographic camera. The 3D view looks down from above, to the
// side and upstream, in perspective, so the beamline runs corner to corner
// across the screen and its depth still shows.

import { MathUtils, Vector3 } from 'three';

export const VIEWS = {
  // toCamera: from the box's centre toward the camera.
  // axes: the world axes across and up the screen, for the scales.
  side: { toCamera: new Vector3(-1, 0, 0), projection: 'orthographic', axes: { h: 'z', v: 'y' } },
  beam: { toCamera: new Vector3(0, 0, -1), projection: 'orthographic', axes: { h: 'x', v: 'y' } },
  '3d': { toCamera: new Vector3(-0.6, 0.9, -0.5).normalize(), projection: 'perspective' },
};

const MARGIN = 1.08;
// A box smaller than this on a side (a single point, a straight segment
// along an axis) is framed as this much around its centre, in mm.
const MIN_EXTENT = 60;

export const viewOf = (name) => VIEWS[name] ?? VIEWS['3d'];

// The box grown, where it is thinner than MIN_EXTENT, to that size.
export function paddedBox(box) {
  const padded = box.clone();
  const size = box.getSize(new Vector3());
  const grow = new Vector3(
    Math.max(0, MIN_EXTENT - size.x) / 2,
    Math.max(0, MIN_EXTENT - size.y) / 2,
    Math.max(0, MIN_EXTENT - size.z) / 2,
  );
  padded.min.sub(grow);
  padded.max.add(grow);
  return padded;
}

// Screen axes for a camera on the side toCamera of its target, y up (the
// camera's own up); looking straight along y, z is taken as up instead.
function screenAxes(toCamera) {
  const worldUp = Math.abs(toCamera.y) > 0.999 ? new Vector3(0, 0, 1) : new Vector3(0, 1, 0);
  const right = worldUp.clone().cross(toCamera).normalize();
  const up = toCamera.clone().cross(right);
  return { right, up };
}

function corners(box, center) {
  const out = [];
  for (let i = 0; i < 8; i++) {
    out.push(new Vector3(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z).sub(center));
  }
  return out;
}

// { position, target } (arrays) for a perspective camera with the given
// vertical field of view (degrees) and aspect ratio, at the nearest distance
// from which every corner of the box is in view.
export function perspectiveFrame(toCamera, box, fov, aspect) {
  const padded = paddedBox(box);
  const center = padded.getCenter(new Vector3());
  const { right, up } = screenAxes(toCamera);
  const tanV = Math.tan(MathUtils.degToRad(fov) / 2) / MARGIN;
  const tanH = tanV * aspect;
  let distance = 1;
  for (const corner of corners(padded, center)) {
    // A corner nearer the camera by w needs the camera w farther back.
    const w = corner.dot(toCamera);
    distance = Math.max(distance, w + Math.abs(corner.dot(right)) / tanH, w + Math.abs(corner.dot(up)) / tanV);
  }
  return { position: center.clone().addScaledVector(toCamera, distance).toArray(), target: center.toArray() };
}

// { position, target, zoom, near, far } for an orthographic camera whose
// frustum is the canvas in CSS pixels (left = -width / 2 ... ), so that zoom
// is pixels per mm: the box fills the canvas, the camera stands outside it.
export function orthographicFrame(toCamera, box, width, height) {
  const padded = paddedBox(box);
  const center = padded.getCenter(new Vector3());
  const { right, up } = screenAxes(toCamera);
  let halfWidth = 0;
  let halfHeight = 0;
  let depth = 0;
  for (const corner of corners(padded, center)) {
    halfWidth = Math.max(halfWidth, Math.abs(corner.dot(right)));
    halfHeight = Math.max(halfHeight, Math.abs(corner.dot(up)));
    depth = Math.max(depth, Math.abs(corner.dot(toCamera)));
  }
  const zoom = Math.min(width / (2 * halfWidth), height / (2 * halfHeight)) / MARGIN;
  // Far enough back that nothing of the box is behind the camera, with room
  // for the rest of the scene around it.
  const distance = depth + 1000;
  return {
    position: center.clone().addScaledVector(toCamera, distance).toArray(),
    target: center.toArray(),
    zoom,
    near: 1,
    far: distance + depth + 50000,
  };
}

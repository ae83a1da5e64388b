// The standard views, as camera poses that frame a bounding box: the side
// view looks along x (the beam runs left to right), the beam view along z
// (downstream, from upstream of the detector), the 3D view from above, to the
// side and upstream.

import { MathUtils, Vector3 } from 'three';

const DIRECTIONS = {
  // From the box's centre toward the camera.
  side: new Vector3(-1, 0, 0),
  beam: new Vector3(0, 0, -1),
  '3d': new Vector3(-1, 0.55, -0.5).normalize(),
};

const MARGIN = 1.08;

// { position: [x, y, z], target: [x, y, z] } for a perspective camera with
// the given vertical field of view (degrees) and aspect ratio, y up, at the
// nearest distance from which every corner of the box is in view.
export function viewPose(view, box, fov, aspect) {
  const toCamera = DIRECTIONS[view] ?? DIRECTIONS['3d'];
  const center = box.getCenter(new Vector3());
  const right = new Vector3(0, 1, 0).cross(toCamera).normalize();
  const up = toCamera.clone().cross(right);
  const tanV = Math.tan(MathUtils.degToRad(fov) / 2) / MARGIN;
  const tanH = tanV * aspect;
  let distance = 1;
  const corner = new Vector3();
  for (let i = 0; i < 8; i++) {
    corner.set(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z).sub(center);
    // A corner nearer the camera by w needs the camera w farther back.
    const w = corner.dot(toCamera);
    distance = Math.max(distance, w + Math.abs(corner.dot(right)) / tanH, w + Math.abs(corner.dot(up)) / tanV);
  }
  return { position: center.clone().addScaledVector(toCamera, distance).toArray(), target: center.toArray() };
}

// The two cameras Phoenix makes, each with its orbit controls, and which one
// draws: the perspective camera for the 3D view, the orthographic one for the
// flat projections. Only the camera in use listens to the mouse; the wheel
// zooms toward the cursor in both. In a projection the left button pans
// instead of turning, so the picture stays flat.

import { MOUSE } from 'three';
import { orthographicFrame, perspectiveFrame, viewOf } from './views.js';

const FOV = 40;

export class CameraRig {
  // controlsManager: Phoenix's, holding both orbit controls.
  constructor(controlsManager, size) {
    this.manager = controlsManager; // not owned
    this.size = size; // () → { width, height } of the canvas in CSS pixels
    this.perspective = controlsManager.perspectiveControls;
    this.orthographic = controlsManager.orthographicControls;
    this.perspective.object.fov = FOV;
    for (const controls of [this.perspective, this.orthographic]) controls.zoomToCursor = true;
    this.orthographic.enableRotate = false;
    this.orthographic.mouseButtons = { LEFT: MOUSE.PAN, MIDDLE: MOUSE.DOLLY, RIGHT: MOUSE.PAN };
    this.view = '3d';
    this.use(this.perspective);
  }

  get camera() {
    return this.controls.object;
  }

  get controls() {
    return this.manager.getActiveControls();
  }

  // Phoenix draws with its main camera and reads its active controls: both
  // are the pair in use. The other pair is switched off and out of Phoenix's
  // list, which it would keep in step with the first (and, changing, set off
  // the first's change listener again, without end).
  use(controls) {
    const other = controls === this.perspective ? this.orthographic : this.perspective;
    this.manager.removeControls(other);
    this.manager.addControls(controls);
    this.manager.setActiveControls(controls);
    this.manager.setMainControls(controls);
    this.manager.setOverlayControls(other);
    controls.enabled = true;
    other.enabled = false;
  }

  resize() {
    const { width, height } = this.size();
    if (!width || !height) return;
    const p = this.perspective.object;
    p.aspect = width / height;
    p.updateProjectionMatrix();
    const o = this.orthographic.object;
    Object.assign(o, { left: -width / 2, right: width / 2, top: height / 2, bottom: -height / 2 });
    o.updateProjectionMatrix();
  }

  // Frames the box in the named view, switching camera when its projection
  // differs from the one in use.
  frame(view, box) {
    this.view = view;
    const { toCamera, projection } = viewOf(view);
    this.frameAlong(toCamera, projection, box);
  }

  // Frames the box without turning: the camera keeps its direction.
  frameKeepingDirection(box) {
    const toCamera = this.camera.position.clone().sub(this.controls.target).normalize();
    if (!Number.isFinite(toCamera.x)) return this.frame(this.view, box);
    this.frameAlong(toCamera, this.camera.isOrthographicCamera ? 'orthographic' : 'perspective', box);
  }

  frameAlong(toCamera, projection, box) {
    const { width, height } = this.size();
    const controls = projection === 'orthographic' ? this.orthographic : this.perspective;
    this.use(controls);
    this.resize();
    const camera = controls.object;
    const pose =
      projection === 'orthographic'
        ? orthographicFrame(toCamera, box, width || 1, height || 1)
        : perspectiveFrame(toCamera, box, camera.fov, camera.aspect);
    camera.position.fromArray(pose.position);
    controls.target.fromArray(pose.target);
    if (projection === 'orthographic') {
      Object.assign(camera, { zoom: pose.zoom, near: pose.near, far: pose.far });
      camera.updateProjectionMatrix();
    }
    controls.update();
  }

  // Toward the target (factor < 1) or away from it.
  zoom(factor) {
    const camera = this.camera;
    if (camera.isOrthographicCamera) {
      camera.zoom /= factor;
      camera.updateProjectionMatrix();
    } else {
      const target = this.controls.target;
      camera.position.sub(target).multiplyScalar(factor).add(target);
    }
    this.controls.update();
  }
}

// One flat panel of the shift layout: a projection (which world axis runs
// across, which up, which is the depth it looks along) and the window of
// world coordinates it shows, in mm, drawn by an orthographic camera whose
// frustum is that window. The two axes may have scales of their own (the
// overview stretches what lies across the beam); zoom keeps their ratio.

import { OrthographicCamera, Vector3 } from 'three';

export const PROJECTIONS = {
  // The beam projection, looking upstream: x to the right, y up, so a
  // helix in the solenoid is a circle.
  beam: { h: 'x', v: 'y', depth: 'z', toCamera: new Vector3(0, 0, 1), up: new Vector3(0, 1, 0) },
  // The side projection: the beam left to right, y up.
  side: { h: 'z', v: 'y', depth: 'x', toCamera: new Vector3(-1, 0, 0), up: new Vector3(0, 1, 0) },
};

// The camera stands this far outside the depth range it looks through.
const STAND_OFF = 1000;

export class PanelView {
  // projection: a PROJECTIONS entry; depth: [min, max] of the depth axis
  // that is drawn (what lies outside is clipped away).
  constructor(projection, depth) {
    this.projection = projection;
    this.depth = depth;
    this.window = { h: [-1, 1], v: [-1, 1] };
    this.camera = new OrthographicCamera(-1, 1, 1, -1, 1, 2);
  }

  // Shows the window exactly (each axis its own scale).
  show(window) {
    this.window = { h: [...window.h], v: [...window.v] };
    this.update();
  }

  // Shows at least the window with one scale on both axes, in a panel of
  // width by height pixels.
  showUniform(window, width, height) {
    const [h0, h1] = window.h;
    const [v0, v1] = window.v;
    const scale = Math.min(width / (h1 - h0 || 1), height / (v1 - v0 || 1));
    const hc = (h0 + h1) / 2;
    const vc = (v0 + v1) / 2;
    this.show({ h: [hc - width / scale / 2, hc + width / scale / 2], v: [vc - height / scale / 2, vc + height / scale / 2] });
  }

  update() {
    const { h, v, depth, toCamera, up } = this.projection;
    const [h0, h1] = this.window.h;
    const [v0, v1] = this.window.v;
    const [d0, d1] = this.depth;
    const camera = this.camera;
    const centre = new Vector3();
    centre[h] = (h0 + h1) / 2;
    centre[v] = (v0 + v1) / 2;
    // Along the depth axis: outside the range, on the camera's side.
    const towards = toCamera[depth];
    centre[depth] = towards > 0 ? d1 + STAND_OFF : d0 - STAND_OFF;
    camera.position.copy(centre);
    camera.up.copy(up);
    camera.lookAt(centre.clone().sub(toCamera));
    Object.assign(camera, {
      left: -(h1 - h0) / 2,
      right: (h1 - h0) / 2,
      top: (v1 - v0) / 2,
      bottom: -(v1 - v0) / 2,
      near: STAND_OFF * 0.5,
      far: STAND_OFF * 1.5 + (d1 - d0),
      zoom: 1,
    });
    camera.updateProjectionMatrix();
    camera.updateMatrixWorld();
  }

  // Pixels per mm across and up, in a panel of width by height pixels.
  scales(width, height) {
    return { h: width / (this.window.h[1] - this.window.h[0]), v: height / (this.window.v[1] - this.window.v[0]) };
  }

  // The world coordinates (h, v) under the point at fractions (fx, fy) of the
  // panel, from its top left.
  at(fx, fy) {
    const [h0, h1] = this.window.h;
    const [v0, v1] = this.window.v;
    return { h: h0 + fx * (h1 - h0), v: v1 - fy * (v1 - v0) };
  }

  // Zooms by factor (below 1: in) about the point at fractions (fx, fy): what
  // lies under it stays there.
  zoomAt(factor, fx, fy) {
    const { h, v } = this.at(fx, fy);
    const [h0, h1] = this.window.h;
    const [v0, v1] = this.window.v;
    this.show({ h: [h - (h - h0) * factor, h + (h1 - h) * factor], v: [v - (v - v0) * factor, v + (v1 - v) * factor] });
  }

  // Moves the picture by (dx, dy) pixels in a panel of width by height.
  pan(dx, dy, width, height) {
    const [h0, h1] = this.window.h;
    const [v0, v1] = this.window.v;
    const dh = (-dx / width) * (h1 - h0);
    const dv = (dy / height) * (v1 - v0);
    this.show({ h: [h0 + dh, h1 + dh], v: [v0 + dv, v1 + dv] });
  }
}

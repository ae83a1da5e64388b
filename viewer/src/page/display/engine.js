// The Phoenix event display, used as the engine: it owns the renderer, the
// scene, the cameras with their orbit controls (rotate, zoom, pan) and the
// render loop. Every event, HepRep or Phoenix, is drawn as our own three.js
// layer in its scene (display/heprep-layer.js), so both kinds are drawn,
// picked and cut alike; the shift layout draws that scene once per panel.

import { EventDisplay, PhoenixLoader } from 'phoenix-event-display';
import { Box3, Color, Matrix4, Vector3 } from 'three';
import { ShiftView } from '../layout/shift-view.js';
import { wholeBox } from '../layout/shift-layout.js';
import { CameraRig } from './camera-rig.js';
import { setFlatFaces } from './heprep-layer.js';
import { viewOf } from './views.js';

// Used until a first event gives the real extent: the exporter's detector.
const DEFAULT_BOUNDS = new Box3(new Vector3(-300, -300, 4975), new Vector3(300, 300, 21025));

const isShown = (object) => {
  for (let o = object; o; o = o.parent) if (!o.visible) return false;
  return true;
};

// The box grown by one object's own geometry (not its children's).
function expandByGeometry(box, object) {
  const geometry = object.geometry;
  if (!geometry?.attributes?.position) return;
  geometry.boundingBox ?? geometry.computeBoundingBox();
  object.updateWorldMatrix(true, false);
  box.union(geometry.boundingBox.clone().applyMatrix4(object.matrixWorld));
}

export class Engine {
  constructor(elementId) {
    this.element = document.getElementById(elementId);
    this.display = new EventDisplay();
    this.display.init({
      elementId,
      eventDataLoader: new PhoenixLoader(),
      allowUrlOptions: false,
      enableDatGUIMenu: false,
      forceColourTheme: 'dark',
      defaultView: [8000, 6000, 0, 0, 0, 13000],
    });
    this.three = this.display.getThreeManager();
    this.scene = this.three.getSceneManager().getScene();
    this.canvas = document.getElementById('three-canvas');
    this.rig = new CameraRig(this.three.controlsManager, () => this.size());
    // The view drawn: 'shift' (the shift layout's panels), or one of views.js.
    this.view = 'shift';
    this.shift = new ShiftView(this.canvas, () => this.size(), () => this.requestRender());
    this.layers = { event: null, highlight: null };
    // What "fit detector" and "fit event" frame; the event's own objects
    // when it has any, else the detector.
    this.bounds = { detector: DEFAULT_BOUNDS.clone(), event: null };
    this.frames = 0;
    this.scene.onAfterRender = () => this.frames++;
    this.renderOnDemand();
    new ResizeObserver(() => this.resize()).observe(this.element);
    this.resize();
  }

  // The display's background, a CSS colour (the page's theme sets it).
  setBackground(color) {
    this.scene.background = new Color(color);
    this.requestRender();
  }

  // Phoenix draws a frame at every display refresh. With software WebGL that
  // keeps the browser so busy that each file takes a long time to arrive, so
  // frames are drawn only while something moves: after input, while the
  // camera glides (damping) or turns, and once after each change of the
  // scene. A camera that moved since the last frame asks for the next one.
  renderOnDemand() {
    this.three.rendererManager.getMainRenderer().setAnimationLoop(null);
    this.pending = false;
    this.busyUntil = 0;
    const seen = { matrix: new Matrix4(), zoom: 0 };
    for (const type of ['pointerdown', 'pointermove', 'wheel']) {
      this.canvas.addEventListener(type, () => this.requestRender(500), { passive: true });
    }
    this.frame = () => {
      this.pending = false;
      this.draw();
      this.onFrame?.(this.scales());
      if (this.view === 'shift') return;
      const camera = this.camera;
      const moved = !seen.matrix.equals(camera.matrixWorld) || seen.zoom !== camera.zoom;
      seen.matrix.copy(camera.matrixWorld);
      seen.zoom = camera.zoom;
      if (moved || performance.now() < this.busyUntil || this.controls.autoRotate) this.requestRender();
    };
  }

  // One frame: the panels of the shift layout, each in its own part of the
  // canvas, or the one view by Phoenix's own loop.
  draw() {
    if (this.view !== 'shift') return this.three.animationLoop();
    const renderer = this.three.rendererManager.getMainRenderer();
    const { width, height } = this.size();
    renderer.setScissorTest(true);
    for (const { rect, view } of this.shift.panels) {
      const bottom = height - rect.y - rect.height;
      renderer.setViewport(rect.x, bottom, rect.width, rect.height);
      renderer.setScissor(rect.x, bottom, rect.width, rect.height);
      renderer.render(this.scene, view.camera);
    }
    renderer.setScissorTest(false);
    renderer.setViewport(0, 0, width, height);
  }

  // What the axes over the display show (layout/axes.js): the panels' scales,
  // a flat view's, or the 3D view's triad.
  scales() {
    const rect = { x: 0, y: 0, ...this.size() };
    if (this.view === 'shift') return this.shift.scales();
    const camera = this.camera;
    if (!camera.isOrthographicCamera) return [{ rect, camera }];
    camera.updateMatrixWorld();
    const at = (x, y) => new Vector3(x, y, 0).unproject(camera);
    const { h, v } = viewOf(this.view).axes;
    return [{ id: this.view, title: '', rect, h: { name: h, from: at(-1, 0)[h], to: at(1, 0)[h] }, v: { name: v, from: at(0, -1)[v], to: at(0, 1)[v] } }];
  }

  // Draws a frame soon, and keeps drawing for the next `milliseconds`.
  requestRender(milliseconds = 0) {
    this.busyUntil = Math.max(this.busyUntil, performance.now() + milliseconds);
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(this.frame);
  }

  get camera() {
    return this.rig.camera;
  }

  get controls() {
    return this.rig.controls;
  }

  size() {
    return { width: this.canvas.clientWidth, height: this.canvas.clientHeight };
  }

  resize() {
    const { width, height } = this.size();
    if (!width || !height) return;
    this.three.rendererManager.getMainRenderer().setSize(width, height, false);
    this.rig.resize();
    this.shift.build();
    this.requestRender();
  }

  // The event's regions with close-ups (scene/regions.js), for the shift layout.
  setRegions(regions) {
    this.shift.show(wholeBox(this.bounds.detector, this.bounds.event), regions);
  }

  // The layer is given to the engine, which disposes of the one it replaces.
  setLayer(slot, layer) {
    const old = this.layers[slot];
    if (old) {
      this.scene.remove(old.object);
      old.dispose();
    }
    this.layers[slot] = layer;
    if (layer) this.scene.add(layer.object);
    this.requestRender();
  }

  // An event's layer, the detector in it.
  showLayer(layer) {
    this.setHighlight(null);
    this.setLayer('event', layer);
    this.setBounds(layer.bounds, layer.eventBounds);
  }

  setBounds(detector, event) {
    if (!detector.isEmpty()) this.bounds.detector = detector.clone();
    this.bounds.event = event && !event.isEmpty() ? event.clone() : null;
  }

  clear() {
    this.setHighlight(null);
    this.setLayer('event', null);
    this.setRegions([]);
    this.requestRender();
  }

  // The named view (side, beam or 3d), framing the event with the detector
  // around it.
  setView(view) {
    this.view = view;
    if (view === 'shift') {
      setFlatFaces(true);
      this.rig.controls.enabled = false;
      this.shift.active = true;
      this.shift.build();
    } else {
      this.shift.active = false;
      setFlatFaces(viewOf(view).projection === 'orthographic');
      this.rig.frame(view, this.bounds.event ?? this.bounds.detector);
    }
    this.onView?.(view);
    this.requestRender();
  }

  // Fits the box (the event, the detector, one object) into the view
  // without turning the camera.
  fit(box) {
    if (!box || box.isEmpty()) return;
    if (this.view === 'shift') return this.shift.frame(box);
    this.rig.frameKeepingDirection(box);
    this.requestRender();
  }

  // The event's objects that are shown (all of them, when none is).
  fitEvent() {
    if (this.view === 'shift') return this.shift.build();
    this.fit(this.shownEventBounds() ?? this.bounds.event ?? this.bounds.detector);
  }

  shownEventBounds() {
    const layer = this.layers.event;
    const roots = layer ? layer.pickables.filter((p) => layer.isEvent[p.typeId]).map((p) => p.object) : [];
    const box = new Box3();
    for (const root of roots) if (isShown(root)) root.traverseVisible((o) => expandByGeometry(box, o));
    return box.isEmpty() ? null : box;
  }

  fitDetector() {
    if (this.view === 'shift') return this.shift.build();
    this.fit(this.bounds.detector);
  }

  // What is drawn where: [{ rect, camera }], the panels or the one view.
  views() {
    if (this.view === 'shift') return this.shift.panels.map(({ rect, view }) => ({ rect, camera: view.camera }));
    return [{ rect: { x: 0, y: 0, ...this.size() }, camera: this.camera }];
  }

  // The layer's pickables (display/heprep-layer.js), or none.
  drawnParts() {
    return this.layers.event?.pickables ?? [];
  }

  // The camera drawing the point (x, y) of the canvas, with the size of its
  // part and the point within it: { camera, width, height, x, y } or null.
  viewAt(x, y) {
    if (this.view !== 'shift') return { camera: this.camera, ...this.size(), x, y };
    const found = this.shift.locate(x, y);
    if (!found) return null;
    const { panel } = found;
    return { camera: panel.view.camera, width: panel.rect.width, height: panel.rect.height, x: found.x, y: found.y };
  }

  zoom(factor) {
    if (this.view === 'shift') return this.shift.zoom(factor);
    this.rig.zoom(factor);
    this.requestRender();
  }

  // Draws the given three.js object over everything else (the selected
  // object's highlight), or nothing with null.
  setHighlight(object) {
    if (this.layers.highlight) {
      this.scene.remove(this.layers.highlight);
      this.layers.highlight.userData.dispose?.();
    }
    this.layers.highlight = object;
    if (object) this.scene.add(object);
    this.requestRender();
  }

  // The picture on screen now, copied onto a 2D canvas of its size in device
  // pixels. The frame is drawn and copied in one go, while WebGL still holds it.
  snapshot() {
    this.draw();
    const copy = document.createElement('canvas');
    copy.width = this.canvas.width;
    copy.height = this.canvas.height;
    copy.getContext('2d').drawImage(this.canvas, 0, 0);
    return copy;
  }

  // Resolves once a frame drawn after the call is on screen.
  nextFrame() {
    const start = this.frames;
    this.requestRender();
    return new Promise((resolve) => {
      const check = () => (this.frames > start ? requestAnimationFrame(resolve) : requestAnimationFrame(check));
      requestAnimationFrame(check);
    });
  }
}

// The Phoenix event display, used as the engine: it owns the renderer, the
// scene, the cameras with their orbit controls (rotate, zoom, pan) and the
// render loop, and loads Phoenix event data with its own loader. HepRep
// content is drawn as our own three.js layer in its scene (Phoenix has no
// HepRep loader, no per-type tree and no per-point attributes).

import { EventDisplay, PhoenixLoader } from 'phoenix-event-display';
import { Box3, Color, Vector3 } from 'three';
import { viewPose } from './views.js';

const BACKGROUND = 0x15181d;
// Used until a first event gives the real extent: the exporter's detector.
const DEFAULT_BOUNDS = new Box3(new Vector3(-300, -300, 4975), new Vector3(300, 300, 21025));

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
    this.scene.background = new Color(BACKGROUND);
    this.canvas = document.getElementById('three-canvas');
    this.layers = { detector: null, event: null };
    this.bounds = DEFAULT_BOUNDS.clone();
    this.frames = 0;
    this.scene.onAfterRender = () => this.frames++;
    this.renderOnDemand();
    new ResizeObserver(() => this.resize()).observe(this.element);
    this.resize();
  }

  // Phoenix draws a frame at every display refresh. With software WebGL that
  // keeps the browser so busy that each file takes a long time to arrive, so
  // frames are drawn only while something moves: after input, while the
  // camera glides or turns, and once after each change of the scene.
  renderOnDemand() {
    this.three.rendererManager.getMainRenderer().setAnimationLoop(null);
    this.pending = false;
    this.moved = false;
    this.busyUntil = 0;
    const moved = () => {
      this.moved = true;
      this.requestRender();
    };
    // On the main controls only: three's orbit controls share one change
    // event, and a listener on the second ones would clear its target while
    // Phoenix's own listeners still read it.
    this.three.controlsManager.getMainControls().addEventListener('change', moved);
    // Orbit controls glide on after the pointer stops (damping); a key may
    // have turned Phoenix's turntable on.
    for (const type of ['pointerdown', 'pointermove', 'wheel']) {
      this.canvas.addEventListener(type, () => this.requestRender(500), { passive: true });
    }
    document.addEventListener('keydown', () => this.requestRender());
    this.frame = () => {
      this.pending = false;
      this.moved = false;
      this.three.animationLoop();
      if (this.moved || performance.now() < this.busyUntil || this.controls.autoRotate) this.requestRender();
    };
  }

  // Draws a frame soon, and keeps drawing for the next `milliseconds`.
  requestRender(milliseconds = 0) {
    this.busyUntil = Math.max(this.busyUntil, performance.now() + milliseconds);
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(this.frame);
  }

  // Phoenix 3.0.5 keeps the controls behind its three manager; they are read
  // here and nowhere else.
  get camera() {
    return this.three.controlsManager.getActiveCamera();
  }

  get controls() {
    return this.three.controlsManager.getActiveControls();
  }

  size() {
    return { width: this.canvas.clientWidth, height: this.canvas.clientHeight };
  }

  resize() {
    const { width, height } = this.size();
    if (!width || !height) return;
    this.three.rendererManager.getMainRenderer().setSize(width, height, false);
    for (const camera of this.three.controlsManager.getAllCameras()) {
      if (camera.isPerspectiveCamera) {
        camera.aspect = width / height;
        camera.updateProjectionMatrix();
      }
    }
    this.requestRender();
  }

  setLayer(slot, layer) {
    const old = this.layers[slot];
    if (old) {
      this.scene.remove(old.object);
      // An event layer is given to the engine; the detector layer is only
      // lent, and its owner keeps it for the next Phoenix event.
      if (slot === 'event') old.dispose();
    }
    this.layers[slot] = layer;
    if (layer) this.scene.add(layer.object);
    this.requestRender();
  }

  // A HepRep event: its file carries its own detector.
  showHepRep(layer) {
    this.three.clearEventData();
    this.setLayer('detector', null);
    this.setLayer('event', layer);
    if (!layer.bounds.isEmpty()) this.bounds = layer.bounds.clone();
  }

  // A Phoenix event, drawn by Phoenix's loader, inside the given detector
  // layer, which stays the caller's.
  showPhoenix(eventData, detectorLayer) {
    this.setLayer('event', null);
    if (this.layers.detector !== detectorLayer) this.setLayer('detector', detectorLayer);
    if (!detectorLayer.bounds.isEmpty()) this.bounds = detectorLayer.bounds.clone();
    this.display.buildEventDataFromJSON(eventData);
    this.requestRender();
  }

  // Phoenix's event objects: EventData → object type → collection → objects.
  phoenixEventData() {
    return this.three.getSceneManager().getEventData();
  }

  clear() {
    this.three.clearEventData();
    this.setLayer('event', null);
    this.setLayer('detector', null);
    this.requestRender();
  }

  setView(view, milliseconds = 0) {
    const camera = this.camera;
    const { position, target } = viewPose(view, this.bounds, camera.fov ?? 75, camera.aspect ?? 1.5);
    if (milliseconds > 0) {
      this.three.animateCameraTransform(position, target, milliseconds);
      this.requestRender(milliseconds + 100);
    } else {
      camera.position.fromArray(position);
      this.controls.target.fromArray(target);
      this.controls.update();
    }
  }

  // The length one pixel covers at the distance of the camera's target.
  worldPerPixel() {
    const camera = this.camera;
    const distance = camera.position.distanceTo(this.controls.target);
    return (2 * distance * Math.tan(((camera.fov ?? 75) * Math.PI) / 360)) / Math.max(1, this.size().height);
  }

  // Moves the camera toward (factor < 1) or away from its target.
  zoom(factor) {
    const target = this.controls.target;
    this.camera.position.sub(target).multiplyScalar(factor).add(target);
    this.controls.update();
    this.requestRender();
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

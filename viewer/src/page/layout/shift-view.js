// The shift layout on the engine's canvas: its panels for the event shown,
// rebuilt when the event or the canvas's size changes, and the mouse on
// them (the wheel zooms the panel under the cursor toward it, a drag pans
// it). The engine draws the panels; this keeps what they show.

import { panelAt, shiftPanels } from './shift-layout.js';

const WHEEL_STEP = 1.2;

export class ShiftView {
  // size: () → { width, height } of the canvas in CSS pixels.
  constructor(canvas, size, changed) {
    this.size = size;
    this.changed = changed; // called when what the panels show moved
    this.panels = [];
    this.whole = null;
    this.regions = [];
    this.active = false;
    canvas.addEventListener('wheel', (e) => this.wheel(e), { passive: false });
    let drag = null;
    canvas.addEventListener('pointerdown', (e) => {
      const panel = this.active && this.at(e);
      drag = panel ? { panel: panel.panel, x: e.clientX, y: e.clientY } : null;
    });
    canvas.addEventListener('pointermove', (e) => {
      if (!drag || !e.buttons) return;
      const { rect, view } = drag.panel;
      view.pan(e.clientX - drag.x, e.clientY - drag.y, rect.width, rect.height);
      Object.assign(drag, { x: e.clientX, y: e.clientY });
      this.changed();
    });
    canvas.addEventListener('pointerup', () => (drag = null));
  }

  // The event shown: whole, the box of detector and event; regions, those
  // with close-ups (scene/regions.js).
  show(whole, regions) {
    this.whole = whole;
    this.regions = regions;
    this.build();
  }

  build() {
    const { width, height } = this.size();
    this.panels = this.whole && width && height ? shiftPanels(width, height, this.whole, this.regions) : [];
    this.changed();
  }

  // { panel, x, y } (x, y within the panel) under a mouse event, or null.
  at(e) {
    const box = e.target.getBoundingClientRect();
    return this.locate(e.clientX - box.left, e.clientY - box.top);
  }

  locate(x, y) {
    const panel = panelAt(this.panels, x, y);
    return panel ? { panel, x: x - panel.rect.x, y: y - panel.rect.y } : null;
  }

  wheel(e) {
    if (!this.active) return;
    const found = this.at(e);
    if (!found) return;
    e.preventDefault();
    const { panel, x, y } = found;
    // The wheel turned away from the user (deltaY < 0) zooms in.
    panel.view.zoomAt(e.deltaY < 0 ? 1 / WHEEL_STEP : WHEEL_STEP, x / panel.rect.width, y / panel.rect.height);
    this.changed();
  }

  // Frames the box (Box3) in the overview and in the close-ups of the region
  // it lies in; the other regions' panels stay as they are.
  frame(box) {
    const centre = (box.min.z + box.max.z) / 2;
    const span = (lo, hi) => {
      const pad = Math.max((hi - lo) * 0.15, 20);
      return [lo - pad, hi + pad];
    };
    for (const { kind, region, rect, view } of this.panels) {
      const { h, v } = view.projection;
      const window = { h: span(box.min[h], box.max[h]), v: span(box.min[v], box.max[v]) };
      if (kind === 'overview') view.show({ h: window.h, v: view.window.v });
      else if (centre >= region.box.min.z - 30 && centre <= region.box.max.z + 30) view.showUniform(window, rect.width, rect.height);
    }
    this.changed();
  }

  // Zooms every panel about its middle.
  zoom(factor) {
    for (const p of this.panels) p.view.zoomAt(factor, 0.5, 0.5);
    this.changed();
  }

  // The panels' scales, for the axes (layout/axes.js).
  scales() {
    return this.panels.map(({ id, title, rect, view, kind }) => {
      const { h, v } = view.projection;
      const s = view.scales(rect.width, rect.height);
      const stretch = s.v / s.h;
      return {
        id,
        title,
        rect,
        h: { name: h, from: view.window.h[0], to: view.window.h[1] },
        v: { name: v, from: view.window.v[0], to: view.window.v[1] },
        note: kind === 'overview' && Math.abs(stretch - 1) > 0.05 ? `${v} drawn ×${stretch.toFixed(1)} the scale of ${h}` : '',
      };
    });
  }
}

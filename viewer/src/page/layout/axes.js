// Scales over the display as page text (SVG), so they stay sharp, are read
// by screen readers and tests, and go into the saved picture: per flat panel
// its title, a frame, and axes with ticks labelled in mm along the bottom
// and the left edge; in the 3D view a small triad of the world axes.

import { Vector3 } from 'three';
import { niceStep, ticks, tickText } from './ticks.js';

const SVG = 'http://www.w3.org/2000/svg';
const TICK = 5;
// About one label per this many pixels.
const H_SPACING = 90;
const V_SPACING = 45;

function node(name, attributes = {}, text) {
  const element = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attributes)) element.setAttribute(k, String(v));
  if (text !== undefined) element.textContent = text;
  return element;
}

// Positions of round values between the edges, [{ at (pixels), text }],
// none within `clear` pixels of the start or `end` of the end, where the
// other axis's labels and the panel's edge are.
function marks(from, to, length, spacing, clear, end) {
  const count = Math.max(2, Math.floor(length / spacing));
  const step = niceStep(to - from, count);
  return ticks(from, to, count)
    .map((value) => ({ at: ((value - from) / (to - from)) * length, text: tickText(value, step) }))
    .filter((m) => m.at >= clear && m.at <= length - end);
}

// One flat panel: { rect, title, h: { name, from, to }, v: { name, from, to }, note }.
// from and to: the world coordinate (mm) at the left and right edges (h),
// at the bottom and top (v).
function flatPanel(panel) {
  const { x, y, width, height } = panel.rect;
  const g = node('g', { class: 'panel', transform: `translate(${x},${y})`, 'data-panel': panel.id ?? '' });
  g.append(node('rect', { class: 'frame', x: 0.5, y: 0.5, width: width - 1, height: height - 1 }));
  const bottom = height - 1;
  for (const m of marks(panel.h.from, panel.h.to, width, H_SPACING, 40, 24)) {
    g.append(node('line', { class: 'tick', x1: m.at, x2: m.at, y1: bottom, y2: bottom - TICK }));
    g.append(node('text', { class: 'tick-label', x: m.at, y: bottom - TICK - 3, 'text-anchor': 'middle' }, m.text));
  }
  for (const m of marks(panel.v.from, panel.v.to, height, V_SPACING, 24, 40)) {
    const at = height - m.at;
    g.append(node('line', { class: 'tick', x1: 1, x2: 1 + TICK, y1: at, y2: at }));
    g.append(node('text', { class: 'tick-label', x: TICK + 4, y: at + 4 }, m.text));
  }
  g.append(node('text', { class: 'axis-name', x: width - 6, y: bottom - TICK - 16, 'text-anchor': 'end' }, `${panel.h.name} / mm`));
  g.append(node('text', { class: 'axis-name', x: TICK + 4, y: 30 }, `${panel.v.name} / mm`));
  g.append(node('text', { class: 'panel-title', x: width / 2, y: 15, 'text-anchor': 'middle' }, panel.title));
  if (panel.note) g.append(node('text', { class: 'panel-note', x: width - 6, y: 15, 'text-anchor': 'end' }, panel.note));
  return g;
}

// A panel too narrow for its title and its note on one line takes the note
// to the line below, still at the right, where it does not cover the title.
function noteClearOfTitle(g) {
  const title = g.querySelector('.panel-title');
  const note = g.querySelector('.panel-note');
  if (!title || !note) return;
  const gap = 8;
  const t = title.getBBox();
  if (t.x + t.width + gap <= note.getBBox().x) return;
  note.setAttribute('y', Number(note.getAttribute('y')) + t.height + 2);
}

const TRIAD_COLOURS = [['x', '#e5534b'], ['y', '#57ab5a'], ['z', '#539bf5']];

const AXES = [
  ['x', new Vector3(1, 0, 0)],
  ['y', new Vector3(0, 1, 0)],
  ['z', new Vector3(0, 0, 1)],
];

// The 3D view: the world axes as the camera sees them, bottom left.
function triad({ rect, camera }) {
  const size = 34;
  const g = node('g', { class: 'triad', transform: `translate(${rect.x + 16 + size},${rect.y + rect.height - 16 - size})` });
  const toCamera = camera.quaternion.clone().invert();
  for (const [name, axis] of AXES) {
    const d = axis.clone().applyQuaternion(toCamera);
    g.append(node('line', { class: `triad-${name}`, x1: 0, y1: 0, x2: d.x * size, y2: -d.y * size }));
    g.append(node('text', { class: 'triad-label', x: d.x * (size + 9), y: -d.y * (size + 9) + 4, 'text-anchor': 'middle' }, name));
  }
  return g;
}

// Panels smaller than this (a display not laid out yet) get no scales.
const SMALLEST = 20;

export class Axes {
  constructor(container) {
    this.svg = node('svg', { id: 'axes', xmlns: SVG, role: 'img', 'aria-label': 'Scales of the views, in mm' });
    container.append(this.svg);
  }

  // panels: flat panels (flatPanel's form) and, for the 3D view, { rect, camera }.
  // The colours are set on the elements, not by the page's style, so the
  // markup stands alone in the saved picture.
  draw(panels) {
    const style = getComputedStyle(this.svg);
    const ink = style.getPropertyValue('--text').trim() || '#dfe3e8';
    const line = style.getPropertyValue('--dim').trim() || '#8b949e';
    const { width, height } = this.svg.getBoundingClientRect();
    Object.entries({ width, height, fill: ink, 'font-family': 'system-ui, sans-serif', 'font-size': 11 }).forEach(([k, v]) => this.svg.setAttribute(k, v));
    const drawable = panels.filter((p) => p.rect.width >= SMALLEST && p.rect.height >= SMALLEST);
    this.svg.replaceChildren(...drawable.map((p) => (p.camera ? triad(p) : flatPanel(p))));
    for (const g of this.svg.querySelectorAll('.panel')) noteClearOfTitle(g);
    for (const element of this.svg.querySelectorAll('line, rect')) element.setAttribute('stroke', line);
    for (const element of this.svg.querySelectorAll('rect')) element.setAttribute('fill', 'none');
    // The triad's axes in the usual red, green and blue of x, y and z.
    for (const [name, colour] of TRIAD_COLOURS) {
      for (const element of this.svg.querySelectorAll(`.triad-${name}`)) Object.entries({ stroke: colour, 'stroke-width': 2 }).forEach(([k, v]) => element.setAttribute(k, v));
    }
  }

  // The scales as SVG text, for the saved picture.
  markup() {
    return new XMLSerializer().serializeToString(this.svg);
  }
}

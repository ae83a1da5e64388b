// Entry point of the page: finds where the events come from (the server, or
// the page itself when it was written by ev-view --static), builds the parts
// and wires the controls and keys to them.

import detectorText from '../../../src/utilities/event-viewer/DetectorGeometry.heprep';
import { Engine } from './display/engine.js';
import { EmbeddedSource } from './sources/embedded.js';
import { HttpSource } from './sources/http.js';
import { AttributePanel } from './ui/attribute-panel.js';
import { EventList } from './ui/event-list.js';
import { TypeTree } from './ui/type-tree.js';
import { Viewer } from './viewer.js';

const $ = (id) => document.getElementById(id);

function sourceOfPage() {
  const embedded = $('ev-embedded');
  return embedded ? new EmbeddedSource(JSON.parse(embedded.textContent)) : new HttpSource();
}

const LIVE_TEXT = { live: 'live', reconnecting: 'reconnecting…', static: 'saved page' };

function pageControls() {
  return {
    // The event's id goes into the address, so a copied link shows that event.
    setEvent({ title, file, id, index, count }) {
      $('current-event').textContent = title;
      $('current-file').textContent = file;
      $('position').textContent = `${index + 1} / ${count}`;
      history.replaceState(null, '', `#${encodeURIComponent(id)}`);
    },
    setCount(count) {
      $('event-count').textContent = `${count} event${count === 1 ? '' : 's'}`;
    },
    setMessage(text) {
      $('message').hidden = !text;
      $('message').textContent = text ?? '';
    },
    setLive(state) {
      $('live-state').textContent = LIVE_TEXT[state] ?? state;
      $('live-state').dataset.state = state;
      $('follow-label').hidden = state === 'static';
    },
    follow: () => $('follow').checked,
    setShown(id, state) {
      document.body.dataset.shown = id;
      document.body.dataset.state = state;
    },
  };
}

function wire(viewer, engine) {
  $('prev').addEventListener('click', () => viewer.step(-1));
  $('next').addEventListener('click', () => viewer.step(1));
  $('jump').addEventListener('submit', (e) => {
    e.preventDefault();
    const found = viewer.jump($('jump-input').value);
    $('jump-input').classList.toggle('not-found', !found);
    // Back to the keys for previous and next.
    if (found) $('jump-input').blur();
  });
  for (const button of document.querySelectorAll('[data-view]')) {
    button.addEventListener('click', () => engine.setView(button.dataset.view, 400));
  }
  $('zoom-in').addEventListener('click', () => engine.zoom(1 / 1.25));
  $('zoom-out').addEventListener('click', () => engine.zoom(1.25));
  $('follow').addEventListener('change', () => {
    if ($('follow').checked) viewer.show(viewer.catalog.newest());
  });

  // A click selects; a drag rotates and selects nothing.
  let down = null;
  engine.canvas.addEventListener('pointerdown', (e) => (down = { x: e.clientX, y: e.clientY }));
  engine.canvas.addEventListener('pointerup', (e) => {
    if (!down || Math.hypot(e.clientX - down.x, e.clientY - down.y) > 4) return;
    const box = engine.canvas.getBoundingClientRect();
    viewer.select(e.clientX - box.left, e.clientY - box.top);
  });

  const keys = {
    ArrowRight: () => viewer.step(1),
    ArrowDown: () => viewer.step(1),
    PageDown: () => viewer.step(1),
    n: () => viewer.step(1),
    ArrowLeft: () => viewer.step(-1),
    ArrowUp: () => viewer.step(-1),
    PageUp: () => viewer.step(-1),
    p: () => viewer.step(-1),
    Home: () => viewer.show(0),
    End: () => viewer.show(viewer.catalog.length - 1),
    x: () => engine.setView('side', 400),
    z: () => engine.setView('beam', 400),
    d: () => engine.setView('3d', 400),
    '+': () => engine.zoom(1 / 1.25),
    '-': () => engine.zoom(1.25),
  };
  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey || e.shiftKey || ['INPUT', 'TEXTAREA'].includes(e.target.tagName)) return;
    const action = keys[e.key];
    if (!action) return;
    e.preventDefault();
    action();
  });
}

function main() {
  const engine = new Engine('eventDisplay');
  const panel = new AttributePanel($('attributes'));
  let viewer = null;
  const list = new EventList($('event-list'), (i, form) => viewer.show(i, form));
  const tree = new TypeTree($('type-tree'), (id, visible) => viewer.setTypeVisible(id, visible));
  viewer = new Viewer({ engine, source: sourceOfPage(), list, tree, panel, page: pageControls(), detectorText });
  wire(viewer, engine);
  const wanted = decodeURIComponent(location.hash.slice(1));
  viewer.start(wanted || null);
}

main();

// Entry point of the page: finds where the events come from (the server, or
// the page itself when it was written by ev-view --static), builds the parts
// and wires the controls and keys to them.

import detectorText from '../../../src/utilities/event-viewer/DetectorGeometry.heprep';
import { Engine } from './display/engine.js';
import { EmbeddedSource } from './sources/embedded.js';
import { HttpSource } from './sources/http.js';
import { AttributePanel } from './ui/attribute-panel.js';
import { Axes } from './layout/axes.js';
import { readAddress, writeAddress } from './ui/address.js';
import { serveParses } from './parse/parse-worker.js';
import { Parser } from './parse/parser.js';
import { CutPanel } from './ui/cut-panel.js';
import { EventList } from './ui/event-list.js';
import { EventSummary } from './ui/event-summary.js';
import { Help } from './ui/help.js';
import { download, savePicture } from './ui/picture.js';
import { vectorPicture } from './layout/vector-picture.js';
import { TypeTree } from './ui/type-tree.js';
import { Viewer } from './viewer.js';

const $ = (id) => document.getElementById(id);

function sourceOfPage() {
  const embedded = $('ev-embedded');
  return embedded ? new EmbeddedSource(JSON.parse(embedded.textContent)) : new HttpSource();
}

const LIVE_TEXT = {
  live: 'live',
  reconnecting: 'reconnecting…',
  static: 'saved page',
  refused: 'no access: open the address ev-view printed, with its ?token=',
};

function pageControls() {
  return {
    setEvent({ title, file, index, count }) {
      $('current-event').textContent = title;
      $('current-file').textContent = file;
      $('position').textContent = `${index + 1} / ${count}`;
    },
    // The folder's count, and the event shown's place among them (index: -1
    // for none), which rows arriving or going change.
    setCount(count, index) {
      $('event-count').textContent = `${count} event${count === 1 ? '' : 's'}`;
      if (index >= 0) $('position').textContent = `${index + 1} / ${count}`;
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
      $('loading').hidden = true;
    },
    // The picture is not yet the event the header names.
    setLoading(on) {
      $('loading').hidden = !on;
    },
  };
}

// Every key the page answers, with what the help says of it.
const KEYS = [
  { keys: ['ArrowRight', 'ArrowDown', 'PageDown', 'n'], what: 'Next event', act: ({ viewer }) => viewer.step(1) },
  { keys: ['ArrowLeft', 'ArrowUp', 'PageUp', 'p'], what: 'Previous event', act: ({ viewer }) => viewer.step(-1) },
  { keys: ['Home'], what: 'First event', act: ({ viewer }) => viewer.show(0) },
  { keys: ['End'], what: 'Last event', act: ({ viewer }) => viewer.show(viewer.catalog.length - 1) },
  { keys: ['o'], what: 'Shift layout: overview and close-ups', act: ({ engine }) => engine.setView('shift') },
  { keys: ['x'], what: 'Side view (flat, along x)', act: ({ engine }) => engine.setView('side') },
  { keys: ['z'], what: 'Beam view (flat, along z)', act: ({ engine }) => engine.setView('beam') },
  { keys: ['d'], what: '3D view (perspective)', act: ({ engine }) => engine.setView('3d') },
  { keys: ['f'], what: 'Fit event', act: ({ engine }) => engine.fitEvent() },
  { keys: ['g'], what: 'Fit detector', act: ({ engine }) => engine.fitDetector() },
  { keys: ['t'], what: 'Zoom to the selected object', act: ({ viewer }) => viewer.zoomToSelected() },
  { keys: ['+'], what: 'Zoom in', act: ({ engine }) => engine.zoom(1 / 1.25) },
  { keys: ['-'], what: 'Zoom out', act: ({ engine }) => engine.zoom(1.25) },
  { keys: ['c'], what: 'Colour by type, on or off', act: ({ toggleColours }) => toggleColours() },
  { keys: ['s'], what: 'Save picture', act: ({ save }) => save() },
  { keys: ['v'], what: 'Save the panels as a vector picture (SVG)', act: ({ saveVector }) => saveVector() },
  { keys: ['?'], what: 'This help', act: ({ help }) => help.toggle() },
  { keys: ['Escape'], what: 'Close the help', act: ({ help }) => help.toggle(false) },
];

const KEY_NAMES = { ArrowRight: '→', ArrowDown: '↓', ArrowLeft: '←', ArrowUp: '↑', Escape: 'Esc' };

// Where a key types instead of commanding the page.
const NOT_TEXT = new Set(['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color', 'file', 'image']);
const isTextField = (el) =>
  el?.isContentEditable || el?.tagName === 'TEXTAREA' || el?.tagName === 'SELECT' || (el?.tagName === 'INPUT' && !NOT_TEXT.has(el.type));

// A name for the picture file from the event's id (a file, or an archive's
// entry): its last part, without the event file's extension.
const pictureName = (id) => `${id.split(/[#/]/).pop().replace(/\.(heprep(\.gz)?|json)$/, '').replace(/[^\w.-]+/g, '_')}.png`;

function wire(viewer, engine, { help, shown, axes }) {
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
    button.addEventListener('click', () => engine.setView(button.dataset.view));
  }
  $('zoom-in').addEventListener('click', () => engine.zoom(1 / 1.25));
  $('zoom-out').addEventListener('click', () => engine.zoom(1.25));
  $('fit-event').addEventListener('click', () => engine.fitEvent());
  $('fit-detector').addEventListener('click', () => engine.fitDetector());
  $('zoom-selected').addEventListener('click', () => viewer.zoomToSelected());
  $('colour-by-type').addEventListener('change', () => viewer.colourByType($('colour-by-type').checked));
  const toggleColours = () => {
    $('colour-by-type').checked = !$('colour-by-type').checked;
    viewer.colourByType($('colour-by-type').checked);
  };
  const save = () =>
    savePicture(engine.snapshot(), { lines: [shown.title, shown.file], legend: shown.legend, scales: axes.markup(), fileName: pictureName(shown.id) }).catch((e) =>
      viewer.page.setMessage(`The picture could not be saved: ${e.message}.`),
    );
  $('save-picture').addEventListener('click', save);
  const saveVector = () => {
    const { width, height } = engine.size();
    const background = getComputedStyle(document.documentElement).getPropertyValue('--view-bg').trim();
    const svg = vectorPicture({ width, height, views: engine.views(), pickables: engine.drawnParts(), scales: axes.markup(), background });
    download(new Blob([svg], { type: 'image/svg+xml' }), pictureName(shown.id).replace(/\.png$/, '.svg'));
  };
  $('save-vector').addEventListener('click', saveVector);
  $('help-button').addEventListener('click', () => help.toggle());
  $('follow').addEventListener('change', () => {
    if ($('follow').checked) viewer.show(viewer.catalog.newest());
  });

  // A click selects; a drag turns (or pans) and selects nothing.
  let down = null;
  const at = (e) => {
    const box = engine.canvas.getBoundingClientRect();
    return [e.clientX - box.left, e.clientY - box.top];
  };
  engine.canvas.addEventListener('pointerdown', (e) => {
    down = { x: e.clientX, y: e.clientY };
    $('hover-label').hidden = true;
  });
  engine.canvas.addEventListener('pointerup', (e) => {
    if (!down || Math.hypot(e.clientX - down.x, e.clientY - down.y) > 4) return (down = null);
    down = null;
    viewer.selectAt(...at(e));
  });
  engine.canvas.addEventListener('dblclick', (e) => viewer.zoomAt(...at(e)));

  // What is under the mouse, looked up once a frame at most.
  let hoverAt = null;
  engine.canvas.addEventListener('pointermove', (e) => {
    if (down || e.buttons) return;
    if (!hoverAt) requestAnimationFrame(() => {
      const label = viewer.hover(...hoverAt);
      placeLabel($('hover-label'), label, hoverAt, engine.size());
      hoverAt = null;
    });
    hoverAt = at(e);
  });
  engine.canvas.addEventListener('pointerleave', () => ($('hover-label').hidden = true));

  const actions = new Map(KEYS.flatMap((k) => k.keys.map((key) => [key, k.act])));
  const context = { viewer, engine, help, toggleColours, save, saveVector };
  // Before Phoenix's own keys (with shift they swap its cameras, switch its
  // theme or zoom toward the origin), which the page replaces.
  window.addEventListener(
    'keydown',
    (e) => {
      if (e.ctrlKey || e.metaKey || e.altKey || isTextField(e.target)) return;
      if (e.shiftKey) e.stopPropagation();
      const action = actions.get(e.key);
      if (!action) return;
      e.preventDefault();
      e.stopPropagation();
      action(context);
      engine.requestRender();
    },
    true,
  );
}

// The hover label beside the cursor, on the side where it fits in the view.
const CURSOR_GAP = 14;
function placeLabel(tip, label, [x, y], view) {
  tip.hidden = !label;
  tip.textContent = label ?? '';
  if (!label) return;
  const { width, height } = tip.getBoundingClientRect();
  const left = x + CURSOR_GAP + width <= view.width ? x + CURSOR_GAP : x - CURSOR_GAP - width;
  const top = y + CURSOR_GAP + height <= view.height ? y + CURSOR_GAP : y - CURSOR_GAP - height;
  tip.style.left = `${Math.max(0, left)}px`;
  tip.style.top = `${Math.max(0, top)}px`;
}

// The theme follows the system's: the display's background is the page's.
function followTheme(engine) {
  const apply = () => engine.setBackground(getComputedStyle(document.documentElement).getPropertyValue('--view-bg').trim() || '#15181d');
  matchMedia('(prefers-color-scheme: light)').addEventListener('change', apply);
  apply();
}

function main() {
  const engine = new Engine('eventDisplay');
  followTheme(engine);
  const panel = new AttributePanel($('attributes'));
  const help = new Help($('help'), KEYS.map((k) => ({ keys: k.keys.map((key) => KEY_NAMES[key] ?? key), what: k.what })));
  let viewer = null;
  // The event shown, for the picture's caption.
  const shown = { title: '', file: '', id: 'event', legend: null };
  const list = new EventList($('event-list'), (i, form) => viewer.show(i, form));
  // The view goes into the address as it changes (ui/address.js), so a
  // copied link shows the same picture; the address the page opens with
  // sets it.
  const address = readAddress(location.hash);
  const updateAddress = () => {
    if (!viewer || viewer.currentId === null) return;
    history.replaceState(null, '', writeAddress({ id: viewer.currentId, view: engine.view, hidden: [...tree.hidden], cuts: viewer.cuts }));
  };
  engine.onView = updateAddress;
  const tree = new TypeTree($('type-tree'), {
    onVisibility: (states) => {
      viewer?.applyVisibility(states);
      updateAddress();
    },
    onZoom: (id) => viewer.zoomToType(id),
  });
  tree.hidden = new Set(address.hidden);
  const cuts = new CutPanel($('cuts'), (next) => viewer.setCuts(next));
  const summary = new EventSummary($('summary'), {
    select: (drawable) => viewer.select({ drawable, point: null }),
    preview: (drawable) => viewer.preview(drawable),
  });
  const axes = new Axes($('eventDisplay'));
  engine.onFrame = (scales) => axes.draw(scales);
  const page = pageControls();
  viewer = new Viewer({
    engine,
    source: sourceOfPage(),
    list,
    tree,
    panel,
    summary,
    parser: new Parser(document.currentScript?.src ?? ''),
    detectorText,
    page: {
      ...page,
      setEvent(event) {
        Object.assign(shown, { title: event.title, file: event.file, id: event.id });
        page.setEvent(event);
        updateAddress();
      },
      setLegend(legend) {
        shown.legend = legend;
        showLegend(legend);
      },
      setCuts(current, choices, kept) {
        cuts.show(current, choices, kept);
        showCutBadge(current, kept);
        updateAddress();
      },
    },
  });
  wire(viewer, engine, { help, shown, axes });
  viewer.cuts = address.cuts;
  viewer.firstView = address.view;
  viewer.start(address.id);
}

// Above the summary while the cuts hide something of the event: which cuts,
// and how many of the event's objects they leave.
function showCutBadge(current, kept) {
  const badge = $('cut-badge');
  const hiding = current.length > 0 && kept && kept.shown < kept.of;
  badge.hidden = !hiding;
  badge.textContent = hiding
    ? `Cut: ${current.map((c) => `${c.min} ≤ ${c.type} ${c.name} ≤ ${c.max}`).join(', ')} · ${kept.shown} of ${kept.of} event objects shown`
    : '';
}

// The legend of "colour by type", over the display.
function showLegend(legend) {
  const element = $('legend');
  element.hidden = !legend;
  element.replaceChildren(
    ...(legend ?? []).map(({ name, color }) => {
      const row = document.createElement('div');
      const swatch = Object.assign(document.createElement('span'), { className: 'swatch' });
      swatch.style.background = color;
      row.append(swatch, document.createTextNode(name));
      return row;
    }),
  );
}

// The page's script is its own parse worker too (parse/parser.js).
if (typeof document === 'undefined') serveParses(self);
else main();

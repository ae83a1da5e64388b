// The page's state and what ties its parts together: the catalog of events
// from the source, the event shown, the engine that draws it, and the list,
// type tree and attribute panel around it.

import { Box3, Vector3 } from 'three';
import { Catalog, rowLabel } from '../events/catalog.js';
import { isArchive, OPENED_FORMATS } from '../events/names.js';
import { attributesAt } from '../heprep/attributes.js';
import { pointScope } from '../heprep/drawables.js';
import { numericValues, withinCut } from '../heprep/values.js';
import { buildLayer, eventTypes } from './display/heprep-layer.js';
import { drawableHighlight } from './display/highlight.js';
import { pickDrawable } from './display/picking.js';
import { paintByType, typeLegend } from './display/type-colours.js';
import { eventSummary } from './scene/event-summary.js';
import { EventScenes } from './scene/event-scene.js';
import { eventRegions } from './scene/regions.js';
import { EventReader } from './sources/event-reader.js';

// Events read ahead of time or lately shown, ready to draw.
const PREPARED_EVENTS = 8;

const describe = (row) =>
  row.run !== undefined
    ? `Run ${row.run}${row.spill !== undefined ? ` · Spill ${row.spill}` : ''}${row.event !== undefined ? ` · Event ${row.event}` : ''}`
    : row.entry ?? row.file;

const boundsOfPoints = (points) => new Box3().setFromPoints(points.filter((p) => Number.isFinite(p.x + p.y + p.z)).map((p) => new Vector3(p.x, p.y, p.z)));

const KEY_VALUES = 3;
const short = (v) => String(Math.round(v * 1000) / 1000);
const label = (name, values) => [name, ...values.slice(0, KEY_VALUES).map((v) => `${v.name} ${short(v.value)}${v.unit ? ` ${v.unit}` : ''}`)].join(' · ');

export class Viewer {
  // parts: { engine, source, list, tree, panel, summary, parser, page, detectorText }
  // page: { setEvent({ title, file, id, index, count }), setCount(n, index),
  //         setMessage(text | null), setLive(state), follow() → bool,
  //         setShown(id, state), setLegend([{ name, color }] | null),
  //         setCuts(cuts, choices, kept ({ shown, of } | null)) }
  constructor(parts) {
    Object.assign(this, parts);
    this.scenes = new EventScenes({ parser: this.parser, detectorText: this.detectorText });
    this.catalog = new Catalog();
    this.currentId = null; // the id of the form shown
    this.currentRow = null;
    this.token = 0;
    this.notice = null; // what the folder did to the event shown last, for the next one shown
    this.reader = new EventReader(this.source, (name) => this.catalog.files.get(name)?.mtime);
    this.prepared = new Map(); // form id and file time → Promise<scene (scene/event-scene.js)>
    // What is drawn: { types, drawables, ranges (per type id, for the cuts),
    // isEvent (per type id), regions
    // (scene/regions.js), layer (display/heprep-layer.js), kept ({ shown,
    // of } event objects that pass the cuts) }, or null.
    this.drawn = null;
    this.visibility = []; // from the type tree: per type id, { own, any }
    this.cuts = []; // [{ path, names, type (its name), name, min, max }], kept from event to event
    this.byType = false; // "colour by type"
    this.selected = null; // the box of the selected object, for "zoom to this"
    this.selectedDrawable = null;
    this.framed = false;
    this.firstView = 'shift'; // the view of the first event shown (a link may name another)
  }

  start(wantedId) {
    this.wantedId = wantedId;
    this.source.subscribe({
      // A full listing comes again after each reconnection: files rewritten
      // while the page was cut off are told by their size and time alone.
      onList: (files) => {
        const changed = this.catalog.rewrittenIn(files);
        this.listed(() => this.forget(this.catalog.setFiles(files).removed));
        if (changed.length) this.rewritten(this.catalog.update(changed));
      },
      onChange: (change) => {
        this.forget(change.removed ?? []);
        this.listed(() => this.catalog.change(change), change.added?.length > 0);
        if (change.updated?.length) this.rewritten(this.catalog.update(change.updated));
      },
      onState: (state) => this.page.setLive(state),
    });
  }

  get index() {
    return this.currentId === null ? -1 : this.catalog.indexOf(this.currentId);
  }

  // The folder changed: the list follows the event shown only if the user
  // had it in view (or Follow shows another).
  listed(update, arrived = false) {
    const before = this.index;
    const inView = this.list.showsCurrent();
    update();
    this.list.setCatalog(this.catalog);
    this.list.setCurrent(this.index, undefined, inView);
    this.page.setCount(this.catalog.length, this.index);
    const opening = this.catalog.rows.filter((r) => r.pending).map((r) => this.expand(r.file));
    if (this.catalog.length === 0) {
      this.page.setMessage(`No event files in this folder yet (${OPENED_FORMATS}).`);
      return;
    }
    if (arrived && this.page.follow()) this.show(this.catalog.newest());
    else if (this.currentId === null || this.index === -1) {
      // The file shown is gone, but the event may still be in another form.
      const still = this.catalog.rows.indexOf(this.currentRow);
      if (still !== -1) this.show(still, null, inView);
      else if (before === -1) this.showFirst(opening);
      else {
        // Gone from the folder: said so, and the event now in its place shown.
        this.notice = `${this.currentForm.file} was removed from the folder; this is the event that followed it.`;
        this.show(Math.min(before, this.catalog.length - 1));
      }
    }
  }

  // The event a link names, or else the folder's first event: once the
  // archives and Phoenix files being opened are listed, so that the first
  // is first in run, spill and event order, wherever it lies.
  async showFirst(opening) {
    const linked = () => (this.wantedId ? this.catalog.indexOf(this.wantedId) : -1);
    if (linked() === -1 && opening.length) {
      this.page.setMessage('Opening the archives and Phoenix files…');
      await Promise.allSettled(opening);
      if (this.currentId !== null && this.index !== -1) return;
    }
    const wanted = linked();
    this.show(wanted === -1 ? 0 : wanted, wanted === -1 ? null : this.wantedId);
  }

  // Files rewritten in place: archives are opened again (their events may
  // have changed), and the event shown is drawn again if it came from one.
  rewritten(names) {
    const current = this.catalog.at(this.index);
    const inView = this.list.showsCurrent();
    const shownFile = this.currentForm?.file;
    for (const name of names) {
      const file = this.catalog.files.get(name);
      this.list.forgetBroken(name);
      if (isArchive(file.format)) {
        file.opening = null;
        this.expand(name);
      }
    }
    if (current && names.includes(shownFile)) {
      this.notice = `${shownFile} was rewritten; this is its new content.`;
      this.show(this.index, this.currentId, inView);
    }
  }

  // Files gone from the folder: their opened archives are let go.
  forget(names) {
    for (const name of names) this.reader.forget(name);
  }

  // Opens a pending archive or Phoenix file and lists its events; resolves
  // to whether it could. One opening at a time per file.
  expand(name) {
    const file = this.catalog.files.get(name);
    if (!file) return Promise.resolve(false);
    file.opening ??= this.open(name, file);
    return file.opening;
  }

  async open(name, file) {
    try {
      const rows = await this.reader.eventsIn(name);
      const wasCurrent = this.currentId === name;
      const inView = this.list.showsCurrent();
      this.catalog.expand(name, rows);
      this.list.setCatalog(this.catalog);
      this.page.setCount(this.catalog.length, this.index);
      // A link to one of this file's events could not be honoured while the
      // file was one pending row; it is now, at the first opening only.
      const linkedId = this.wantedId?.startsWith(`${name}#`) ? this.wantedId : null;
      const wanted = linkedId ? this.catalog.indexOf(linkedId) : -1;
      if (linkedId) this.wantedId = null;
      if (wanted !== -1) this.show(wanted, linkedId);
      else if (wasCurrent) {
        const first = this.catalog.rows.findIndex((r) => r.forms.some((f) => f.file === name));
        this.show(first, this.catalog.at(first).forms.find((f) => f.file === name).id);
      }
      else this.list.setCurrent(this.index, undefined, inView);
      return true;
    } catch (e) {
      this.list.markBroken(name, e.message);
      file.problem = e.message;
      return false;
    }
  }

  // The scene of one form of an event (scene/event-scene.js), read (and a
  // HepRep file parsed, off the page's thread) once while it is among the
  // last few asked for. A file rewritten while it was read is indexed again.
  prepare(form) {
    const file = this.catalog.files.get(form.file);
    // A file rewritten within the same millisecond has another tag.
    const key = `${form.id} ${file?.mtime} ${file?.tag ?? ''}`;
    let scene = this.prepared.get(key);
    if (!scene) {
      scene = this.reader.read(form).then((read) => this.scenes.of(read));
      scene.catch(() => this.prepared.delete(key));
    }
    this.prepared.delete(key);
    this.prepared.set(key, scene);
    if (this.prepared.size > PREPARED_EVENTS) this.prepared.delete(this.prepared.keys().next().value);
    return scene;
  }

  // The events beside the one shown, read while it is looked at.
  readAhead(index) {
    for (const i of [index + 1, index - 1]) {
      const row = this.catalog.at(i);
      if (row && !row.pending && !this.list.isBroken(row.forms[0].id)) this.prepare(row.forms[0]).catch(() => {});
    }
  }

  // Shows the row at index, in the form of that id when it holds one (a link
  // or a click on one of its forms), in its preferred form otherwise; its row
  // scrolled into view when `reveal`.
  async show(index, formId = null, reveal = true) {
    const row = this.catalog.at(index);
    if (!row) return;
    const form = row.forms.find((f) => f.id === formId) ?? row.forms[0];
    const token = ++this.token;
    // What the folder did to the event shown before, said with this one only.
    const notice = this.notice ?? null;
    this.notice = null;
    this.currentId = form.id;
    this.currentForm = form;
    this.currentRow = row;
    this.list.setCurrent(index, form.id, reveal);
    this.page.setEvent({
      title: describe(row),
      file: rowLabel(form),
      id: form.id,
      index,
      count: this.catalog.length,
    });
    // Until the picture is this event's, the page says it is loading.
    this.page.setLoading(true);
    this.panel.clear();
    let state = 'ok';
    try {
      if (form.pending) {
        this.page.setMessage(`Opening ${form.file}…`);
        // Once open, the archive's first event is shown in this one's place.
        if (await this.expand(form.file)) return;
        throw new Error(this.catalog.files.get(form.file)?.problem ?? 'could not be opened');
      }
      const scene = await this.prepare(form);
      if (token !== this.token) return;
      this.drawScene(scene);
      this.page.setMessage(scene.skipped.length ? `${form.id}: ${scene.skipped.join('; ')}.` : notice);
    } catch (e) {
      if (token !== this.token) return;
      this.showBroken(form.id, e.message);
      state = 'broken';
    }
    if (!this.framed) {
      this.engine.setView(this.firstView);
      this.framed = true;
    }
    this.readAhead(index);
    await this.engine.nextFrame();
    if (token === this.token) this.page.setShown(form.id, state);
  }

  showBroken(id, message) {
    this.engine.clear();
    this.drawn = null;
    this.select(null);
    this.tree.show([]);
    this.summary.show([]);
    this.refreshTools();
    this.list.markBroken(id, message);
    this.page.setMessage(`${id}: ${message}. The other events can still be shown.`);
  }

  // One event's scene, of either kind: drawn, its regions found, its
  // summary and type tree shown.
  drawScene({ types, drawables, ranges }) {
    const isEvent = eventTypes(types, drawables);
    const regions = eventRegions(types, drawables, isEvent);
    this.drawn = { types, drawables, ranges, isEvent, regions, layer: null };
    this.select(null);
    this.render();
    this.engine.setRegions(regions.filter((r) => r.closeUp));
    this.tree.show(types);
    this.summary.show(eventSummary(types, regions));
    this.refreshTools();
  }

  // The layer again, of the drawables that pass the cuts.
  render() {
    const { types, drawables, isEvent } = this.drawn;
    const cuts = types.map((t) => this.cutsOn(t));
    const kept = drawables.filter((d) => cuts[d.typeId].every((c) => withinCut(d, c)));
    const layer = buildLayer({ types, drawables: kept });
    this.engine.showLayer(layer);
    this.drawn.layer = layer;
    // Of the event's own objects: the detector's solids are never cut.
    const count = (list) => list.filter((d) => isEvent[d.typeId]).length;
    this.drawn.kept = { shown: count(kept), of: count(drawables) };
    this.paint();
    this.applyVisibility(this.visibility);
  }

  // The cuts that judge a type's objects: those set on it or on a type above it.
  cutsOn(type) {
    const paths = [];
    for (let t = type; t; t = this.drawn.types[t.parent]) paths.push(t.path);
    return this.cuts.filter((c) => paths.includes(c.path));
  }

  // states: per type id, { own, any } (from the type tree).
  applyVisibility(states) {
    this.visibility = states;
    const layer = this.drawn?.layer;
    if (!layer) return;
    for (const t of this.drawn.types) {
      const state = states[t.id];
      if (!state) continue;
      layer.groups[t.id].visible = state.any;
      for (const o of layer.own[t.id]) o.visible = state.own;
    }
    this.engine.requestRender();
  }

  // "Colour by type" on or off, for this event and the next.
  colourByType(on) {
    this.byType = on;
    this.paint();
  }

  paint() {
    const layer = this.drawn?.layer;
    const legend = layer && this.byType ? typeLegend(this.drawn.types, layer.isEvent, layer.own) : null;
    if (layer) paintByType(layer, legend);
    this.page.setLegend(legend);
    this.engine.requestRender();
  }

  // What can be cut on in the event shown: per type, its numeric attributes
  // with the range of their values.
  cutChoices() {
    const drawn = this.drawn;
    if (!drawn) return [];
    return drawn.types
      .map((t) => ({ path: t.path, names: t.names, type: t.name, attributes: drawn.ranges[t.id] }))
      .filter((choice) => choice.attributes.length > 0);
  }

  // The selection goes with the cuts' change: it may be among what they hide.
  setCuts(cuts) {
    this.cuts = cuts;
    this.select(null);
    if (this.drawn) this.render();
    this.refreshTools();
  }

  refreshTools() {
    this.page.setCuts(this.cuts, this.cutChoices(), this.drawn?.kept ?? null);
  }

  // What lies at (x, y) on the canvas, in CSS pixels: { drawable, point }
  // or null, in the panel there (the shift layout) or the one view.
  pick(x, y) {
    const layer = this.drawn?.layer;
    if (!layer) return null;
    const at = this.engine.viewAt(x, y);
    return at ? pickDrawable(layer.pickables, at.camera, at.width, at.height, at.x, at.y) : null;
  }

  // { title, point, rows(), label, box(), highlight() } of a picked drawable
  // (the point given, or the whole of it with null). The hover asks for the
  // label alone, once a frame, so what only a click needs is worked out when
  // asked for.
  describe({ drawable, point }) {
    const at = point === null ? null : drawable.points[point];
    const chain = point === null ? drawable.scope : pointScope(drawable, point);
    const type = this.drawn.types[drawable.typeId];
    return {
      drawable,
      title: type.names.join(' › '),
      point: at,
      rows: () => attributesAt(chain),
      label: label(type.name, numericValues(chain)),
      // The whole object: a track is framed end to end, not at its point clicked.
      box: () => boundsOfPoints(drawable.points),
      highlight: () => drawableHighlight(drawable, point),
    };
  }

  // Selects the picked object ({ drawable, point } or null): highlighted in
  // every panel, its attributes shown, its row marked in the summary.
  select(picked) {
    const found = picked ? this.describe(picked) : null;
    this.selected = found ? found.box() : null;
    this.selectedDrawable = found?.drawable ?? null;
    this.engine.setHighlight(found ? found.highlight() : null);
    this.summary.mark(found?.drawable ?? null);
    if (!found) return this.panel.clear();
    this.panel.show({ title: found.title, point: found.point, rows: found.rows() });
  }

  // A click on the canvas.
  selectAt(x, y) {
    this.select(this.pick(x, y));
  }

  // The short label of what is under the mouse, or null.
  hover(x, y) {
    const picked = this.pick(x, y);
    return picked ? this.describe(picked).label : null;
  }

  // A row of the summary hovered: its object highlighted until the mouse
  // leaves (null), the selection's highlight back then.
  preview(drawable) {
    if (drawable) this.engine.setHighlight(drawableHighlight(drawable, null));
    else this.engine.setHighlight(this.selectedDrawable ? drawableHighlight(this.selectedDrawable, null) : null);
  }

  zoomToSelected() {
    if (this.selected) this.engine.fit(this.selected);
  }

  // A double-click on the canvas: selects what is there and zooms to it.
  zoomAt(x, y) {
    this.selectAt(x, y);
    this.zoomToSelected();
  }

  zoomToType(typeId) {
    const group = this.drawn?.layer?.groups[typeId];
    if (group) this.engine.fit(new Box3().setFromObject(group, true));
  }

  step(delta) {
    const n = this.catalog.length;
    if (!n) return;
    const i = this.index;
    this.show(i === -1 ? 0 : Math.min(n - 1, Math.max(0, i + delta)));
  }

  jump(query) {
    const found = this.catalog.find(query);
    if (!found) return false;
    this.show(found.index, found.form);
    return true;
  }
}

// The page's state and what ties its parts together: the catalog of events
// from the source, the event shown, the engine that draws it, and the list,
// type tree and attribute panel around it.

import { Box3, Vector3 } from 'three';
import { Catalog, rowLabel } from '../events/catalog.js';
import { isArchive, numbersOfPhoenixEvent, OPENED_FORMATS } from '../events/names.js';
import { checkPhoenixEvent } from '../events/phoenix-check.js';
import { unpack, unpackEntry } from '../events/unpack.js';
import { attributesAt } from '../heprep/attributes.js';
import { pathKey, pointScope, toDrawables } from '../heprep/drawables.js';
import { parse } from '../heprep/reader.js';
import { numberOf, numericValues, valueRanges, withinCut } from '../heprep/values.js';
import { buildLayer } from './display/heprep-layer.js';
import { drawableHighlight, objectHighlight } from './display/highlight.js';
import { pickDrawable, pickObject } from './display/picking.js';
import { paintByType, typeLegend } from './display/type-colours.js';

// How near a Phoenix line or point a click must be, in pixels.
const PICK_PIXELS = 5;
// Events read ahead of time or lately shown, ready to draw.
const PREPARED_EVENTS = 8;
const CHANGED = 'changed while it was being read';

const describe = (row) =>
  row.run !== undefined
    ? `Run ${row.run}${row.spill !== undefined ? ` · Spill ${row.spill}` : ''}${row.event !== undefined ? ` · Event ${row.event}` : ''}`
    : row.entry ?? row.file;

// Phoenix's event objects as a type tree: object types, then collections.
function phoenixTypes(eventData) {
  const types = [];
  const objects = [];
  for (const typeGroup of eventData.children) {
    const id = types.length;
    const names = ['Phoenix', typeGroup.name];
    types.push({ id, name: typeGroup.name, names, path: pathKey(names), parent: -1, children: [], drawables: 0 });
    objects.push(typeGroup);
    for (const collection of typeGroup.children) {
      const cid = types.length;
      const count = collection.children.length;
      const names = ['Phoenix', typeGroup.name, collection.name];
      types.push({ id: cid, name: collection.name, names, path: pathKey(names), parent: id, children: [], drawables: count });
      types[id].children.push(cid);
      types[id].drawables += count;
      objects.push(collection);
    }
  }
  return { types, objects };
}

// Phoenix's own objects of a collection (a track is a group of its tube and
// line): the children that carry the values shown on click.
const phoenixObjects = (collection) => collection.children;

const phoenixNumbers = (object) =>
  Object.entries(object.userData ?? {})
    .map(([name, value]) => ({ name, value: numberOf(value) }))
    .filter((v) => v.value !== null);

const boundsOfPoints = (points) => new Box3().setFromPoints(points.filter((p) => Number.isFinite(p.x + p.y + p.z)).map((p) => new Vector3(p.x, p.y, p.z)));

const KEY_VALUES = 3;
const short = (v) => String(Math.round(v * 1000) / 1000);
const label = (name, values) => [name, ...values.slice(0, KEY_VALUES).map((v) => `${v.name} ${short(v.value)}${v.unit ? ` ${v.unit}` : ''}`)].join(' · ');

// Per numeric field of Phoenix objects, the range of its values.
function phoenixRanges(objects) {
  const ranges = new Map();
  for (const object of objects) {
    for (const { name, value } of phoenixNumbers(object)) {
      const r = ranges.get(name);
      if (r) Object.assign(r, { min: Math.min(r.min, value), max: Math.max(r.max, value) });
      else ranges.set(name, { name, min: value, max: value, unit: '' });
    }
  }
  return [...ranges.values()];
}

function userDataRows(object) {
  const rows = [];
  for (const [name, value] of Object.entries(object.userData ?? {})) {
    if (['string', 'number', 'boolean'].includes(typeof value)) rows.push({ name, value: String(value) });
    else if (Array.isArray(value) && value.length <= 6 && value.every((v) => typeof v === 'number')) rows.push({ name, value: value.join(', ') });
  }
  return rows;
}

export class Viewer {
  // parts: { engine, source, list, tree, panel, page, detectorText }
  // page: { setEvent({ title, file, id, index, count }), setCount(n),
  //         setMessage(text | null), setLive(state), follow() → bool,
  //         setShown(id, state), setLegend([{ name, color }] | null),
  //         setCuts(cuts, choices, kept ({ shown, of } | null)) }
  constructor(parts) {
    Object.assign(this, parts);
    this.catalog = new Catalog();
    this.currentId = null; // the id of the form shown
    this.currentRow = null;
    this.token = 0;
    // file name → { mtime, index: Promise<{ tag, layout, entries, byEntry }> },
    // and for a Phoenix file read whole, events: Promise<[{ entry, phoenix }]>
    this.archives = new Map();
    this.prepared = new Map(); // form id and file time → Promise<{ text } | { phoenix }>
    // What is drawn: { types, drawables (HepRep's) | null, layer (HepRep's)
    // | null, objects (Phoenix's, per type id) | null }, or null.
    this.drawn = null;
    this.visibility = []; // from the type tree: per type id, { own, any }
    this.cuts = []; // [{ path, names, type (its name), name, min, max }], kept from event to event
    this.byType = false; // "colour by type"
    this.selected = null; // the box of the selected object, for "zoom to this"
    this.framed = false;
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

  listed(update, arrived = false) {
    update();
    this.list.setCatalog(this.catalog);
    this.list.setCurrent(this.index);
    this.page.setCount(this.catalog.length);
    const opening = this.catalog.rows.filter((r) => r.pending).map((r) => this.expand(r.file));
    if (this.catalog.length === 0) {
      this.page.setMessage(`No event files in this folder yet (${OPENED_FORMATS}).`);
      return;
    }
    if (arrived && this.page.follow()) this.show(this.catalog.newest());
    else if (this.currentId === null || this.index === -1) {
      // The file shown is gone, but the event may still be in another form.
      const still = this.catalog.rows.indexOf(this.currentRow);
      if (still !== -1) this.show(still);
      else this.showFirst(opening);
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
    const shownFile = this.currentForm?.file;
    for (const name of names) {
      const file = this.catalog.files.get(name);
      this.list.forgetBroken(name);
      if (isArchive(file.format)) {
        file.opening = null;
        this.expand(name);
      }
    }
    if (current && names.includes(shownFile)) this.show(this.index, this.currentId);
  }

  // Files gone from the folder: their opened archives are let go.
  forget(names) {
    for (const name of names) this.archives.delete(name);
  }

  // The index of an archive or a Phoenix file, read once per state of it.
  archive(name) {
    const mtime = this.catalog.files.get(name)?.mtime;
    const cached = this.archives.get(name);
    if (cached && cached.mtime === mtime) return cached;
    const index = this.source.index(name).then((i) => ({ ...i, byEntry: new Map(i.entries.map((e) => [e.entry, e])) }));
    const opened = { mtime, index };
    this.archives.set(name, opened);
    index.catch(() => this.archives.delete(name));
    return opened;
  }

  // A Phoenix file of another layout than one event a line, parsed whole.
  async wholeEvents(name) {
    const opened = this.archive(name);
    opened.events ??= this.source.bytes(name).then((bytes) => unpack(name, bytes));
    opened.events.catch(() => (opened.events = null));
    return opened.events;
  }

  // The events of an archive or a Phoenix file: [{ entry, run?, spill?, event? }].
  async eventsIn(name) {
    const index = await this.archive(name).index;
    if (index.layout !== 'whole') return index.entries;
    return (await this.wholeEvents(name)).map(({ entry, phoenix }) => ({ entry, ...numbersOfPhoenixEvent(entry, phoenix) }));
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
      const rows = await this.eventsIn(name);
      const wasCurrent = this.currentId === name;
      this.catalog.expand(name, rows);
      this.list.setCatalog(this.catalog);
      this.page.setCount(this.catalog.length);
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
      else this.list.setCurrent(this.index);
      return true;
    } catch (e) {
      this.list.markBroken(name, e.message);
      file.problem = e.message;
      return false;
    }
  }

  async read(form) {
    if (!isArchive(form.format)) return unpack(form.file, await this.source.bytes(form.file))[0];
    const index = await this.archive(form.file).index;
    if (index.layout === 'whole') {
      const found = (await this.wholeEvents(form.file)).find((e) => e.entry === form.entry);
      if (!found) throw new Error('is no longer in its file');
      return found;
    }
    const entry = index.byEntry.get(form.entry);
    if (!entry) throw new Error('is no longer in its file');
    return unpackEntry(index.layout, entry, await this.source.range(form.file, entry.start, entry.end, index.tag));
  }

  // The content of one form of an event, read once while it is among the
  // last few asked for. A file rewritten while it was read is indexed again.
  prepare(form) {
    const key = `${form.id} ${this.catalog.files.get(form.file)?.mtime}`;
    let content = this.prepared.get(key);
    if (!content) {
      content = this.read(form).catch((e) => {
        if (e.message !== CHANGED) throw e;
        this.archives.delete(form.file);
        return this.read(form);
      });
      content.catch(() => this.prepared.delete(key));
    }
    this.prepared.delete(key);
    this.prepared.set(key, content);
    if (this.prepared.size > PREPARED_EVENTS) this.prepared.delete(this.prepared.keys().next().value);
    return content;
  }

  // The events beside the one shown, read while it is looked at.
  readAhead(index) {
    for (const i of [index + 1, index - 1]) {
      const row = this.catalog.at(i);
      if (row && !row.pending && !this.list.isBroken(row.forms[0].id)) this.prepare(row.forms[0]).catch(() => {});
    }
  }

  // Shows the row at index, in the form of that id when it holds one (a link
  // or a click on one of its forms), in its preferred form otherwise.
  async show(index, formId = null) {
    const row = this.catalog.at(index);
    if (!row) return;
    const form = row.forms.find((f) => f.id === formId) ?? row.forms[0];
    const token = ++this.token;
    this.currentId = form.id;
    this.currentForm = form;
    this.currentRow = row;
    this.list.setCurrent(index, form.id);
    this.page.setEvent({
      title: describe(row),
      file: rowLabel(form),
      id: form.id,
      index,
      count: this.catalog.length,
    });
    this.panel.clear();
    let state = 'ok';
    try {
      if (form.pending) {
        this.page.setMessage(`Opening ${form.file}…`);
        // Once open, the archive's first event is shown in this one's place.
        if (await this.expand(form.file)) return;
        throw new Error(this.catalog.files.get(form.file)?.problem ?? 'could not be opened');
      }
      const content = await this.prepare(form);
      if (token !== this.token) return;
      let skipped = [];
      if (content.phoenix) skipped = this.drawPhoenix(content.phoenix);
      else this.drawHepRep(content.text);
      this.page.setMessage(skipped.length ? `${form.id}: ${skipped.join('; ')}.` : null);
    } catch (e) {
      if (token !== this.token) return;
      this.showBroken(form.id, e.message);
      state = 'broken';
    }
    if (!this.framed) {
      this.engine.setView('3d');
      this.framed = true;
    }
    this.readAhead(index);
    await this.engine.nextFrame();
    if (token === this.token) this.page.setShown(form.id, state);
  }

  showBroken(id, message) {
    this.engine.clear();
    this.drawn = null;
    this.selected = null;
    this.tree.show([]);
    this.refreshTools();
    this.list.markBroken(id, message);
    this.page.setMessage(`${id}: ${message}. The other events can still be shown.`);
  }

  drawHepRep(text) {
    const { types, drawables } = toDrawables(parse(text));
    this.drawn = { types, drawables, layer: null, objects: null };
    this.selected = null;
    this.renderHepRep();
    this.tree.show(types);
    this.refreshTools();
  }

  // The HepRep layer again, of the drawables that pass the cuts.
  renderHepRep() {
    const { types, drawables } = this.drawn;
    const cuts = types.map((t) => this.cutsOn(t));
    const kept = drawables.filter((d) => cuts[d.typeId].every((c) => withinCut(d, c)));
    const layer = buildLayer({ types, drawables: kept });
    this.engine.showHepRep(layer);
    this.drawn.layer = layer;
    this.drawn.kept = kept.length;
    this.paint();
    this.applyVisibility(this.visibility);
  }

  // Returns the messages of the objects left out as Phoenix could not draw them.
  drawPhoenix(eventData) {
    if (!this.detector) this.detector = buildLayer(toDrawables(parse(this.detectorText)));
    const { event, skipped } = checkPhoenixEvent(eventData);
    this.engine.showPhoenix(event, this.detector);
    const { types, objects } = phoenixTypes(this.engine.phoenixEventData());
    this.drawn = { types, drawables: null, layer: null, objects };
    this.selected = null;
    this.applyPhoenixCuts();
    this.tree.show(types);
    this.refreshTools();
    return skipped;
  }

  // The cuts that judge a type's objects: those set on it or on a type above it.
  cutsOn(type) {
    const paths = [];
    for (let t = type; t; t = this.drawn.types[t.parent]) paths.push(t.path);
    return this.cuts.filter((c) => paths.includes(c.path));
  }

  applyPhoenixCuts() {
    const { types, objects } = this.drawn;
    for (const t of types) {
      if (t.children.length) continue;
      const cuts = this.cutsOn(t);
      for (const object of phoenixObjects(objects[t.id])) {
        object.visible = cuts.every((c) => {
          const value = numberOf(object.userData?.[c.name]);
          return value === null || (value >= c.min && value <= c.max);
        });
      }
    }
    this.engine.requestRender();
  }

  // states: per type id, { own, any } (from the type tree).
  applyVisibility(states) {
    this.visibility = states;
    const drawn = this.drawn;
    if (!drawn) return;
    for (const t of drawn.types) {
      const state = states[t.id];
      if (!state) continue;
      if (drawn.layer) {
        drawn.layer.groups[t.id].visible = state.any;
        for (const o of drawn.layer.own[t.id]) o.visible = state.own;
      } else {
        drawn.objects[t.id].visible = state.any && (t.children.length > 0 || state.own);
      }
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
      .map((t) => {
        let ranges;
        if (drawn.drawables) {
          const inside = new Set();
          const mark = (id) => (inside.add(id), drawn.types[id].children.forEach(mark));
          mark(t.id);
          ranges = valueRanges(drawn.drawables.filter((d) => inside.has(d.typeId)));
        } else {
          ranges = phoenixRanges(t.children.length ? [] : phoenixObjects(drawn.objects[t.id]));
        }
        return { path: t.path, names: t.names, type: t.name, attributes: ranges };
      })
      .filter((choice) => choice.attributes.length > 0);
  }

  // The selection goes with the cuts' change: it may be among what they hide.
  setCuts(cuts) {
    this.cuts = cuts;
    this.selected = null;
    this.engine.setHighlight(null);
    if (this.drawn?.drawables) this.renderHepRep();
    else if (this.drawn) this.applyPhoenixCuts();
    this.refreshTools();
  }

  refreshTools() {
    const kept = this.drawn?.drawables ? { shown: this.drawn.kept, of: this.drawn.drawables.length } : null;
    this.page.setCuts(this.cuts, this.cutChoices(), kept);
  }

  // What lies at (x, y) on the canvas, in CSS pixels: { title, point, label,
  // rows(), box(), highlight() } or null. The hover asks for the label alone,
  // once a frame, so what only a click needs is worked out when asked for.
  objectAt(x, y) {
    const drawn = this.drawn;
    if (!drawn) return null;
    const { width, height } = this.engine.size();
    const camera = this.engine.camera;
    if (drawn.layer) {
      const hit = pickDrawable(drawn.layer.pickables, camera, width, height, x, y);
      if (!hit) return null;
      const { drawable, point } = hit;
      const at = point === null ? null : drawable.points[point];
      const chain = point === null ? drawable.scope : pointScope(drawable, point);
      const type = drawn.types[drawable.typeId];
      return {
        title: type.names.join(' › '),
        point: at,
        rows: () => attributesAt(chain),
        label: label(type.name, numericValues(chain)),
        box: () => boundsOfPoints(at ? [at] : drawable.points),
        highlight: () => drawableHighlight(drawable, point),
      };
    }
    const eventData = this.engine.phoenixEventData();
    const object = pickObject(eventData, camera, width, height, x, y, PICK_PIXELS * this.engine.worldPerPixel());
    if (!object) return null;
    const path = [];
    for (let o = object; o && o !== eventData; o = o.parent) if (o.name && o.name !== path[0]) path.unshift(o.name);
    const owner = object.userData && Object.keys(object.userData).length ? object : object.parent;
    return {
      title: path.join(' › '),
      point: null,
      rows: () => userDataRows(owner),
      label: label(path[path.length - 2] ?? path[0] ?? 'object', phoenixNumbers(owner)),
      box: () => new Box3().setFromObject(object, true),
      highlight: () => objectHighlight(object),
    };
  }

  // A click on the canvas: the object there is selected and highlighted.
  select(x, y) {
    const found = this.objectAt(x, y);
    this.selected = found ? found.box() : null;
    this.engine.setHighlight(found ? found.highlight() : null);
    if (!found) return this.panel.clear();
    this.panel.show({ title: found.title, point: found.point, rows: found.rows() });
  }

  // The short label of what is under the mouse, or null.
  hover(x, y) {
    return this.objectAt(x, y)?.label ?? null;
  }

  zoomToSelected() {
    if (this.selected) this.engine.fit(this.selected);
  }

  // A double-click on the canvas: selects what is there and zooms to it.
  zoomAt(x, y) {
    this.select(x, y);
    this.zoomToSelected();
  }

  zoomToType(typeId) {
    const drawn = this.drawn;
    if (!drawn) return;
    const group = drawn.layer ? drawn.layer.groups[typeId] : drawn.objects[typeId];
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

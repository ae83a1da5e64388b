// The page's state and what ties its parts together: the catalog of events
// from the source, the event shown, the engine that draws it, and the list,
// type tree and attribute panel around it.

import { Catalog, rowLabel } from '../events/catalog.js';
import { isArchive, numbersOfName, numbersOfPhoenixEvent, OPENED_FORMATS } from '../events/names.js';
import { unpack } from '../events/unpack.js';
import { attributesAt } from '../heprep/attributes.js';
import { pointScope, toDrawables } from '../heprep/drawables.js';
import { parse } from '../heprep/reader.js';
import { buildLayer } from './display/heprep-layer.js';
import { pickDrawable, pickObject } from './display/picking.js';

// How near a Phoenix line or point a click must be, in pixels.
const PICK_PIXELS = 5;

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
    types.push({ id, name: typeGroup.name, path: `Phoenix/${typeGroup.name}`, parent: -1, children: [], drawables: 0 });
    objects.push(typeGroup);
    for (const collection of typeGroup.children) {
      const cid = types.length;
      const count = collection.children.length;
      types.push({ id: cid, name: collection.name, path: `Phoenix/${typeGroup.name}/${collection.name}`, parent: id, children: [], drawables: count });
      types[id].children.push(cid);
      types[id].drawables += count;
      objects.push(collection);
    }
  }
  return { types, objects };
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
  //         setShown(id, state) }
  constructor(parts) {
    Object.assign(this, parts);
    this.catalog = new Catalog();
    this.currentId = null;
    this.token = 0;
    this.archives = new Map(); // file name → { mtime, events: Promise<[{ entry, text | phoenix }]> }
    this.shownObjects = null; // what the type tree toggles: per type id, a three.js object
    this.layer = null;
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
    for (const row of this.catalog.rows) if (row.pending) this.expand(row.file);
    if (this.catalog.length === 0) {
      this.page.setMessage(`No event files in this folder yet (${OPENED_FORMATS}).`);
      return;
    }
    if (arrived && this.page.follow()) this.show(this.catalog.newest());
    else if (this.currentId === null || this.index === -1) {
      const wanted = this.wantedId ? this.catalog.indexOf(this.wantedId) : -1;
      this.show(wanted === -1 ? 0 : wanted);
    }
  }

  // Files rewritten in place: archives are opened again (their events may
  // have changed), and the event shown is drawn again if it came from one.
  rewritten(names) {
    const current = this.catalog.at(this.index);
    for (const name of names) {
      const file = this.catalog.files.get(name);
      this.list.broken.delete(name);
      if (isArchive(file.format)) {
        file.opening = null;
        this.expand(name);
      }
    }
    if (current && names.includes(current.file)) {
      this.list.broken.delete(current.id);
      this.show(this.index);
    }
  }

  // Files gone from the folder: their opened archives are let go.
  forget(names) {
    for (const name of names) this.archives.delete(name);
  }

  archive(name) {
    const mtime = this.catalog.files.get(name)?.mtime;
    const cached = this.archives.get(name);
    if (cached && cached.mtime === mtime) return cached.events;
    const events = this.source.bytes(name).then((bytes) => unpack(name, bytes));
    this.archives.set(name, { mtime, events });
    events.catch(() => this.archives.delete(name));
    return events;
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
      const events = await this.archive(name);
      const rows = events.map(({ entry, phoenix }) => ({
        entry,
        ...(phoenix ? numbersOfPhoenixEvent(entry, phoenix) : numbersOfName(entry)),
      }));
      const current = this.catalog.at(this.index);
      const wasCurrent = current?.file === name && current.pending;
      this.catalog.expand(name, rows);
      this.list.setCatalog(this.catalog);
      this.page.setCount(this.catalog.length);
      // A link to one of this file's events could not be honoured while the
      // file was one pending row; it is now, at the first opening only.
      const linked = this.wantedId?.startsWith(`${name}#`);
      const wanted = linked ? this.catalog.indexOf(this.wantedId) : -1;
      if (linked) this.wantedId = null;
      if (wanted !== -1) this.show(wanted);
      else if (wasCurrent) this.show(this.catalog.indexOf(file.rows[0].id));
      else this.list.setCurrent(this.index);
      return true;
    } catch (e) {
      this.list.markBroken(name, e.message);
      file.problem = e.message;
      return false;
    }
  }

  async content(row) {
    if (row.format === 'heprep' || row.format === 'heprep.gz') return unpack(row.file, await this.source.bytes(row.file))[0];
    const events = await this.archive(row.file);
    const found = events.find((e) => e.entry === row.entry);
    if (!found) throw new Error('is no longer in its archive');
    return found;
  }

  async show(index) {
    const row = this.catalog.at(index);
    if (!row) return;
    const token = ++this.token;
    this.currentId = row.id;
    this.list.setCurrent(index);
    this.page.setEvent({
      title: describe(row),
      file: rowLabel(row),
      id: row.id,
      index,
      count: this.catalog.length,
    });
    this.panel.clear();
    let state = 'ok';
    try {
      if (row.pending) {
        this.page.setMessage(`Opening ${row.file}…`);
        // Once open, the archive's first event is shown in this one's place.
        if (await this.expand(row.file)) return;
        throw new Error(this.catalog.files.get(row.file)?.problem ?? 'could not be opened');
      }
      const content = await this.content(row);
      if (token !== this.token) return;
      if (content.phoenix) this.drawPhoenix(content.phoenix);
      else this.drawHepRep(content.text);
      this.page.setMessage(null);
    } catch (e) {
      if (token !== this.token) return;
      this.showBroken(row.id, e.message);
      state = 'broken';
    }
    if (!this.framed) {
      this.engine.setView('3d');
      this.framed = true;
    }
    await this.engine.nextFrame();
    if (token === this.token) this.page.setShown(row.id, state);
  }

  showBroken(id, message) {
    this.engine.clear();
    this.layer = null;
    this.tree.show([]);
    this.list.markBroken(id, message);
    this.page.setMessage(`${id}: ${message}. The other events can still be shown.`);
  }

  drawHepRep(text) {
    const drawables = toDrawables(parse(text));
    const layer = buildLayer(drawables);
    this.engine.showHepRep(layer);
    this.layer = { layer, types: drawables.types };
    this.shownObjects = layer.groups;
    this.tree.show(drawables.types);
  }

  drawPhoenix(eventData) {
    if (!this.detector) this.detector = buildLayer(toDrawables(parse(this.detectorText)));
    this.engine.showPhoenix(eventData, this.detector);
    this.layer = null;
    const { types, objects } = phoenixTypes(this.engine.phoenixEventData());
    this.shownObjects = objects;
    this.tree.show(types);
  }

  setTypeVisible(typeId, visible) {
    const object = this.shownObjects?.[typeId];
    if (object) object.visible = visible;
    this.engine.requestRender();
  }

  step(delta) {
    const n = this.catalog.length;
    if (!n) return;
    const i = this.index;
    this.show(i === -1 ? 0 : Math.min(n - 1, Math.max(0, i + delta)));
  }

  jump(query) {
    const i = this.catalog.find(query);
    if (i === -1) return false;
    this.show(i);
    return true;
  }

  // A click on the canvas at (x, y), in CSS pixels.
  select(x, y) {
    const { width, height } = this.engine.size();
    const camera = this.engine.camera;
    if (this.layer) {
      const hit = pickDrawable(this.layer.layer.pickables, camera, width, height, x, y);
      if (!hit) return this.panel.clear();
      const { drawable, point } = hit;
      const at = point === null ? null : drawable.points[point];
      return this.panel.show({
        title: this.layer.types[drawable.typeId].names.join(' › '),
        point: at,
        rows: attributesAt(point === null ? drawable.scope : pointScope(drawable, point)),
      });
    }
    const eventData = this.engine.phoenixEventData();
    const object = pickObject(eventData, camera, width, height, x, y, PICK_PIXELS * this.engine.worldPerPixel());
    if (!object) return this.panel.clear();
    const path = [];
    for (let o = object; o && o !== eventData; o = o.parent) if (o.name && o.name !== path[0]) path.unshift(o.name);
    this.panel.show({ title: path.join(' › '), point: null, rows: userDataRows(object) });
  }
}

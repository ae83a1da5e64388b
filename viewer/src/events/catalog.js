// The event list: every event of the folder in run, spill, event order, each
// listed once. A plain or gzip file is one event; an archive or a Phoenix
// file stands as one pending row until it has been indexed, then as one row
// per event inside it. An event held in several forms (a plain file, an
// archive entry, a Phoenix event of the same run, spill and event) is one
// row, whose forms say where it can be read.

import { compareEvents, formatOf, isArchive, numbersOfName } from './names.js';

// Which of an event's forms is shown first: the HepRep forms carry every
// attribute, and the cheaper to read comes first.
const PREFERENCE = ['heprep', 'heprep.gz', 'heprep.zip', 'phoenix'];

// How a row (or one form of it) names where its event lies: the file, and
// the entry inside it.
export const rowLabel = (row) => (row.entry ? `${row.file} › ${row.entry}` : row.file);

const formId = (file, entry) => (entry ? `${file}#${entry}` : file);
const numbered = (r) => r.run !== undefined && r.spill !== undefined && r.event !== undefined;
const eventKey = (r) => `${r.run} ${r.spill} ${r.event}`;
const byPreference = (a, b) => PREFERENCE.indexOf(a.format) - PREFERENCE.indexOf(b.format) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

export class Catalog {
  constructor() {
    this.rows = [];
    this.files = new Map(); // name → { size, mtime, format, forms: [form] }
    this.byForm = new Map(); // form id → row
    this.byEvent = new Map(); // "run spill event" → row
  }

  get length() {
    return this.rows.length;
  }

  at(index) {
    return this.rows[index];
  }

  // The position of the row holding the form (or the row) of that id, or -1.
  indexOf(id) {
    const row = this.byForm.get(id);
    return row ? this.rows.indexOf(row) : -1;
  }

  // The full listing of the folder: [{ name, size, mtime, tag? }] (the tag:
  // the server's name for the file's state). Returns the names added and
  // removed since the last listing.
  setFiles(list) {
    const names = new Set(list.map((f) => f.name));
    const removed = [...this.files.keys()].filter((n) => !names.has(n));
    const added = list.filter((f) => !this.files.has(f.name));
    this.change({ added, removed });
    return { added: added.map((f) => f.name), removed };
  }

  // The files of a listing that are known here in another state: another
  // size, time or tag (a file renamed over another keeps its size and time).
  rewrittenIn(list) {
    return list.filter((f) => {
      const known = this.files.get(f.name);
      return known && (known.size !== f.size || known.mtime !== f.mtime || known.tag !== f.tag);
    });
  }

  // Files that appeared ([{ name, size, mtime }]) or went (names).
  change({ added = [], removed = [] }) {
    for (const name of removed) {
      this.dropForms(name);
      this.files.delete(name);
    }
    const fresh = [];
    for (const f of added) {
      const format = formatOf(f.name);
      if (!format || this.files.has(f.name)) continue;
      this.files.set(f.name, { size: f.size, mtime: f.mtime, tag: f.tag, format, forms: [] });
      const numbers = isArchive(format) ? {} : numbersOfName(f.name);
      this.addForm(f.name, null, numbers, isArchive(format), fresh);
    }
    this.insert(fresh);
  }

  // One form of an event; a new row goes into fresh, to be inserted.
  addForm(name, entry, numbers, pending, fresh) {
    const file = this.files.get(name);
    const form = { id: formId(name, entry), file: name, entry, format: file.format, pending };
    file.forms.push(form);
    let row = numbered(numbers) ? this.byEvent.get(eventKey(numbers)) : undefined;
    if (!row) {
      row = { id: form.id, run: numbers.run, spill: numbers.spill, event: numbers.event, forms: [] };
      if (numbered(numbers)) this.byEvent.set(eventKey(numbers), row);
      fresh.push(row);
    }
    row.forms.push(form);
    row.forms.sort(byPreference);
    this.byForm.set(form.id, row);
    this.describe(row);
  }

  // A row's own fields follow its preferred form.
  describe(row) {
    const [first] = row.forms;
    Object.assign(row, { file: first.file, entry: first.entry, format: first.format, pending: first.pending });
  }

  // Takes the forms that lie in the named file out of their rows, and the
  // rows left without a form out of the list.
  dropForms(name) {
    const file = this.files.get(name);
    if (!file) return;
    const emptied = new Set();
    for (const form of file.forms) {
      const row = this.byForm.get(form.id);
      this.byForm.delete(form.id);
      if (!row) continue;
      row.forms = row.forms.filter((f) => f !== form);
      if (row.forms.length) this.describe(row);
      else {
        emptied.add(row);
        if (numbered(row)) this.byEvent.delete(eventKey(row));
      }
    }
    file.forms = [];
    if (emptied.size) this.rows = this.rows.filter((r) => !emptied.has(r));
  }

  // New rows take their places; the rows there keep their order.
  insert(rows) {
    if (rows.length > 8 || this.rows.length < 64) {
      this.rows.push(...rows);
      this.rows.sort(compareEvents);
      return;
    }
    for (const row of rows) {
      let lo = 0;
      let hi = this.rows.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (compareEvents(this.rows[mid], row) < 0) lo = mid + 1;
        else hi = mid;
      }
      this.rows.splice(lo, 0, row);
    }
  }

  // Files rewritten in place ([{ name, size, mtime, tag? }]): their state is
  // taken, their rows left as they are (the caller opens a rewritten archive
  // again). Returns the names known here.
  update(files) {
    const names = [];
    for (const f of files) {
      const file = this.files.get(f.name);
      if (!file) continue;
      Object.assign(file, { size: f.size, mtime: f.mtime, tag: f.tag });
      names.push(f.name);
    }
    return names;
  }

  // Replaces an indexed archive's pending row (or its earlier events) by its
  // events: [{ entry, run, spill, event }] (numbers optional).
  expand(name, events) {
    if (!this.files.has(name)) return;
    this.dropForms(name);
    const fresh = [];
    for (const e of events) this.addForm(name, e.entry, e, false, fresh);
    this.insert(fresh);
  }

  // The row of the file that arrived last (by modification time; among equal
  // times the last in list order), or -1 for an empty list.
  newest() {
    let best = -1;
    let bestTime = -Infinity;
    this.rows.forEach((r, i) => {
      const t = Math.max(...r.forms.map((f) => this.files.get(f.file)?.mtime ?? 0));
      if (t >= bestTime) {
        best = i;
        bestTime = t;
      }
    });
    return best;
  }

  // What a user means by "1862 3 2" (run spill event), "3 2" (spill event),
  // "#12" (12th row) or a part of a file or entry name: { index, form } (the
  // id of the form named, or null for the row's own choice), or null when
  // nothing matches.
  find(query) {
    const q = query.trim();
    if (!q) return null;
    const at = (index, form = null) => (index >= 0 && index < this.rows.length ? { index, form } : null);
    const position = /^#(\d+)$/.exec(q);
    if (position) return at(Number(position[1]) - 1);
    const numbers = /^-?\d+([\s,/_:]+-?\d+){1,2}$/.test(q) ? q.split(/[\s,/_:]+/).map(Number) : null;
    if (numbers) {
      const [run, spill, event] = numbers.length === 3 ? numbers : [undefined, ...numbers];
      return at(this.rows.findIndex((r) => (run === undefined || r.run === run) && r.spill === spill && r.event === event));
    }
    const lower = q.toLowerCase();
    for (let i = 0; i < this.rows.length; i++) {
      const form = this.rows[i].forms.find((f) => f.id.toLowerCase().includes(lower));
      if (form) return at(i, form.id);
    }
    return null;
  }
}

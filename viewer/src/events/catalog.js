// The event list: every event of the folder in run, spill, event order. A
// plain or gzip file is one event; an archive or a Phoenix file stands as one
// pending row until it has been opened, then as one row per event inside it.

import { compareEvents, formatOf, isArchive, numbersOfName } from './names.js';

// How a row names where its event lies: the file, and the entry inside it.
export const rowLabel = (row) => (row.entry ? `${row.file} › ${row.entry}` : row.file);

export class Catalog {
  constructor() {
    this.rows = [];
    this.files = new Map(); // name → { size, mtime, format, rows: [row] }
  }

  get length() {
    return this.rows.length;
  }

  at(index) {
    return this.rows[index];
  }

  indexOf(id) {
    const i = this.rows.findIndex((r) => r.id === id);
    return i;
  }

  // The full listing of the folder: [{ name, size, mtime }]. Returns the
  // names added and removed since the last listing.
  setFiles(list) {
    const names = new Set(list.map((f) => f.name));
    const removed = [...this.files.keys()].filter((n) => !names.has(n));
    const added = list.filter((f) => !this.files.has(f.name));
    this.change({ added, removed });
    return { added: added.map((f) => f.name), removed };
  }

  // The files of a listing that are known here with another size or time.
  rewrittenIn(list) {
    return list.filter((f) => {
      const known = this.files.get(f.name);
      return known && (known.size !== f.size || known.mtime !== f.mtime);
    });
  }

  // Files that appeared ([{ name, size, mtime }]) or went (names).
  change({ added = [], removed = [] }) {
    if (removed.length) {
      const gone = new Set(removed);
      for (const name of removed) this.files.delete(name);
      this.rows = this.rows.filter((r) => !gone.has(r.file));
    }
    const fresh = [];
    for (const f of added) {
      const format = formatOf(f.name);
      if (!format || this.files.has(f.name)) continue;
      const file = { size: f.size, mtime: f.mtime, format, rows: [] };
      this.files.set(f.name, file);
      const row = { id: f.name, file: f.name, entry: null, format, pending: isArchive(format), ...numbersOfName(f.name) };
      file.rows.push(row);
      fresh.push(row);
    }
    this.insert(fresh);
  }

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

  // Files rewritten in place ([{ name, size, mtime }]): their size and time
  // are taken, their rows left as they are (the caller opens a rewritten
  // archive again). Returns the names known here.
  update(files) {
    const names = [];
    for (const f of files) {
      const file = this.files.get(f.name);
      if (!file) continue;
      Object.assign(file, { size: f.size, mtime: f.mtime });
      names.push(f.name);
    }
    return names;
  }

  // Replaces an opened archive's pending row by its events:
  // [{ entry, run, spill, event }] (numbers optional).
  expand(name, events) {
    const file = this.files.get(name);
    if (!file) return;
    this.rows = this.rows.filter((r) => r.file !== name);
    file.rows = events.map((e) => ({
      run: e.run,
      spill: e.spill,
      event: e.event,
      id: `${name}#${e.entry}`,
      file: name,
      entry: e.entry,
      format: file.format,
      pending: false,
    }));
    this.insert(file.rows);
  }

  // The row of the file that arrived last (by modification time; among equal
  // times the last in list order), or -1 for an empty list.
  newest() {
    let best = -1;
    let bestTime = -Infinity;
    this.rows.forEach((r, i) => {
      const t = this.files.get(r.file)?.mtime ?? 0;
      if (t >= bestTime) {
        best = i;
        bestTime = t;
      }
    });
    return best;
  }

  // The row a user means by "1862 3 2" (run spill event), "3 2" (spill event),
  // "#12" (12th row) or a part of a file name; -1 when none matches.
  find(query) {
    const q = query.trim();
    if (!q) return -1;
    const position = /^#(\d+)$/.exec(q);
    if (position) {
      const i = Number(position[1]) - 1;
      return i >= 0 && i < this.rows.length ? i : -1;
    }
    const numbers = /^-?\d+([\s,/_:]+-?\d+){1,2}$/.test(q) ? q.split(/[\s,/_:]+/).map(Number) : null;
    if (numbers) {
      const [run, spill, event] = numbers.length === 3 ? numbers : [undefined, ...numbers];
      return this.rows.findIndex((r) => (run === undefined || r.run === run) && r.spill === spill && r.event === event);
    }
    const lower = q.toLowerCase();
    return this.rows.findIndex((r) => r.id.toLowerCase().includes(lower));
  }
}

// The event files of one folder, and what changes there. A scan lists the
// plain and linked files at the top level that the page opens; a file is
// announced once its size and time have held still between two scans (or it
// is old enough), so one still being copied is not read half
// written, and a file rewritten lately is announced again as updated.

import { readdir } from 'node:fs/promises';
import { formatOf, isArchive } from '../events/names.js';
import { fileName, resolveEventFile } from './safe-path.js';

const SETTLED_MS = 2000;
const RECENT_MS = 30000;

export class FolderWatch {
  constructor(realFolder, { intervalMs = 1000, now = Date.now } = {}) {
    this.folder = realFolder;
    this.intervalMs = intervalMs;
    this.now = now;
    this.files = new Map(); // announced: name → { name, size, mtime }
    this.waiting = new Map(); // seen once, not yet settled: name → { size, mtime }
    this.listeners = new Set();
    this.timer = null;
    this.scanning = null;
  }

  // The announced files, in name order.
  list() {
    return [...this.files.values()].sort((a, b) => (a.name < b.name ? -1 : 1));
  }

  // The listing's entry for a name, or null for what the server would refuse
  // (the page asks for a file by its name, escaped).
  async entry(name) {
    try {
      const { info } = await resolveEventFile(this.folder, fileName(encodeURIComponent(name)));
      return { name, size: info.size, mtime: Math.round(info.mtimeMs) };
    } catch {
      return null;
    }
  }

  // One pass over the folder; returns { added, removed, updated } and tells
  // the listeners when anything changed. With settle false every file found
  // is announced at once (the first look at a folder).
  scan({ settle = true } = {}) {
    this.scanning ??= this.scanOnce(settle).finally(() => (this.scanning = null));
    return this.scanning;
  }

  async scanOnce(settle) {
    const dirents = await readdir(this.folder, { withFileTypes: true });
    const now = this.now();
    const present = new Set();
    const added = [];
    const updated = [];
    await Promise.all(
      dirents.map(async (d) => {
        if (d.name.startsWith('.') || !formatOf(d.name)) return;
        present.add(d.name);
        const known = this.files.get(d.name);
        // Announced files are looked at again only while they are recent,
        // archives always (an exporter adds to them through a run).
        if (known && now - known.mtime > RECENT_MS && !isArchive(formatOf(d.name))) return;
        const e = await this.entry(d.name);
        if (!e) {
          present.delete(d.name);
          return;
        }
        if (known) {
          if (known.size !== e.size || known.mtime !== e.mtime) {
            this.files.set(e.name, e);
            updated.push(e);
          }
          return;
        }
        const before = this.waiting.get(e.name);
        const settled = !settle || now - e.mtime >= SETTLED_MS || (before && before.size === e.size && before.mtime === e.mtime);
        if (settled) {
          this.waiting.delete(e.name);
          this.files.set(e.name, e);
          added.push(e);
        } else {
          this.waiting.set(e.name, e);
        }
      }),
    );
    const removed = [...this.files.keys()].filter((n) => !present.has(n));
    for (const n of removed) this.files.delete(n);
    for (const n of this.waiting.keys()) if (!present.has(n)) this.waiting.delete(n);
    const byName = (a, b) => (a.name < b.name ? -1 : 1);
    const change = { added: added.sort(byName), removed: removed.sort(), updated: updated.sort(byName) };
    if (added.length || removed.length || updated.length) for (const l of this.listeners) l(change);
    return change;
  }

  // Scans every interval while anyone listens.
  subscribe(listener) {
    this.listeners.add(listener);
    if (!this.timer) {
      this.timer = setInterval(() => this.scan().catch(() => {}), this.intervalMs);
      this.timer.unref?.();
    }
    return () => {
      this.listeners.delete(listener);
      if (!this.listeners.size) {
        clearInterval(this.timer);
        this.timer = null;
      }
    };
  }
}

// The event files of one folder, and what changes there: the plain and linked
// files at the top level that the page opens, each with its size, time and
// entity tag. The folder is followed by the file system's notifications (and
// the folders that linked files lie in), so a folder that does not change
// costs nothing however many files it holds, and a file rewritten in place
// is told whatever its age. Where notifications cannot be had, the folder is
// scanned again every few seconds instead.
//
// A new file is announced once it is old enough or its size, time and tag
// have held still for a while, so one still being copied is not read half
// written; a file rewritten in place is told as updated, at most once a
// second while it keeps changing; a file that goes is told at once.

import { lstatSync, readdirSync, realpathSync, statSync, watch as watchFolder } from 'node:fs';
import { lstat, readdir, realpath, stat } from 'node:fs/promises';
import { basename, dirname, join, sep } from 'node:path';
import { formatOf } from '../events/names.js';
import { fileVersion } from './file-version.js';
import { fileName } from './safe-path.js';

const SETTLED_MS = 2000;
const UPDATE_MS = 1000;
// Notifications come one per write: those of this long are looked at together.
const QUIET_MS = 100;
const FALLBACK_MS = 5000;
const LOOKS_AT_ONCE = 64;

// The file system's calls as the looks make them. The first look, before
// the server answers anyone, makes them one after the other without waiting
// for the event loop, several times faster than through its promises.
const CALLS = { lstat, readdir, realpath, stat };
const FIRST_LOOK_CALLS = {
  lstat: async (path, options) => lstatSync(path, options),
  readdir: async (path) => readdirSync(path),
  realpath: async (path) => realpathSync(path),
  stat: async (path, options) => statSync(path, options),
};

const sameVersion = (a, b) => a.size === b.size && a.mtime === b.mtime && a.tag === b.tag;
const byName = (a, b) => (a.name < b.name ? -1 : 1);

// fn over every item, at most `limit` at a time.
async function eachLimited(items, limit, fn) {
  let next = 0;
  const worker = async () => {
    while (next < items.length) await fn(items[next++]);
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
}

export class FolderWatch {
  // watch: fs.watch, or a stand-in that throws to test the fallback.
  constructor(realFolder, { now = Date.now, fallbackMs = FALLBACK_MS, watch = watchFolder } = {}) {
    this.folder = realFolder;
    this.now = now;
    this.fallbackMs = fallbackMs;
    this.watch = watch;
    this.files = new Map(); // announced: name → { name, size, mtime, tag }
    this.waiting = new Map(); // seen, not yet settled: name → { entry, seenAt }
    this.toldAt = new Map(); // name → when its last update was told
    this.targets = new Map(); // linked file's name → the real path it leads to
    this.listeners = new Set();
    this.version = 0;
    this.sorted = null; // list() of this version
    this.watchers = new Map(); // folder → fs.FSWatcher
    this.dirty = new Set();
    this.due = new Map(); // name → when to look at it again
    this.timers = { quiet: null, due: null, fallback: null };
    this.work = Promise.resolve();
    this.closed = false;
  }

  // The announced files, in name order.
  list() {
    this.sorted ??= [...this.files.values()].sort(byName);
    return this.sorted;
  }

  // Whether changes are followed by notifications (false: by rescans).
  get notified() {
    return this.watchers.has(this.folder);
  }

  // The listing's entry for a name, or null for what the server would refuse
  // (the page asks for a file by its name, escaped) or what is not a file.
  async entry(name, calls = CALLS) {
    try {
      fileName(encodeURIComponent(name));
    } catch {
      return null;
    }
    const path = join(this.folder, name);
    try {
      const own = await calls.lstat(path, { bigint: true });
      if (own.isFile()) {
        this.targets.delete(name);
        return { name, ...fileVersion(own) };
      }
      if (!own.isSymbolicLink()) return null;
      const real = await calls.realpath(path);
      if (!real.startsWith(this.folder + sep)) return null;
      const info = await calls.stat(real, { bigint: true });
      if (!info.isFile()) return null;
      this.targets.set(name, real);
      if (this.notified) this.follow(dirname(real));
      return { name, ...fileVersion(info) };
    } catch {
      this.targets.delete(name);
      return null;
    }
  }

  // Starts following the folder: notifications first, so that nothing
  // changed during the first look is missed, then every file found is
  // announced at once.
  async start() {
    this.follow(this.folder);
    if (!this.notified) this.fallBack();
    return this.scan({ settle: false, calls: FIRST_LOOK_CALLS });
  }

  // One pass over the whole folder; returns { added, removed, updated } and
  // tells the listeners when anything changed. With settle false every file
  // found is announced at once (the first look at a folder); otherwise a new
  // file is announced once it is old enough or unchanged since the last pass.
  scan({ settle = true, calls = CALLS } = {}) {
    return this.queue(async () => {
      const names = await calls.readdir(this.folder).catch(() => []);
      const present = new Set(names.filter((n) => !n.startsWith('.') && formatOf(n)));
      const gone = [...this.files.keys(), ...this.waiting.keys()].filter((n) => !present.has(n));
      return this.look([...present, ...gone], { settle, still: 0, updateMs: 0, calls });
    });
  }

  // listener(change) after each look that changed anything.
  subscribe(listener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  close() {
    this.closed = true;
    for (const w of this.watchers.values()) w.close();
    this.watchers.clear();
    for (const t of Object.values(this.timers)) clearTimeout(t);
  }

  // Work on the lists one step at a time.
  queue(step) {
    const result = this.work.then(step);
    this.work = result.catch(() => {});
    return result;
  }

  // Looks at the named files again: settle false announces what is found;
  // still: how long a new file's state must have held (0: since the last
  // look); updateMs: how soon after the last one an update may be told.
  async look(names, { settle = true, still = SETTLED_MS, updateMs = UPDATE_MS, calls = CALLS } = {}) {
    const now = this.now();
    const change = { added: [], removed: [], updated: [] };
    await eachLimited([...new Set(names)], LOOKS_AT_ONCE, async (name) => {
      const e = formatOf(name) && !name.startsWith('.') ? await this.entry(name, calls) : null;
      const known = this.files.get(name);
      if (!e) {
        this.waiting.delete(name);
        this.toldAt.delete(name);
        if (known) {
          this.files.delete(name);
          change.removed.push(name);
        }
        return;
      }
      if (known) {
        if (sameVersion(known, e)) return;
        const told = this.toldAt.get(name) ?? -Infinity;
        if (now - told < updateMs) return this.later(name, told + updateMs);
        this.toldAt.set(name, now);
        this.files.set(name, e);
        change.updated.push(e);
        return;
      }
      const before = this.waiting.get(name);
      const unchanged = before !== undefined && sameVersion(before.entry, e);
      const seenAt = unchanged ? before.seenAt : now;
      if (!settle || now - e.mtime >= SETTLED_MS || (unchanged && now - seenAt >= still)) {
        this.waiting.delete(name);
        this.files.set(name, e);
        change.added.push(e);
        return;
      }
      this.waiting.set(name, { entry: e, seenAt });
      if (still > 0) this.later(name, seenAt + still);
    });
    change.added.sort(byName);
    change.removed.sort();
    change.updated.sort(byName);
    if (change.added.length || change.removed.length || change.updated.length) {
      this.version++;
      this.sorted = null;
      for (const l of this.listeners) l(change);
    }
    return change;
  }

  // Notifications of the folder, or of a folder a linked file lies in.
  follow(folder) {
    if (this.closed || this.watchers.has(folder)) return;
    let watcher;
    try {
      watcher = this.watch(folder, { persistent: false }, (type, name) => this.notice(folder, name));
    } catch {
      return;
    }
    watcher.on('error', () => this.fallBack());
    this.watchers.set(folder, watcher);
  }

  notice(folder, name) {
    if (name === null || name === undefined) {
      this.scan().catch(() => {});
      return;
    }
    const path = join(folder, String(name));
    // The watched folder itself removed or renamed: only rescans can follow it now.
    if (folder === this.folder && String(name) === basename(this.folder)) {
      stat(this.folder).then((info) => (info.isDirectory() ? null : this.fallBack()), () => this.fallBack());
    }
    if (folder === this.folder) this.dirty.add(String(name));
    for (const [link, real] of this.targets) if (real === path || (folder !== this.folder && String(name) === basename(folder))) this.dirty.add(link);
    this.timers.quiet ??= setTimeout(() => {
      this.timers.quiet = null;
      const names = [...this.dirty];
      this.dirty.clear();
      this.queue(() => this.look(names)).catch(() => {});
    }, QUIET_MS);
    this.timers.quiet.unref?.();
  }

  // A name to look at again at a given time (a new file settling, an update
  // held back); one timer for the earliest.
  later(name, at) {
    this.due.set(name, Math.min(at, this.due.get(name) ?? Infinity));
    this.armDue();
  }

  armDue() {
    clearTimeout(this.timers.due);
    this.timers.due = null;
    if (!this.due.size || this.closed) return;
    let first = Infinity;
    for (const at of this.due.values()) first = Math.min(first, at);
    this.timers.due = setTimeout(() => {
      const now = this.now();
      const names = [...this.due].filter(([, at]) => at <= now).map(([n]) => n);
      for (const n of names) this.due.delete(n);
      this.queue(() => this.look(names)).catch(() => {}).finally(() => this.armDue());
    }, Math.max(0, first - this.now()) + 5);
    this.timers.due.unref?.();
  }

  // Rescans every few seconds, trying to follow the folder again each time;
  // never more often than ten times as long as a rescan takes, so even a
  // large folder costs a small part of a core meanwhile.
  fallBack() {
    for (const w of this.watchers.values()) w.close();
    this.watchers.clear();
    if (this.timers.fallback || this.closed) return;
    const rescan = (delay) => {
      this.timers.fallback = setTimeout(async () => {
        this.follow(this.folder);
        const started = Date.now();
        await this.scan().catch(() => {});
        if (this.notified || this.closed) this.timers.fallback = null;
        else rescan(Math.max(this.fallbackMs, 10 * (Date.now() - started)));
      }, delay);
      this.timers.fallback.unref?.();
    };
    rescan(this.fallbackMs);
  }
}

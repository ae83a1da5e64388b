// The page's reader of event files, over its source (http.js or
// embedded.js): a plain file is one event; an archive or a Phoenix file is
// indexed once per state of it and read one event at a time, and a Phoenix
// file of another layout than one event a line is read whole. What it reads
// is an unpacked event (events/unpack.js), which scene/event-scene.js makes
// a scene of: past this file the page does not know how an event was laid.

import { isArchive, numbersOfPhoenixEvent } from '../../events/names.js';
import { unpack, unpackEntry } from '../../events/unpack.js';

// What the source says of a file rewritten while one of its events was read.
const CHANGED = 'changed while it was being read';

export class EventReader {
  // mtimeOf(name): the file's time in the listing, which tells one state of
  // it from the next.
  constructor(source, mtimeOf) {
    this.source = source;
    this.mtimeOf = mtimeOf;
    // file name → { mtime, index: Promise<{ tag, layout, entries, byEntry }> },
    // and for a Phoenix file read whole, events: Promise<[{ entry, phoenix }]>
    this.archives = new Map();
  }

  // A file gone from the folder: its opened index let go.
  forget(name) {
    this.archives.delete(name);
  }

  // The index of an archive or a Phoenix file, read once per state of it.
  archive(name) {
    const mtime = this.mtimeOf(name);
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

  async readOnce(form) {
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

  // One form of an event, unpacked; a file rewritten while it was read is
  // indexed again, and the event read from its new index.
  read(form) {
    return this.readOnce(form).catch((e) => {
      if (e.message !== CHANGED) throw e;
      this.forget(form.file);
      return this.readOnce(form);
    });
  }
}

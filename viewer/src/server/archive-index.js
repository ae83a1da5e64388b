// GET /api/index/NAME: where each event of an archive or a Phoenix file of
// the folder lies (events/archive-index.js), read from the file on disk once
// per state of the file and kept for the next page that asks. The answer
// carries the file's entity tag, which the page's range requests send back
// in If-Match.

import { open } from 'node:fs/promises';
import { indexArchive } from '../events/archive-index.js';
import { formatOf, isArchive } from '../events/names.js';
import { Refusal, resolveEventFile } from './safe-path.js';

const KEPT = 16;

export const entityTag = (info) => `"${info.size}-${Math.round(info.mtimeMs)}"`;

function handleReader(handle, size) {
  return {
    size,
    async read(start, end) {
      const buffer = Buffer.alloc(end - start);
      const { bytesRead } = await handle.read(buffer, 0, buffer.length, start);
      return new Uint8Array(buffer.buffer, buffer.byteOffset, bytesRead);
    },
  };
}

export class ArchiveIndexes {
  constructor(realFolder) {
    this.folder = realFolder;
    this.kept = new Map(); // name → { tag, text: Promise<string> }
  }

  // The index of the named file as JSON text: { tag, layout, entries }, or
  // { tag, error } for a file that is not what its name says.
  async json(name) {
    if (!isArchive(formatOf(name))) throw new Refusal(404, 'holds one event: read it whole');
    const { path } = await resolveEventFile(this.folder, name);
    const handle = await open(path, 'r').catch(() => {
      throw new Refusal(404, 'no such file');
    });
    try {
      // The tag of the file opened, not of the name: it may be renamed over.
      const info = await handle.stat();
      const tag = entityTag(info);
      const known = this.kept.get(name);
      if (known?.tag === tag) return await known.text;
      const text = indexArchive(name, handleReader(handle, info.size)).then(
        (index) => JSON.stringify({ tag, ...index }),
        (e) => JSON.stringify({ tag, error: e.message }),
      );
      this.keep(name, { tag, text });
      return await text;
    } finally {
      await handle.close();
    }
  }

  // Indexes the archives and Phoenix files among the files ([{ name }]) ahead
  // of the first page that asks, so their first event comes as soon as a
  // plain file's.
  warm(files) {
    for (const { name } of files) if (isArchive(formatOf(name))) this.json(name).catch(() => {});
  }

  keep(name, value) {
    this.kept.delete(name);
    this.kept.set(name, value);
    if (this.kept.size > KEPT) this.kept.delete(this.kept.keys().next().value);
  }
}

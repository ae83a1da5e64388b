// GET /api/index/NAME: where each event of an archive or a Phoenix file of
// the folder lies (events/archive-index.js), read from the file on disk once
// per state of the file and kept, as one buffer that every request for that
// state is answered from. The answer carries the file's entity tag, which the
// page's range requests send back in If-Match.

import { indexArchive } from '../events/archive-index.js';
import { formatOf, isArchive } from '../events/names.js';
import { entityTag } from './file-version.js';
import { openEventFile, Refusal } from './safe-path.js';

const KEPT = 16;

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
    this.kept = new Map(); // name → { tag, body: Promise<Buffer> }
  }

  // The index of the named file as JSON bytes: { tag, layout, entries }, or
  // { tag, error } for a file that is not what its name says.
  async json(name) {
    if (!isArchive(formatOf(name))) throw new Refusal(404, 'holds one event: read it whole');
    const { handle, info } = await openEventFile(this.folder, name);
    try {
      // The tag of the file opened, not of the name: it may be renamed over.
      const tag = entityTag(info);
      const known = this.kept.get(name);
      if (known?.tag === tag) return await known.body;
      const body = indexArchive(name, handleReader(handle, Number(info.size))).then(
        (index) => Buffer.from(JSON.stringify({ tag, ...index })),
        (e) => Buffer.from(JSON.stringify({ tag, error: e.message })),
      );
      this.keep(name, { tag, body });
      return await body;
    } finally {
      await handle.close();
    }
  }

  // Indexes the archives and Phoenix files among the files ([{ name }]) ahead
  // of the first page that asks, so their first event comes as soon as a
  // plain file's. No more of them than are kept.
  warm(files) {
    const archives = files.filter(({ name }) => isArchive(formatOf(name))).slice(0, KEPT);
    for (const { name } of archives) this.json(name).catch(() => {});
  }

  keep(name, value) {
    this.kept.delete(name);
    this.kept.set(name, value);
    if (this.kept.size > KEPT) this.kept.delete(this.kept.keys().next().value);
  }
}

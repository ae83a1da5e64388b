// Where each event of an archive or a Phoenix file lies, so that one event
// is read alone: the same index for the server (which reads the file from
// disk) and for a page that carries its files inside.
//
// reader: { size, read(start, end) → Promise<Uint8Array> } over the file.
//
// Returns { layout, entries }:
// - layout 'zip': entries [{ entry, start, end, method, compressedSize, size,
//   run?, spill?, event? }], the archive's .heprep and .heprep.gz entries;
// - layout 'lines': entries [{ entry, start, end, run?, spill?, event? }],
//   a Phoenix file of one event a line;
// - layout 'whole': a Phoenix file of another layout, read whole (entries []).

import { formatOf, numbersOfName, numbersOfPhoenixEvent } from './names.js';
import { indexPhoenixLines } from './phoenix-lines.js';
import { readZipDirectory } from './zip-directory.js';

const isEventEntry = (name) => ['heprep', 'heprep.gz'].includes(formatOf(name)) && !name.endsWith('/');

async function zipIndex(reader) {
  const entries = (await readZipDirectory(reader))
    .filter((e) => isEventEntry(e.name))
    .map((e) => ({
      entry: e.name,
      start: e.offset,
      end: e.end,
      method: e.method,
      encrypted: e.encrypted,
      compressedSize: e.compressedSize,
      size: e.size,
      ...numbersOfName(e.name),
    }));
  if (entries.length === 0) throw new Error('the archive holds no .heprep entry');
  return { layout: 'zip', entries };
}

async function phoenixIndex(reader) {
  const lines = await indexPhoenixLines(reader);
  if (!lines) return { layout: 'whole', entries: [] };
  if (lines.length === 0) throw new Error('not Phoenix event data: no event in the file');
  return {
    layout: 'lines',
    entries: lines.map(({ key, start, end, fields }) => ({
      entry: key,
      start,
      end,
      ...numbersOfPhoenixEvent(key, { 'run number': fields.run, 'spill number': fields.spill, 'event number': fields.event }),
    })),
  };
}

export async function indexArchive(name, reader) {
  switch (formatOf(name)) {
    case 'heprep.zip':
      return zipIndex(reader);
    case 'phoenix':
      return phoenixIndex(reader);
    default:
      throw new Error('holds one event, not many');
  }
}

// A reader over bytes held in memory.
export const bytesReader = (bytes) => ({
  size: bytes.length,
  read: async (start, end) => bytes.subarray(start, end),
});

// The bytes of one file, or of one event of an archive or a Phoenix file,
// → the event. A .heprep file is one event, a .heprep.gz one gzip-compressed
// event; a .heprep.zip archive and a Phoenix file are indexed
// (archive-index.js) and read one event at a time, but a Phoenix file of
// another layout than one event a line is parsed whole, one event per key.
// Throws an Error with a message for the page when the bytes are not what the
// name promises.

import { gunzipBounded, inflateBounded } from './inflate.js';
import { formatOf, OPENED_FORMATS } from './names.js';
import { parsePhoenixLine } from './phoenix-lines.js';
import { entryData } from './zip-directory.js';

const utf8 = new TextDecoder('utf-8');
const latin1 = new TextDecoder('latin1');

// XML text in the encoding its declaration names (HepRep files from Java
// producers are often ISO-8859-1); UTF-8 otherwise.
export function decodeXml(bytes) {
  const head = latin1.decode(bytes.subarray(0, 200));
  const declared = /^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']+)["']/i.exec(head);
  const encoding = declared ? declared[1].toLowerCase() : 'utf-8';
  return encoding === 'iso-8859-1' || encoding === 'latin1' || encoding === 'us-ascii' ? latin1.decode(bytes) : utf8.decode(bytes);
}

function phoenixEvents(bytes) {
  let data;
  try {
    data = JSON.parse(utf8.decode(bytes));
  } catch (e) {
    throw new Error(`not a JSON file (${e.message})`);
  }
  if (!data || typeof data !== 'object' || Array.isArray(data)) throw new Error('not Phoenix event data: the top level is not an object of events');
  const keys = Object.keys(data).filter((k) => data[k] && typeof data[k] === 'object' && !Array.isArray(data[k]));
  if (keys.length === 0) throw new Error('not Phoenix event data: no event in the file');
  return keys.map((entry) => ({ entry, phoenix: data[entry] }));
}

// Returns [{ entry: null, text }] for a HepRep file and [{ entry, phoenix }]
// for a Phoenix file read whole.
export function unpack(name, bytes) {
  switch (formatOf(name)) {
    case 'heprep':
      return [{ entry: null, text: decodeXml(bytes) }];
    case 'heprep.gz':
      return [{ entry: null, text: decodeXml(gunzipBounded(bytes)) }];
    case 'heprep.zip':
      throw new Error('is an archive: its events are read one at a time');
    case 'phoenix':
      return phoenixEvents(bytes);
    default:
      throw new Error(`not a file the display opens (${OPENED_FORMATS})`);
  }
}

// One event of an indexed archive or Phoenix file: { text } or { phoenix },
// from the bytes [start, end) of its index entry.
export function unpackEntry(layout, entry, bytes) {
  if (layout === 'lines') return { phoenix: parsePhoenixLine(bytes) };
  if (entry.encrypted) throw new Error('the entry is encrypted');
  const data = entryData(bytes, entry.entry, entry.compressedSize);
  let inflated;
  if (entry.method === 8) inflated = inflateBounded(data);
  else if (entry.method === 0) inflated = data;
  else throw new Error(`the entry is compressed with method ${entry.method}, which the display does not read (deflate or stored)`);
  return { text: decodeXml(formatOf(entry.entry) === 'heprep.gz' ? gunzipBounded(inflated) : inflated) };
}

// The bytes of one file → the events it holds. A .heprep file is one event,
// a .heprep.gz one gzip-compressed event, a .heprep.zip archive one event per
// .heprep entry, a Phoenix .json file one event per key. Throws an Error with
// a message for the page when the bytes are not what the name promises.

import { gunzipSync, unzipSync } from 'fflate';
import { formatOf, OPENED_FORMATS } from './names.js';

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

function gunzip(bytes) {
  try {
    return gunzipSync(bytes);
  } catch (e) {
    throw new Error(`not a complete gzip file (${e.message})`);
  }
}

function unzip(bytes) {
  let entries;
  try {
    entries = unzipSync(bytes, { filter: (f) => formatOf(f.name) === 'heprep' || formatOf(f.name) === 'heprep.gz' });
  } catch (e) {
    throw new Error(`not a complete zip archive (${e.message})`);
  }
  const names = Object.keys(entries).sort();
  if (names.length === 0) throw new Error('the archive holds no .heprep entry');
  return names.map((entry) => ({
    entry,
    bytes: formatOf(entry) === 'heprep.gz' ? gunzip(entries[entry]) : entries[entry],
  }));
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

// Returns [{ entry, text }] for HepRep files (entry: the archive entry name,
// or null for a plain or gzip file) and [{ entry, phoenix }] for Phoenix files.
export function unpack(name, bytes) {
  switch (formatOf(name)) {
    case 'heprep':
      return [{ entry: null, text: decodeXml(bytes) }];
    case 'heprep.gz':
      return [{ entry: null, text: decodeXml(gunzip(bytes)) }];
    case 'heprep.zip':
      return unzip(bytes).map(({ entry, bytes: b }) => ({ entry, text: decodeXml(b) }));
    case 'phoenix':
      return phoenixEvents(bytes);
    default:
      throw new Error(`not a file the display opens (${OPENED_FORMATS})`);
  }
}

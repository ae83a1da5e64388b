// A Phoenix file written one event a line, as the exporter writes it: "{",
// then one line per event ("key":{...}, each after the first starting with a
// comma), then "}". Its index says where each event's line lies, so one
// event is read and parsed without the others. A file of any other layout
// has no such index and is read whole.
//
// reader: { size, read(start, end) → Promise<Uint8Array> } over the file.

import { MAX_EVENT_BYTES, tooLargeMessage } from './inflate.js';

const CHUNK_BYTES = 4 * 1024 * 1024;
// Enough of a line's start to hold its key and the event's numbers.
const HEAD_BYTES = 4096;
const NEWLINE = 10;

const utf8 = new TextDecoder('utf-8');
const EVENT_LINE = /^\s*,?\s*("(?:[^"\\]|\\.)*")\s*:\s*\{/;
const BLANK = /^\s*$/;
const NUMBER_FIELDS = { run: /"run number"\s*:\s*(-?\d+)/, spill: /"spill number"\s*:\s*(-?\d+)/, event: /"event number"\s*:\s*(-?\d+)/ };

// What one line is: 'open', 'close', 'blank', { key, fields } or null for a
// line of another layout. head: the line's first bytes (all of a short one).
function lineKind(head, whole) {
  const text = utf8.decode(head);
  if (BLANK.test(text)) return 'blank';
  const trimmed = text.trim();
  if (whole && trimmed === '{') return 'open';
  if (whole && trimmed === '}') return 'close';
  const m = EVENT_LINE.exec(text);
  // A short line must close its event on the line itself.
  if (!m || (whole && !/\}\s*,?$/.test(trimmed))) return null;
  let key;
  try {
    key = JSON.parse(m[1]);
  } catch {
    return null;
  }
  const fields = {};
  for (const [name, pattern] of Object.entries(NUMBER_FIELDS)) {
    const n = pattern.exec(text);
    if (n) fields[name] = Number(n[1]);
  }
  return { key, fields };
}

// Returns [{ key, start, end, fields: { run?, spill?, event? } }] in file
// order (a key given twice: the later line, as JSON readers take it), or null
// when the file is not laid out one event a line.
export async function indexPhoenixLines(reader) {
  const byKey = new Map();
  const kinds = [];
  let lineStart = 0;
  let head = [];
  let headLength = 0;
  let valid = true;

  const endLine = (end) => {
    const bytes = head.length === 1 ? head[0] : concat(head, headLength);
    const kind = lineKind(bytes, end - lineStart <= HEAD_BYTES);
    if (kind === null) valid = false;
    else if (kind !== 'blank') kinds.push(typeof kind === 'string' ? kind : 'event');
    if (kind && typeof kind === 'object') {
      byKey.delete(kind.key);
      byKey.set(kind.key, { key: kind.key, start: lineStart, end, fields: kind.fields });
    }
    head = [];
    headLength = 0;
  };

  for (let at = 0; at < reader.size && valid; at += CHUNK_BYTES) {
    const chunk = await reader.read(at, Math.min(reader.size, at + CHUNK_BYTES));
    let from = 0;
    while (valid) {
      const newline = chunk.indexOf(NEWLINE, from);
      const stop = newline === -1 ? chunk.length : newline;
      if (headLength < HEAD_BYTES && stop > from) {
        const piece = chunk.subarray(from, Math.min(stop, from + HEAD_BYTES - headLength));
        head.push(piece.slice());
        headLength += piece.length;
      }
      if (newline === -1) break;
      endLine(at + newline);
      lineStart = at + newline + 1;
      from = newline + 1;
    }
  }
  if (valid && lineStart < reader.size) endLine(reader.size);
  if (!valid || kinds[0] !== 'open' || kinds.at(-1) !== 'close' || kinds.slice(1, -1).some((k) => k !== 'event')) return null;
  return [...byKey.values()];
}

function concat(pieces, length) {
  const out = new Uint8Array(length);
  let at = 0;
  for (const p of pieces) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

// The event of one line's bytes.
export function parsePhoenixLine(bytes) {
  if (bytes.length > MAX_EVENT_BYTES) throw new Error(tooLargeMessage('the event\'s line comes'));
  const text = utf8.decode(bytes).trim().replace(/^,/, '').replace(/,$/, '');
  let parsed;
  try {
    parsed = JSON.parse(`{${text}}`);
  } catch (e) {
    throw new Error(`not a JSON event line (${e.message})`);
  }
  const [value] = Object.values(parsed);
  if (!value || typeof value !== 'object' || Array.isArray(value)) throw new Error('not Phoenix event data: the event is not an object');
  return value;
}

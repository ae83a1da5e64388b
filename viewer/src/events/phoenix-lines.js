// A Phoenix file written one event a line, as the exporter writes it: "{",
// then one line per event ("key":{...}, each after the first starting with a
// comma), then "}". Its index says where each event's line lies, so one
// event is read and parsed without the others. A file of any other layout
// has no such index and is read whole.
//
// reader: { size, read(start, end) → Promise<Uint8Array> } over the file.

import { MAX_EVENT_BYTES, tooLargeMessage } from './inflate.js';

const CHUNK_BYTES = 4 * 1024 * 1024;
// Enough of a line's text to hold its key and the event's numbers.
const HEAD_BYTES = 4096;
const NEWLINE = 10;
const CLOSE_BRACE = 0x7d;
const COMMA = 0x2c;

const utf8 = new TextDecoder('utf-8');
const EVENT_LINE = /^,?[ \t\r]*("(?:[^"\\]|\\.)*")[ \t\r]*:[ \t\r]*\{/;
const NUMBER_FIELDS = { run: /"run number"\s*:\s*(-?\d+)/, spill: /"spill number"\s*:\s*(-?\d+)/, event: /"event number"\s*:\s*(-?\d+)/ };

// JSON's blanks within a line. A re-run may leave runs of them of any length
// around the lines it kept, so a line's text is found by skipping them, never
// by its first bytes alone.
const isBlank = (b) => b === 0x20 || b === 0x09 || b === 0x0d;

// What one line is: 'open', 'close', { key, fields } or null for a line of
// another layout. line: its text's first bytes (all of a short one), whether
// they are all of it, and its last two bytes that are not blanks.
function lineKind({ head, whole, last, beforeLast }) {
  const text = utf8.decode(head);
  if (whole && text === '{') return 'open';
  if (whole && text === '}') return 'close';
  const m = EVENT_LINE.exec(text);
  // An event line closes its event on the line itself.
  if (!m || !(last === CLOSE_BRACE || (last === COMMA && beforeLast === CLOSE_BRACE))) return null;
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

// The line being read: where its text starts and ends in the file (-1 while
// only blanks have come), its first bytes, its last two bytes not blanks.
const newLine = () => ({ start: -1, end: -1, head: [], headLength: 0, last: -1, beforeLast: -1 });

// Takes the bytes [from, stop) of chunk, which lies at offset `at` of the
// file, into the line.
function extend(line, chunk, at, from, stop) {
  let p = from;
  if (line.start === -1) {
    while (p < stop && isBlank(chunk[p])) p++;
    if (p === stop) return;
    line.start = at + p;
  }
  if (line.headLength < HEAD_BYTES) {
    const piece = chunk.subarray(p, Math.min(stop, p + HEAD_BYTES - line.headLength));
    line.head.push(piece.slice());
    line.headLength += piece.length;
  }
  let q = stop - 1;
  while (q >= p && isBlank(chunk[q])) q--;
  if (q < p) return;
  let r = q - 1;
  while (r >= p && isBlank(chunk[r])) r--;
  line.beforeLast = r >= p ? chunk[r] : line.last;
  line.last = chunk[q];
  line.end = at + q + 1;
}

// Returns [{ key, start, end, fields: { run?, spill?, event? } }] in file
// order (a key given twice: the later line, as JSON readers take it), or null
// when the file is not laid out one event a line. [start, end) is the
// event's text alone, the blanks around it left out.
export async function indexPhoenixLines(reader) {
  const byKey = new Map();
  const kinds = [];
  let line = newLine();
  let valid = true;

  const endLine = () => {
    if (line.start !== -1) {
      const length = line.end - line.start;
      const head = concat(line.head, line.headLength).subarray(0, length);
      const kind = lineKind({ head, whole: length <= HEAD_BYTES, last: line.last, beforeLast: line.beforeLast });
      if (kind === null) valid = false;
      else kinds.push(typeof kind === 'string' ? kind : 'event');
      if (kind && typeof kind === 'object') {
        byKey.delete(kind.key);
        byKey.set(kind.key, { key: kind.key, start: line.start, end: line.end, fields: kind.fields });
      }
    }
    line = newLine();
  };

  for (let at = 0; at < reader.size && valid; at += CHUNK_BYTES) {
    const chunk = await reader.read(at, Math.min(reader.size, at + CHUNK_BYTES));
    let from = 0;
    while (valid) {
      const newline = chunk.indexOf(NEWLINE, from);
      const stop = newline === -1 ? chunk.length : newline;
      extend(line, chunk, at, from, stop);
      if (newline === -1) break;
      endLine();
      from = newline + 1;
    }
  }
  if (valid) endLine();
  if (!valid || kinds[0] !== 'open' || kinds.at(-1) !== 'close' || kinds.slice(1, -1).some((k) => k !== 'event')) return null;
  return [...byKey.values()];
}

function concat(pieces, length) {
  if (pieces.length === 1) return pieces[0];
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

// Inflating one event with a bound on what it may grow to: a deflate stream
// can grow a thousandfold, so a small hostile file (a "zip bomb") would
// otherwise take the tab's memory for everything else. The compressed bytes
// are fed in slices, so no single step can make more than about a thousand
// times a slice before the count is checked.

import { Gunzip, Inflate } from 'fflate';

export const MAX_EVENT_BYTES = 64 * 1024 * 1024;
const SLICE_BYTES = 16 * 1024;

const mebibytes = (n) => `${Math.round(n / (1024 * 1024))} MiB`;

class TooLarge extends Error {}

export const tooLargeMessage = (what) =>
  `${what} to more than ${mebibytes(MAX_EVENT_BYTES)}, more than the display opens for one event`;

function bounded(Stream, data, what, broken) {
  const chunks = [];
  let size = 0;
  const stream = new Stream((chunk) => {
    size += chunk.length;
    if (size > MAX_EVENT_BYTES) throw new TooLarge(tooLargeMessage(what));
    chunks.push(chunk);
  });
  try {
    let at = 0;
    do {
      const next = Math.min(data.length, at + SLICE_BYTES);
      stream.push(data.subarray(at, next), next === data.length);
      at = next;
    } while (at < data.length);
  } catch (e) {
    if (e instanceof TooLarge) throw e;
    throw new Error(`${broken} (${e.message})`);
  }
  if (chunks.length === 1) return chunks[0];
  const out = new Uint8Array(size);
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

// The bytes of a raw deflate stream (a zip entry's data).
export const inflateBounded = (data) => bounded(Inflate, data, 'the entry inflates', 'not a complete deflate stream');

// The bytes of a gzip file (every member of it, as gunzip gives them).
export const gunzipBounded = (data) => bounded(Gunzip, data, 'the file decompresses', 'not a complete gzip file');

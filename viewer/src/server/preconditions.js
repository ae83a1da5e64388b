// What to answer a GET or HEAD of an event file, by its conditional headers,
// in the order RFC 9110 (13.2.2) evaluates them: If-Match, else
// If-Unmodified-Since (412 when false); If-None-Match, else
// If-Modified-Since (304 when false); then If-Range, which lets a Range
// through only for the very state the client names; then the Range itself.

import { byteRange } from './byte-ranges.js';

// The entity tags of a list header: [{ weak, opaque }], or '*'.
function tagsOf(header) {
  if (header.trim() === '*') return '*';
  return [...header.matchAll(/(W\/)?("[^"]*")/g)].map((m) => ({ weak: m[1] !== undefined, opaque: m[2] }));
}

const strongMatch = (header, tag) => {
  const tags = tagsOf(header);
  return tags === '*' || tags.some((t) => !t.weak && t.opaque === tag);
};

const weakMatch = (header, tag) => {
  const tags = tagsOf(header);
  return tags === '*' || tags.some((t) => t.opaque === tag);
};

const dateOf = (header) => {
  const time = Date.parse(header ?? '');
  return Number.isNaN(time) ? null : time;
};

// If-Range holds for the tag of this very state only. A date never does:
// Last-Modified counts whole seconds, so two states of a file can share it.
const rangeValidatorHolds = (header, tag) => header.trimStart().startsWith('"') && header.trim() === tag;

// file: { tag, modified (ms, whole seconds, as Last-Modified says), size }.
// Returns { status: 200 | 304 | 412 | 416 } or { status: 206, start, end }
// (end exclusive).
export function answerFor(method, headers, { tag, modified, size }) {
  if (headers['if-match'] !== undefined) {
    if (!strongMatch(headers['if-match'], tag)) return { status: 412 };
  } else {
    const unmodifiedSince = dateOf(headers['if-unmodified-since']);
    if (unmodifiedSince !== null && modified > unmodifiedSince) return { status: 412 };
  }
  if (headers['if-none-match'] !== undefined) {
    if (weakMatch(headers['if-none-match'], tag)) return { status: 304 };
  } else {
    const modifiedSince = dateOf(headers['if-modified-since']);
    if (modifiedSince !== null && modified <= modifiedSince) return { status: 304 };
  }
  // Ranges are defined for GET alone.
  if (method !== 'GET' || headers.range === undefined) return { status: 200 };
  if (headers['if-range'] !== undefined && !rangeValidatorHolds(headers['if-range'], tag)) return { status: 200 };
  return byteRange(headers.range, size);
}

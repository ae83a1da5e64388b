// One byte range of an event file (RFC 9110 "Range: bytes=a-b"), so the page
// reads one archive entry or one Phoenix line without the whole file. With
// If-Match the range is served only from the file state the client indexed,
// so a file rewritten in between answers 412, never bytes of another file.

// What to answer a request for a file of the given size and entity tag:
// { status: 200 } for the whole file, { status: 206, start, end } (end
// exclusive), { status: 412 } or { status: 416 }. Several ranges in one
// request, or a range we do not read, get the whole file, as the standard
// allows.
export function rangeAnswer(headers, tag, size) {
  const match = headers['if-match'];
  if (match !== undefined && !match.split(',').some((t) => ['*', tag].includes(t.trim()))) return { status: 412 };
  const range = headers.range;
  if (range === undefined) return { status: 200 };
  const m = /^bytes=(\d*)-(\d*)$/.exec(range.trim());
  if (!m || (m[1] === '' && m[2] === '')) return { status: 200 };
  let start;
  let end;
  if (m[1] === '') {
    start = Math.max(0, size - Number(m[2]));
    end = size;
  } else {
    start = Number(m[1]);
    end = m[2] === '' ? size : Math.min(size, Number(m[2]) + 1);
  }
  if (!Number.isSafeInteger(start) || start >= size || end <= start) return { status: 416 };
  return { status: 206, start, end };
}

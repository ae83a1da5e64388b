// One byte range of an event file (RFC 9110 "Range: bytes=a-b"), so the page
// reads one archive entry or one Phoenix line without the whole file.

// What to answer a Range header for a file of the given size: { status: 206,
// start, end } (end exclusive) or { status: 416 }. Several ranges in one
// request, or a range we do not read, get the whole file ({ status: 200 }),
// as the standard allows.
export function byteRange(range, size) {
  const m = /^bytes=(\d*)-(\d*)$/.exec(range.trim());
  // A last byte before the first makes the header invalid: it is ignored.
  if (!m || (m[1] === '' && m[2] === '') || (m[1] !== '' && m[2] !== '' && Number(m[2]) < Number(m[1]))) return { status: 200 };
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

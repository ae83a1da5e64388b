// A zip archive's table of contents, read from its end: the end record, then
// the central directory, so an archive of any size is listed by reading a
// few hundred bytes per entry, and one entry is found without the others.
// Zip64 archives (over 4 GiB or 65,535 entries) are read too.
//
// reader: { size, read(start, end) → Promise<Uint8Array> } over the archive.

const END = 0x06054b50;
const END64 = 0x06064b50;
const END64_LOCATOR = 0x07064b50;
const CENTRAL = 0x02014b50;
const LOCAL = 0x04034b50;
const END_BYTES = 22;
const MAX_COMMENT = 0xffff;

const utf8 = new TextDecoder('utf-8');
const latin1 = new TextDecoder('latin1');

const broken = (what) => new Error(`not a complete zip archive (${what})`);

const view = (bytes) => new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
const u64 = (v, at) => Number(v.getBigUint64(at, true));

function findEnd(tail) {
  const v = view(tail);
  for (let at = tail.length - END_BYTES; at >= 0; at--) {
    if (v.getUint32(at, true) === END && at + END_BYTES + v.getUint16(at + 20, true) === tail.length) return at;
  }
  return -1;
}

// { entries, offset, size } of the central directory.
async function directoryPlace(reader) {
  const tailStart = Math.max(0, reader.size - END_BYTES - MAX_COMMENT);
  const tail = await reader.read(tailStart, reader.size);
  const at = findEnd(tail);
  if (at === -1) throw broken('no end of central directory');
  const v = view(tail);
  let place = { entries: v.getUint16(at + 10, true), size: v.getUint32(at + 12, true), offset: v.getUint32(at + 16, true) };
  const zip64 = place.entries === 0xffff || place.size === 0xffffffff || place.offset === 0xffffffff;
  if (zip64 && at >= 20 && v.getUint32(at - 20, true) === END64_LOCATOR) {
    const recordAt = u64(v, at - 12);
    const record = view(await reader.read(recordAt, recordAt + 56));
    if (record.byteLength < 56 || record.getUint32(0, true) !== END64) throw broken('no zip64 end of central directory');
    place = { entries: u64(record, 32), size: u64(record, 40), offset: u64(record, 48) };
  }
  if (place.offset + place.size > tailStart + at) throw broken('the central directory lies beyond the end of the file');
  return place;
}

// Sizes and offset of an entry from its zip64 extra field, where the 32-bit
// fields hold 0xffffffff.
function zip64Fields(v, at, length, entry) {
  for (let p = at; p + 4 <= at + length; ) {
    const id = v.getUint16(p, true);
    const size = v.getUint16(p + 2, true);
    if (id === 0x0001) {
      let q = p + 4;
      for (const field of ['size', 'compressedSize', 'offset']) {
        if (entry[field] === 0xffffffff && q + 8 <= p + 4 + size) {
          entry[field] = u64(v, q);
          q += 8;
        }
      }
      return;
    }
    p += 4 + size;
  }
}

// Returns [{ name, method, encrypted, compressedSize, size, offset, end }] in
// the order of the entries in the file; end is where the next entry (or the
// central directory) begins, so [offset, end) holds the entry whole. A name
// given twice is the later entry's.
export async function readZipDirectory(reader) {
  const place = await directoryPlace(reader);
  const directory = await reader.read(place.offset, place.offset + place.size);
  const v = view(directory);
  const byName = new Map();
  let at = 0;
  for (let i = 0; i < place.entries; i++) {
    if (at + 46 > directory.length || v.getUint32(at, true) !== CENTRAL) throw broken(`central directory entry ${i + 1} is damaged`);
    const flags = v.getUint16(at + 8, true);
    const nameLength = v.getUint16(at + 28, true);
    const extraLength = v.getUint16(at + 30, true);
    const commentLength = v.getUint16(at + 32, true);
    const nameBytes = directory.subarray(at + 46, at + 46 + nameLength);
    const entry = {
      // Bit 11: the name is UTF-8; older tools wrote code page 437, which
      // for the ASCII names event files have reads the same as Latin-1.
      name: (flags & 0x800 ? utf8 : latin1).decode(nameBytes),
      method: v.getUint16(at + 10, true),
      encrypted: (flags & 1) !== 0,
      compressedSize: v.getUint32(at + 20, true),
      size: v.getUint32(at + 24, true),
      offset: v.getUint32(at + 42, true),
    };
    zip64Fields(v, at + 46 + nameLength, extraLength, entry);
    byName.delete(entry.name);
    byName.set(entry.name, entry);
    at += 46 + nameLength + extraLength + commentLength;
  }
  const entries = [...byName.values()];
  const starts = [...new Set([...entries.map((e) => e.offset), place.offset])].sort((a, b) => a - b);
  const next = new Map(starts.map((s, i) => [s, starts[i + 1] ?? place.offset]));
  for (const e of entries) {
    e.end = next.get(e.offset);
    if (e.offset + 30 + e.compressedSize > e.end) throw broken(`the entry ${e.name} runs past the next one`);
  }
  return entries;
}

// The stored data of the entry named name, compressedSize bytes long, out of
// the bytes [offset, end) of the archive.
export function entryData(bytes, name, compressedSize) {
  const v = view(bytes);
  if (bytes.length < 30 || v.getUint32(0, true) !== LOCAL) throw broken(`no local header for ${name}`);
  const nameLength = v.getUint16(26, true);
  const start = 30 + nameLength + v.getUint16(28, true);
  // The archive read here is the one the directory was read from: a file
  // replaced in between shows another name here.
  if (!sameBytes(bytes.subarray(30, 30 + nameLength), encoder.encode(name)) && latin1.decode(bytes.subarray(30, 30 + nameLength)) !== name) {
    throw new Error('changed while it was being read');
  }
  if (start + compressedSize > bytes.length) throw broken(`the entry ${name} is cut short`);
  return bytes.subarray(start, start + compressedSize);
}

const encoder = new TextEncoder();
const sameBytes = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

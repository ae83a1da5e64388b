// What names one state of a file: its entity tag, and the size and time the
// listing gives. The tag joins the inode (a file renamed over the name is
// another file), the size and the modification time to the nanosecond, so a
// file rewritten within the same second or millisecond gets a new one.
//
// info: a stat with bigint fields ({ bigint: true }).

const base36 = (n) => n.toString(36);

export const entityTag = (info) => `"${base36(info.ino)}-${base36(info.size)}-${base36(info.mtimeNs)}"`;

// { size, mtime (ms), tag }, as the listing and the page compare them.
export const fileVersion = (info) => ({ size: Number(info.size), mtime: Number(info.mtimeNs / 1000000n), tag: entityTag(info) });

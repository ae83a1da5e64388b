// Which file of the folder a request names, if any. Only plain names of event
// files at the folder's top level are served: a name is refused (403) when it
// could reach anything else once decoded (separators, dot segments, NUL,
// escapes left after decoding, hidden names) and when its real path, symbolic
// links followed, lies outside the folder.

import { constants } from 'node:fs';
import { open, readlink, realpath } from 'node:fs/promises';
import { join, sep } from 'node:path';
import { formatOf } from '../events/names.js';

export class Refusal extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

// The decoded file name of the request path that follows "/files/".
export function fileName(encoded) {
  let name;
  try {
    name = decodeURIComponent(encoded);
  } catch {
    throw new Refusal(403, 'bad escape in the path');
  }
  if (name === '' || /[/\\\0]/.test(name) || name.startsWith('.') || /%[0-9a-f]{2}/i.test(name)) {
    throw new Refusal(403, 'not a plain file name');
  }
  if (!formatOf(name)) throw new Refusal(404, 'not an event file');
  return name;
}

// Where an open descriptor really lies: the kernel's own record of it where
// there is one, so a link swapped in after the open cannot mislead the check.
async function openedPath(handle, path) {
  try {
    return await readlink(`/proc/self/fd/${handle.fd}`);
  } catch {
    return realpath(path);
  }
}

// The named event file inside realFolder, opened once: { handle, info
// (bigint fields) }, or a Refusal. Its bytes, its size and its tag all come
// from this one descriptor, whatever is renamed over the name meanwhile. Not
// blocking on open: a FIFO given an event file's name is refused, not waited
// on. The caller closes the handle.
export async function openEventFile(realFolder, name) {
  const path = join(realFolder, name);
  let handle;
  try {
    handle = await open(path, constants.O_RDONLY | constants.O_NONBLOCK);
  } catch {
    throw new Refusal(404, 'no such file');
  }
  try {
    if (!(await openedPath(handle, path)).startsWith(realFolder + sep)) throw new Refusal(403, 'outside the folder');
    const info = await handle.stat({ bigint: true });
    if (!info.isFile()) throw new Refusal(404, 'not a file');
    return { handle, info };
  } catch (e) {
    await handle.close();
    throw e;
  }
}

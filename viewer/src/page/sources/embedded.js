// Events carried inside the page itself (ev-view --static): a page opened
// from disk cannot fetch the files beside it.

import { gunzipSync } from 'fflate';
import { bytesReader, indexArchive } from '../../events/archive-index.js';

function base64Bytes(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export class EmbeddedSource {
  // data: { files: [{ name, size, mtime, gzip, data (base64) }] }
  constructor(data) {
    this.files = new Map(data.files.map((f) => [f.name, f]));
  }

  subscribe({ onList, onState }) {
    onState('static');
    onList([...this.files.values()].map(({ name, size, mtime }) => ({ name, size, mtime })));
  }

  async bytes(name) {
    const file = this.files.get(name);
    if (!file) throw new Error('is not in this page');
    const bytes = base64Bytes(file.data);
    return file.gzip ? gunzipSync(bytes) : bytes;
  }

  // An archive's bytes are decoded once, for its index and its entries.
  opened(name) {
    const file = this.files.get(name);
    if (!file) return Promise.reject(new Error('is not in this page'));
    file.opened ??= this.bytes(name);
    return file.opened;
  }

  async index(name) {
    return { tag: name, ...(await indexArchive(name, bytesReader(await this.opened(name)))) };
  }

  async range(name, start, end) {
    return (await this.opened(name)).subarray(start, end);
  }
}

// Events carried inside the page itself (ev-view --static): a page opened
// from disk cannot fetch the files beside it.

import { gunzipSync } from 'fflate';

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
}

// Events served by ev-view: the folder's listing arrives as server-sent
// events (the whole list first, then what appears or goes), files are
// fetched by name, and an archive or a Phoenix file is read a piece at a
// time: its index from the server, then the bytes of one event. Every
// request goes through server-requests.js, which adds the server's token.

import { accessToken, serverEvents, serverFetch } from './server-requests.js';

const RETRY_MS = 3000;

export class HttpSource {
  constructor() {
    // Out of the address bar before anything else reads the address.
    accessToken();
  }

  // onList(files) with the full listing (again after each reconnection),
  // onChange({ added, removed, updated }) after it, onState('live' |
  // 'reconnecting' | 'refused') as the connection comes and goes; refused:
  // the server wants a token this page does not have.
  subscribe({ onList, onChange, onState }) {
    const stream = serverEvents('api/files/stream');
    stream.addEventListener('list', (e) => {
      onState('live');
      onList(JSON.parse(e.data));
    });
    stream.addEventListener('change', (e) => onChange(JSON.parse(e.data)));
    stream.addEventListener('error', (e) => {
      if (e.code === 403) {
        stream.close();
        onState('refused');
        return;
      }
      onState('reconnecting');
      // An answer other than the stream ends it for good: start again.
      if (stream.readyState === stream.CLOSED) setTimeout(() => this.subscribe({ onList, onChange, onState }), RETRY_MS);
    });
  }

  async bytes(name) {
    const response = await serverFetch(`files/${encodeURIComponent(name)}`, { cache: 'no-cache' });
    if (!response.ok) throw new Error(`could not be read (HTTP ${response.status})`);
    return new Uint8Array(await response.arrayBuffer());
  }

  // { tag, layout, entries } (events/archive-index.js) of an archive or a
  // Phoenix file; throws with the server's reason for one it cannot index.
  async index(name) {
    const response = await serverFetch(`api/index/${encodeURIComponent(name)}`, { cache: 'no-cache' });
    if (!response.ok) throw new Error(`could not be read (HTTP ${response.status})`);
    const index = await response.json();
    if (index.error) throw new Error(index.error);
    return index;
  }

  // The bytes [start, end) of the file in the state its index was made from
  // (tag).
  async range(name, start, end, tag) {
    const response = await serverFetch(`files/${encodeURIComponent(name)}`, {
      cache: 'no-store',
      headers: { Range: `bytes=${start}-${end - 1}`, 'If-Match': tag },
    });
    if (response.status === 412) throw new Error('changed while it was being read');
    if (!response.ok) throw new Error(`could not be read (HTTP ${response.status})`);
    const bytes = new Uint8Array(await response.arrayBuffer());
    // A server that ignores ranges sends the whole file.
    return response.status === 206 ? bytes : bytes.subarray(start, end);
  }
}

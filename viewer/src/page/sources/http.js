// Events served by ev-view: the folder's listing arrives as server-sent
// events (the whole list first, then what appears or goes), files are
// fetched by name.

export class HttpSource {
  constructor(base = '') {
    this.base = base;
    this.live = true;
  }

  // onList(files) with the full listing, onChange({ added, removed }) after
  // it, onState('live' | 'reconnecting') as the connection comes and goes.
  subscribe({ onList, onChange, onState }) {
    const stream = new EventSource(`${this.base}api/files/stream`);
    stream.addEventListener('list', (e) => {
      onState('live');
      onList(JSON.parse(e.data));
    });
    stream.addEventListener('change', (e) => onChange(JSON.parse(e.data)));
    stream.addEventListener('error', () => onState('reconnecting'));
    this.stream = stream;
  }

  async bytes(name) {
    const response = await fetch(`${this.base}files/${encodeURIComponent(name)}`, { cache: 'no-cache' });
    if (!response.ok) throw new Error(`could not be read (HTTP ${response.status})`);
    return new Uint8Array(await response.arrayBuffer());
  }
}

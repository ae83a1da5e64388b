// Events served by ev-view: the folder's listing arrives as server-sent
// events (the whole list first, then what appears or goes), files are
// fetched by name.

export class HttpSource {
  // onList(files) with the full listing (again after each reconnection),
  // onChange({ added, removed, updated }) after it, onState('live' |
  // 'reconnecting') as the connection comes and goes.
  subscribe({ onList, onChange, onState }) {
    const stream = new EventSource('api/files/stream');
    stream.addEventListener('list', (e) => {
      onState('live');
      onList(JSON.parse(e.data));
    });
    stream.addEventListener('change', (e) => onChange(JSON.parse(e.data)));
    stream.addEventListener('error', () => onState('reconnecting'));
  }

  async bytes(name) {
    const response = await fetch(`files/${encodeURIComponent(name)}`, { cache: 'no-cache' });
    if (!response.ok) throw new Error(`could not be read (HTTP ${response.status})`);
    return new Uint8Array(await response.arrayBuffer());
  }
}

// Sends bytes to one client no faster than it takes them. Large bodies go out
// in slices, views of the one buffer every client shares (never copies), and
// a slice is handed to the socket only once the one before has gone, so each
// slice taken counts as activity for the server's stall timeout and a client
// that does not read holds no memory of its own. What is queued for it beyond
// the shared bodies (a live stream's changes) is bounded: a client that falls
// further behind is dropped.

const SLICE_BYTES = 64 * 1024;

export class PacedWriter {
  constructor(res, { backlogBytes = Infinity } = {}) {
    this.res = res;
    this.backlogBytes = backlogBytes;
    this.queue = []; // [{ slice, counted }]
    this.backlog = 0; // bytes queued that count against backlogBytes
    this.ending = false;
    res.on('drain', () => this.flush());
  }

  // shared: a body held for every client (a listing, an index), which costs
  // this client nothing while it waits.
  push(bytes, { shared = false } = {}) {
    if (this.res.destroyed) return;
    for (let at = 0; at < bytes.length; at += SLICE_BYTES) this.queue.push({ slice: bytes.subarray(at, at + SLICE_BYTES), counted: !shared });
    if (!shared) this.backlog += bytes.length;
    if (this.backlog > this.backlogBytes) {
      this.res.destroy();
      return;
    }
    this.flush();
  }

  end() {
    this.ending = true;
    this.flush();
  }

  flush() {
    while (this.queue.length && !this.res.destroyed) {
      const { slice, counted } = this.queue.shift();
      if (counted) this.backlog -= slice.length;
      if (!this.res.write(slice)) return;
    }
    if (this.ending && !this.queue.length && !this.res.destroyed) this.res.end();
  }
}

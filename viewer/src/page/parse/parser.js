// The page's side of the parse worker: parse(text) resolves to { types,
// drawables, ranges }. The worker runs the page's own script (viewer.js), which
// serves parses when it finds itself in a worker; a page that cannot start
// one (a saved page, whose script is inline) parses on its own thread.

import { readScene } from './parse-worker.js';

export class Parser {
  // scriptUrl: the address of the page's script, or '' for none.
  constructor(scriptUrl) {
    this.waiting = new Map(); // id → { resolve, reject }
    this.next = 0;
    this.worker = null;
    if (!scriptUrl || typeof Worker === 'undefined') return;
    try {
      this.worker = new Worker(scriptUrl);
    } catch {
      return;
    }
    // The answer comes as its types, then its drawables in parts.
    this.worker.addEventListener('message', ({ data }) => {
      const waiting = this.waiting.get(data.id);
      if (!waiting) return;
      if (data.error !== undefined) {
        this.waiting.delete(data.id);
        return waiting.reject(Object.assign(new Error(data.error), { name: data.name }));
      }
      if (data.types) Object.assign(waiting, { scene: { types: data.types, ranges: data.ranges, drawables: [] }, parts: data.parts });
      else {
        for (const d of data.drawables) waiting.scene.drawables.push(d);
        waiting.parts--;
      }
      if (waiting.parts === 0) {
        this.waiting.delete(data.id);
        waiting.resolve(waiting.scene);
      }
    });
    // A worker that cannot run: what it was given is parsed here, and so is
    // everything after.
    this.worker.addEventListener('error', (e) => {
      e.preventDefault();
      this.worker = null;
      const pending = [...this.waiting.values()];
      this.waiting.clear();
      for (const { text, resolve, reject } of pending) this.here(text).then(resolve, reject);
    });
  }

  here(text) {
    return new Promise((resolve) => resolve(readScene(text)));
  }

  parse(text) {
    if (!this.worker) return this.here(text);
    const id = this.next++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { text, resolve, reject });
      this.worker.postMessage({ id, text });
    });
  }
}

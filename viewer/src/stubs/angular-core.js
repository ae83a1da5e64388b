// Phoenix's three.js manager imports only EventEmitter from @angular/core;
// this stands in for it so the display runs without Angular.
export class EventEmitter {
  constructor() {
    this.listeners = [];
  }

  emit(value) {
    for (const listener of [...this.listeners]) listener(value);
  }

  subscribe(listener) {
    const fn = typeof listener === 'function' ? listener : (v) => listener?.next?.(v);
    this.listeners.push(fn);
    return { unsubscribe: () => (this.listeners = this.listeners.filter((l) => l !== fn)) };
  }
}

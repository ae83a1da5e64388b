// The type tree with a visibility box per type. A parent's box ticks and
// unticks everything under it, and shows a mixed state while only some of
// it is shown. A double-click on a type's name zooms to its objects. What the
// user hides stays hidden in the next event, by the type's path.

const ALL = 'all';
const NONE = 'none';
const SOME = 'some';

const combine = (states) => (states.every((s) => s === ALL) ? ALL : states.every((s) => s === NONE) ? NONE : SOME);

export class TypeTree {
  // onVisibility([{ id, own, any }]): per type, whether its own objects are
  // shown and whether anything under it is; onZoom(id).
  constructor(element, { onVisibility, onZoom }) {
    this.element = element;
    this.onVisibility = onVisibility;
    this.onZoom = onZoom;
    this.hidden = new Set();
    this.types = [];
    this.boxes = [];
  }

  // types: [{ id, name, path, parent, children, drawables }].
  show(types) {
    const list = (ids) => {
      const ul = document.createElement('ul');
      for (const id of ids) ul.append(this.item(types[id], list));
      return ul;
    };
    this.types = types;
    this.boxes = [];
    const roots = types.filter((t) => t.parent === -1).map((t) => t.id);
    this.element.replaceChildren(roots.length ? list(roots) : document.createTextNode('No types.'));
    this.refresh();
  }

  item(type, list) {
    const li = document.createElement('li');
    const row = document.createElement('div');
    row.className = 'type';
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.dataset.path = type.path;
    box.setAttribute('aria-label', type.name);
    box.addEventListener('change', () => this.toggle(type, box.checked));
    this.boxes[type.id] = box;
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = type.name;
    name.title = 'Double-click to zoom to this type';
    name.addEventListener('dblclick', () => this.onZoom(type.id));
    const count = document.createElement('span');
    count.className = 'count';
    count.textContent = type.drawables ? ` ${type.drawables}` : '';
    row.append(box, name, count);
    li.append(row);
    if (type.children.length) li.append(list(type.children));
    return li;
  }

  // A type and everything under it, shown or hidden.
  toggle(type, visible) {
    const visit = (t) => {
      if (visible) this.hidden.delete(t.path);
      else this.hidden.add(t.path);
      t.children.forEach((c) => visit(this.types[c]));
    };
    visit(type);
    this.refresh();
  }

  // The boxes' states from what is hidden, and the visibility they mean.
  refresh() {
    const states = [];
    const ownCount = (t) => t.drawables - t.children.reduce((n, c) => n + this.types[c].drawables, 0);
    const stateOf = (t) => {
      const children = t.children.map((c) => stateOf(this.types[c]));
      const own = this.hidden.has(t.path) ? NONE : ALL;
      // A type that draws nothing itself is as shown as what it holds.
      const state = children.length && ownCount(t) === 0 ? combine(children) : combine([own, ...children]);
      if (children.length && ownCount(t) === 0) {
        if (state === NONE) this.hidden.add(t.path);
        else this.hidden.delete(t.path);
      }
      states[t.id] = { id: t.id, own: !this.hidden.has(t.path), any: state !== NONE };
      const box = this.boxes[t.id];
      if (box) {
        box.checked = state === ALL;
        box.indeterminate = state === SOME;
      }
      return state;
    };
    for (const t of this.types) if (t.parent === -1) stateOf(t);
    this.onVisibility(states);
  }
}

// The type tree with a visibility box per type. What the user hides stays
// hidden in the next event, by the type's path.

export class TypeTree {
  constructor(element, onToggle) {
    this.element = element;
    this.onToggle = onToggle;
    this.hidden = new Set();
  }

  // types: [{ id, name, path, parent, children, drawables }].
  show(types) {
    const list = (ids) => {
      const ul = document.createElement('ul');
      for (const id of ids) ul.append(this.item(types, types[id], list));
      return ul;
    };
    this.types = types;
    const roots = types.filter((t) => t.parent === -1).map((t) => t.id);
    this.element.replaceChildren(roots.length ? list(roots) : document.createTextNode('No types.'));
    for (const t of types) if (this.hidden.has(t.path)) this.onToggle(t.id, false);
  }

  item(types, type, list) {
    const li = document.createElement('li');
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = !this.hidden.has(type.path);
    box.dataset.path = type.path;
    box.addEventListener('change', () => {
      if (box.checked) this.hidden.delete(type.path);
      else this.hidden.add(type.path);
      this.onToggle(type.id, box.checked);
    });
    const count = document.createElement('span');
    count.className = 'count';
    count.textContent = type.drawables ? ` ${type.drawables}` : '';
    label.append(box, document.createTextNode(type.name), count);
    li.append(label);
    if (type.children.length) li.append(list(type.children));
    return li;
  }
}

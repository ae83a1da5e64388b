// What the clicked object is: its type, the point clicked, and every HepRep
// attribute in force there, with the unit and the description from its
// definition.

const format = (v) => (Number.isFinite(v) ? String(Math.round(v * 1000) / 1000) : String(v));

export class AttributePanel {
  constructor(element) {
    this.element = element;
    this.clear();
  }

  clear() {
    const hint = document.createElement('p');
    hint.className = 'hint';
    hint.textContent = 'Click an object to see its attributes.';
    this.element.replaceChildren(hint);
  }

  // title: the type path; point: { x, y, z } or null;
  // rows: [{ name, value, unit, desc, from }].
  show({ title, point, rows }) {
    const heading = document.createElement('h3');
    heading.textContent = title;
    const parts = [heading];
    if (point) {
      const where = document.createElement('p');
      where.className = 'position';
      where.textContent = `x ${format(point.x)}, y ${format(point.y)}, z ${format(point.z)} mm`;
      parts.push(where);
    }
    const table = document.createElement('table');
    const head = table.createTHead().insertRow();
    for (const h of ['Attribute', 'Value', 'Unit']) head.append(Object.assign(document.createElement('th'), { textContent: h }));
    const body = table.createTBody();
    for (const r of rows) {
      const tr = body.insertRow();
      const name = tr.insertCell();
      name.textContent = r.name;
      if (r.desc) {
        const desc = document.createElement('div');
        desc.className = 'desc';
        desc.textContent = r.desc;
        name.append(desc);
      }
      tr.insertCell().textContent = r.value;
      tr.insertCell().textContent = r.unit ?? '';
      tr.title = r.from ? `set on the ${r.from}` : '';
    }
    if (!rows.length) body.insertRow().insertCell().textContent = 'No attributes.';
    parts.push(table);
    this.element.replaceChildren(...parts);
  }
}

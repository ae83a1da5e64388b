// The event at a glance: per region, per type, how many objects it holds
// and, where they carry one, the momentum at the first of them (the first
// track point), in the file's unit. A click on a row selects its object in
// every panel; hovering a row highlights it.

const fixed = (v) => (Math.abs(v) >= 100 ? v.toFixed(1) : v.toFixed(2));

function cell(tag, text, className) {
  const element = document.createElement(tag);
  element.textContent = text;
  if (className) element.className = className;
  return element;
}

export class EventSummary {
  // on: { select(drawable), preview(drawable | null) }
  constructor(element, on) {
    this.element = element;
    this.on = on;
    this.rows = []; // [{ element, drawables: Set }]
  }

  // regions: scene/event-summary.js's eventSummary.
  show(regions) {
    this.rows = [];
    if (!regions.length) {
      this.element.replaceChildren(cell('p', 'Nothing of the event is drawn.', 'hint'));
      return;
    }
    const units = new Set(regions.flatMap((r) => r.rows.filter((row) => row.momentum).map((row) => row.momentum.unit)));
    const unit = units.size === 1 ? [...units][0] : '';
    const table = document.createElement('table');
    table.id = 'summary-table';
    const head = document.createElement('tr');
    for (const [text, title] of [
      ['Type', ''],
      ['N', 'objects of the type in this region'],
      ['pT', 'transverse momentum at the first track point'],
      ['pz', 'momentum along the beam at the first track point'],
      ['|p|', 'momentum at the first track point'],
    ]) head.append(Object.assign(cell('th', text), { title }));
    table.append(head);
    for (const region of regions) {
      const heading = document.createElement('tr');
      heading.className = 'region';
      heading.append(Object.assign(cell('th', region.region), { colSpan: 5 }));
      table.append(heading);
      for (const row of region.rows) table.append(this.row(row));
    }
    const parts = [table];
    if (units.size) {
      const said = unit ? `in ${unit}, as the file labels them` : units.size > 1 ? `in the units the file gives: ${[...units].join(', ')}` : 'the file gives no unit for them';
      parts.push(cell('p', `Momenta at the first track point of each tracker, ${said}.`, 'hint'));
    }
    this.element.replaceChildren(...parts);
  }

  row(row) {
    const tr = document.createElement('tr');
    tr.className = 'object';
    const m = row.momentum;
    tr.append(cell('td', row.type, 'type'), cell('td', String(row.count), 'number'));
    for (const v of m ? [m.pt, m.pz, m.p] : []) tr.append(cell('td', fixed(v), 'number'));
    if (!m) tr.append(Object.assign(cell('td', ''), { colSpan: 3 }));
    // The row stands for its first object, or the one its momentum is from.
    const target = row.of ?? row.first;
    tr.title = m ? `${row.type}: momentum at its first object with one` : `${row.type}: the first of ${row.count}`;
    tr.addEventListener('click', () => this.on.select(target));
    tr.addEventListener('mouseenter', () => this.on.preview(target));
    tr.addEventListener('mouseleave', () => this.on.preview(null));
    this.rows.push({ element: tr, drawable: target });
    return tr;
  }

  // The row of the selected object, if it has one, marked.
  mark(drawable) {
    for (const r of this.rows) r.element.classList.toggle('selected', r.drawable === drawable);
  }
}

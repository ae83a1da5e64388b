// The event list, drawn as a window onto the catalog: only the rows in view
// exist in the page, so a folder of ten thousand events scrolls as lightly
// as one of ten.

import { rowLabel } from '../../events/catalog.js';

const ROW_PIXELS = 24;
const SPARE_ROWS = 4;

function cell(className, text) {
  const span = document.createElement('span');
  span.className = className;
  span.textContent = text;
  return span;
}

export class EventList {
  constructor(element, onSelect) {
    this.element = element;
    this.onSelect = onSelect;
    this.catalog = null;
    this.current = -1;
    this.broken = new Map(); // id → message
    this.spacer = document.createElement('div');
    this.spacer.className = 'spacer';
    this.window = document.createElement('div');
    this.window.className = 'rows';
    this.window.setAttribute('role', 'listbox');
    element.append(this.spacer, this.window);
    element.addEventListener('scroll', () => this.render(), { passive: true });
    this.window.addEventListener('click', (e) => {
      const row = e.target.closest('.row');
      if (row) this.onSelect(Number(row.dataset.index));
    });
    new ResizeObserver(() => this.render()).observe(element);
  }

  setCatalog(catalog) {
    this.catalog = catalog;
    this.render();
  }

  setCurrent(index) {
    this.current = index;
    const top = index * ROW_PIXELS;
    const view = this.element;
    if (top < view.scrollTop) view.scrollTop = top;
    else if (top + ROW_PIXELS > view.scrollTop + view.clientHeight) view.scrollTop = top + ROW_PIXELS - view.clientHeight;
    this.render();
  }

  markBroken(id, message) {
    this.broken.set(id, message);
    this.render();
  }

  render() {
    const rows = this.catalog?.rows ?? [];
    this.spacer.style.height = `${rows.length * ROW_PIXELS}px`;
    const first = Math.max(0, Math.floor(this.element.scrollTop / ROW_PIXELS) - SPARE_ROWS);
    const last = Math.min(rows.length, first + Math.ceil(this.element.clientHeight / ROW_PIXELS) + 2 * SPARE_ROWS);
    this.window.style.transform = `translateY(${first * ROW_PIXELS}px)`;
    const children = [];
    for (let i = first; i < last; i++) children.push(this.rowElement(rows[i], i));
    this.window.replaceChildren(...children);
  }

  rowElement(row, index) {
    const div = document.createElement('div');
    div.className = 'row';
    div.dataset.index = index;
    div.setAttribute('role', 'option');
    if (index === this.current) {
      div.classList.add('current');
      div.setAttribute('aria-selected', 'true');
    }
    const numbered = row.run !== undefined;
    div.append(
      cell('run', numbered ? row.run : ''),
      cell('spill', row.spill ?? ''),
      cell('event', row.event ?? ''),
      cell('name', rowLabel(row)),
    );
    div.title = row.id;
    if (row.pending) div.classList.add('pending');
    const problem = this.broken.get(row.id);
    if (problem) {
      div.classList.add('broken');
      div.title = `${row.id}: ${problem}`;
    }
    return div;
  }
}

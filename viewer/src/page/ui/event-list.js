// The event list, drawn as a window onto the catalog: only the rows in view
// exist in the page, so a folder of ten thousand events scrolls as lightly
// as one of ten. A row names the forms that hold its event (a click on one
// shows the event in that form), and rows arriving above the view do not
// move what the user looks at.
//
// The forms take a second line of their own: beside the name, four of them
// leave the name no room in a column the display can spare. Every row is of
// one height, so a list with any row of several forms has every row tall.

import { rowLabel } from '../../events/catalog.js';

const ROW_PIXELS = 24;
const ROW_WITH_FORMS_PIXELS = 40;
const SPARE_ROWS = 4;

// How a form is named in its row.
const FORM_NAMES = { heprep: 'heprep', 'heprep.gz': 'gz', 'heprep.zip': 'zip', phoenix: 'phoenix' };

function cell(className, text) {
  const span = document.createElement('span');
  span.className = className;
  span.textContent = text;
  return span;
}

export class EventList {
  // onSelect(index, formId | null)
  constructor(element, onSelect) {
    this.element = element;
    this.onSelect = onSelect;
    // The rows as last given: the catalog changes in place, before the list
    // is told, and where the view's top row went is found from these.
    this.rows = [];
    this.current = -1;
    this.currentForm = null;
    this.broken = new Map(); // form id → message
    this.rowPixels = ROW_PIXELS;
    this.spacer = document.createElement('div');
    this.spacer.className = 'spacer';
    this.window = document.createElement('div');
    this.window.className = 'rows';
    this.window.setAttribute('role', 'listbox');
    element.append(this.spacer, this.window);
    element.addEventListener('scroll', () => this.render(), { passive: true });
    this.window.addEventListener('click', (e) => {
      const row = e.target.closest('.row');
      if (row) this.onSelect(Number(row.dataset.index), e.target.closest('.form')?.dataset.form ?? null);
    });
    new ResizeObserver(() => this.render()).observe(element);
  }

  // The catalog, after a change: the row at the top of the view stays there.
  setCatalog(catalog) {
    const top = this.topRow();
    this.rows = [...catalog.rows];
    this.sizeColumns(catalog.rows);
    this.sizeRows(catalog.rows);
    if (top) {
      const index = catalog.rows.indexOf(top.row);
      if (index !== -1) this.element.scrollTop = (index + top.fraction) * this.rowPixels;
    }
    this.render();
  }

  // Each number column as wide as its longest number (its heading at least),
  // so no run, spill or event runs into the next, whatever its digits.
  sizeColumns(rows) {
    const widest = { run: 3, spill: 5, event: 5 }; // the headings' lengths
    for (const row of rows) {
      for (const name of ['run', 'spill', 'event']) {
        const length = row[name] === undefined ? 0 : String(row[name]).length;
        if (length > widest[name]) widest[name] = length;
      }
    }
    const columns = this.element.parentElement;
    for (const [name, length] of Object.entries(widest)) columns.style.setProperty(`--${name}-width`, `${length}ch`);
  }

  // Rows tall enough for a line of forms when any row has several, and the
  // list as tall as its rows (before it scrolls to where its top row went).
  sizeRows(rows) {
    const withForms = rows.some((row) => row.forms.length > 1);
    this.rowPixels = withForms ? ROW_WITH_FORMS_PIXELS : ROW_PIXELS;
    this.element.classList.toggle('with-forms', withForms);
    this.element.style.setProperty('--row-height', `${this.rowPixels}px`);
    this.spacer.style.height = `${rows.length * this.rowPixels}px`;
  }

  // The row at the top of the view and how much of it is scrolled past (a
  // fraction, as the rows' height may change).
  topRow() {
    const rows = this.rows;
    if (!rows.length || this.element.scrollTop === 0) return null;
    const at = this.element.scrollTop / this.rowPixels;
    const index = Math.floor(at);
    return rows[index] ? { row: rows[index], fraction: at - index } : null;
  }

  // Whether any of the current row is in view: the user has not scrolled
  // away from it.
  showsCurrent() {
    if (this.current < 0) return false;
    const top = this.current * this.rowPixels;
    const view = this.element;
    return top < view.scrollTop + view.clientHeight && top + this.rowPixels > view.scrollTop;
  }

  // The row at index marked current, and scrolled into view when `reveal`
  // (a change of the folder leaves where the user scrolled to alone).
  setCurrent(index, formId = this.currentForm, reveal = true) {
    this.current = index;
    this.currentForm = formId;
    const height = this.rowPixels;
    const top = index * height;
    const view = this.element;
    if (index >= 0 && reveal) {
      if (top < view.scrollTop) view.scrollTop = top;
      else if (top + height > view.scrollTop + view.clientHeight) view.scrollTop = top + height - view.clientHeight;
    }
    this.render();
  }

  markBroken(id, message) {
    this.broken.set(id, message);
    this.render();
  }

  isBroken(id) {
    return this.broken.has(id);
  }

  // A file read anew: what was wrong with it, or with its events, may be no longer.
  forgetBroken(name) {
    for (const id of this.broken.keys()) if (id === name || id.startsWith(`${name}#`)) this.broken.delete(id);
  }

  render() {
    const rows = this.rows;
    const height = this.rowPixels;
    const first = Math.max(0, Math.floor(this.element.scrollTop / height) - SPARE_ROWS);
    const last = Math.min(rows.length, first + Math.ceil(this.element.clientHeight / height) + 2 * SPARE_ROWS);
    this.window.style.transform = `translateY(${first * height}px)`;
    const children = [];
    for (let i = first; i < last; i++) children.push(this.rowElement(rows[i], i));
    this.window.replaceChildren(...children);
  }

  // The line of a row's forms, for a row of several.
  formsElement(row, isCurrent) {
    const span = document.createElement('span');
    span.className = 'forms';
    for (const form of row.forms) {
      const tag = cell('form', FORM_NAMES[form.format]);
      tag.dataset.form = form.id;
      tag.title = `show it from ${rowLabel(form)}`;
      if (isCurrent && form.id === this.currentForm) tag.classList.add('shown');
      span.append(tag);
    }
    return span;
  }

  rowElement(row, index) {
    const div = document.createElement('div');
    div.className = 'row';
    div.dataset.index = index;
    div.setAttribute('role', 'option');
    const isCurrent = index === this.current;
    if (isCurrent) {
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
    if (row.forms.length > 1) div.append(this.formsElement(row, isCurrent));
    div.title = row.forms.map(rowLabel).join('\n');
    if (row.pending) div.classList.add('pending');
    const problems = row.forms.map((f) => this.broken.get(f.id)).filter(Boolean);
    if (problems.length) {
      div.classList.add('broken');
      div.title = row.forms.map((f) => (this.broken.has(f.id) ? `${rowLabel(f)}: ${this.broken.get(f.id)}` : rowLabel(f))).join('\n');
    }
    return div;
  }
}

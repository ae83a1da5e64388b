// Cuts: for a numeric attribute of a type, only the objects whose value lies
// within a range are shown. The panel offers the attributes of the event
// shown, each with the range its values span; the cuts made stay for the
// next events.

const format = (v) => String(Math.round(v * 1e6) / 1e6);

function option(value, text) {
  return Object.assign(document.createElement('option'), { value, textContent: text });
}

export class CutPanel {
  // onChange(cuts): the cuts the user set, [{ path, names, type, name, min, max }].
  constructor(element, onChange) {
    this.element = element;
    this.onChange = onChange;
    this.cuts = [];
    this.choices = [];
    this.typeSelect = Object.assign(document.createElement('select'), { id: 'cut-type' });
    this.typeSelect.setAttribute('aria-label', 'Type to cut on');
    this.nameSelect = Object.assign(document.createElement('select'), { id: 'cut-attribute' });
    this.nameSelect.setAttribute('aria-label', 'Attribute to cut on');
    this.min = Object.assign(document.createElement('input'), { id: 'cut-min', type: 'text', inputMode: 'decimal', placeholder: 'from' });
    this.max = Object.assign(document.createElement('input'), { id: 'cut-max', type: 'text', inputMode: 'decimal', placeholder: 'to' });
    this.min.setAttribute('aria-label', 'Lowest value shown');
    this.max.setAttribute('aria-label', 'Highest value shown');
    this.apply = Object.assign(document.createElement('button'), { id: 'cut-apply', type: 'submit', textContent: 'Show only this range' });
    this.problem = Object.assign(document.createElement('div'), { className: 'problem' });
    this.list = Object.assign(document.createElement('ul'), { id: 'cut-list' });
    this.status = Object.assign(document.createElement('div'), { id: 'cut-status', className: 'hint' });
    const form = document.createElement('form');
    form.id = 'cut-form';
    const range = Object.assign(document.createElement('div'), { className: 'range' });
    range.append(this.min, document.createTextNode('–'), this.max);
    form.append(this.typeSelect, this.nameSelect, range, this.apply, this.problem);
    element.replaceChildren(form, this.list, this.status);
    this.typeSelect.addEventListener('change', () => this.fillNames());
    this.nameSelect.addEventListener('change', () => this.fillRange());
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      this.add();
    });
  }

  // cuts: in force; choices: [{ path (the type's key), names (its path), type,
  // attributes: [{ name, min, max, unit }] }];
  // kept: { shown, of } objects, or null.
  show(cuts, choices, kept) {
    this.cuts = cuts;
    this.choices = choices;
    const wanted = this.typeSelect.value;
    this.typeSelect.replaceChildren(...choices.map((c) => option(c.path, c.names.join(' › '))));
    if (choices.some((c) => c.path === wanted)) this.typeSelect.value = wanted;
    const none = choices.length === 0;
    for (const control of [this.typeSelect, this.nameSelect, this.min, this.max, this.apply]) control.disabled = none;
    this.fillNames();
    this.list.replaceChildren(...cuts.map((c, i) => this.cutItem(c, i)));
    this.status.textContent = kept && cuts.length ? `${kept.shown} of ${kept.of} objects pass the cuts` : none ? 'Nothing to cut on in this event.' : '';
  }

  chosenType() {
    return this.choices.find((c) => c.path === this.typeSelect.value);
  }

  fillNames() {
    const wanted = this.nameSelect.value;
    const attributes = this.chosenType()?.attributes ?? [];
    this.nameSelect.replaceChildren(...attributes.map((a) => option(a.name, a.unit ? `${a.name} (${a.unit})` : a.name)));
    if (attributes.some((a) => a.name === wanted)) this.nameSelect.value = wanted;
    this.fillRange();
  }

  fillRange() {
    const attribute = this.chosenType()?.attributes.find((a) => a.name === this.nameSelect.value);
    this.min.value = attribute ? format(attribute.min) : '';
    this.max.value = attribute ? format(attribute.max) : '';
    this.problem.textContent = '';
  }

  add() {
    const type = this.chosenType();
    const name = this.nameSelect.value;
    if (!type || !name) return;
    const min = this.min.value.trim() === '' ? -Infinity : Number(this.min.value);
    const max = this.max.value.trim() === '' ? Infinity : Number(this.max.value);
    if (Number.isNaN(min) || Number.isNaN(max) || min > max) {
      this.problem.textContent = 'Give a range of numbers, the lower first.';
      return;
    }
    this.problem.textContent = '';
    // One cut per attribute of a type: a new range replaces the old.
    const others = this.cuts.filter((c) => !(c.path === type.path && c.name === name));
    this.onChange([...others, { path: type.path, names: type.names, type: type.type, name, min, max }]);
  }

  cutItem(cut, index) {
    const li = document.createElement('li');
    const bound = (v) => (Number.isFinite(v) ? format(v) : '');
    li.append(document.createTextNode(`${bound(cut.min)} ≤ ${cut.type} ${cut.name} ≤ ${bound(cut.max)}`));
    const remove = Object.assign(document.createElement('button'), { type: 'button', textContent: '×', title: 'Remove this cut' });
    remove.setAttribute('aria-label', `Remove the cut on ${cut.type} ${cut.name}`);
    remove.addEventListener('click', () => this.onChange(this.cuts.filter((_, i) => i !== index)));
    li.append(remove);
    return li;
  }
}

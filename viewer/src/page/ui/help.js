// The keys, shown by "?": one table, read from the same list the page's key
// handler acts on.

export class Help {
  // keys: [{ keys: ['→', 'n'], what: 'Next event' }].
  constructor(element, keys) {
    this.element = element;
    const title = Object.assign(document.createElement('h2'), { textContent: 'Keys' });
    const table = document.createElement('table');
    for (const { keys: names, what } of keys) {
      const row = table.insertRow();
      const cell = row.insertCell();
      names.forEach((k, i) => {
        if (i) cell.append(' ');
        cell.append(Object.assign(document.createElement('kbd'), { textContent: k }));
      });
      row.insertCell().textContent = what;
    }
    const mouse = Object.assign(document.createElement('p'), {
      className: 'hint',
      textContent:
        'Mouse: drag to turn (to pan in Side and Beam), right-drag to pan, wheel to zoom toward the cursor; click an object for its attributes, double-click it (or a type\'s name) to zoom to it.',
    });
    const close = Object.assign(document.createElement('button'), { id: 'help-close', type: 'button', textContent: 'Close' });
    close.addEventListener('click', () => this.toggle(false));
    const box = Object.assign(document.createElement('div'), { className: 'box' });
    box.append(title, table, mouse, close);
    element.replaceChildren(box);
    element.addEventListener('click', (e) => {
      if (e.target === element) this.toggle(false);
    });
  }

  get open() {
    return !this.element.hidden;
  }

  toggle(open = !this.open) {
    this.element.hidden = !open;
  }
}

// HepRep attribute inheritance. A value set on a type or an instance holds
// for everything beneath it unless something nearer sets its own, so every
// drawn object carries a scope: the chain of HepRep elements from itself up to
// the document. Names are compared without regard to case, as HepRep does.

// One link of the chain: a HepRep element, what to call it in the panel, and
// the enclosing scope (null at the top).
export function scope(node, label, up = null) {
  return { node, label, up };
}

const same = (a, b) => a.length === b.length && a.toLowerCase() === b.toLowerCase();

// The nearest value of the named attribute, as text, or undefined.
export function lookup(chain, name) {
  for (let s = chain; s; s = s.up) {
    const values = s.node.attValues;
    for (let i = values.length - 1; i >= 0; i--) if (same(values[i].name, name)) return values[i].value;
  }
  return undefined;
}

function definition(chain, name) {
  for (let s = chain; s; s = s.up) {
    const def = s.node.attDefs.find((d) => same(d.name, name));
    if (def) return def;
  }
  return undefined;
}

// Every attribute in force at the scope, nearest first, each once (a nearer
// value hides a farther one of the same name), with the definition that
// describes it (desc, type, extra: HepRep keeps the unit in extra) when there
// is one.
export function attributesAt(chain) {
  const seen = new Set();
  const out = [];
  for (let s = chain; s; s = s.up) {
    const level = [];
    const values = s.node.attValues;
    // The last of repeated names in one element wins, as in lookup.
    for (let i = values.length - 1; i >= 0; i--) {
      const key = values[i].name.toLowerCase();
      if (seen.has(key)) continue;
      seen.add(key);
      level.push(values[i]);
    }
    for (const v of level.reverse()) {
      const def = definition(chain, v.name);
      out.push({
        name: v.name,
        value: v.value,
        desc: def?.desc ?? '',
        type: def?.type ?? '',
        unit: def?.extra ?? '',
        from: s.label,
      });
    }
  }
  return out;
}

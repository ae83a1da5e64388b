// HepRep tree (from reader.js) → what the display draws: a type tree for the
// visibility toggles and a flat list of drawables, one per primitive, each
// with its drawing style resolved through attribute inheritance and its scope
// kept, so a click can show every attribute of the object (or of one of its
// points) with the definitions that describe them.

import { lookup, scope } from './attributes.js';
import { parseColor } from './colors.js';
import { kindName } from './draw-kinds.js';

const WHITE = Object.freeze({ r: 1, g: 1, b: 1, a: 1 });

function firstColor(chain, ...names) {
  for (const name of names) {
    const c = parseColor(lookup(chain, name));
    if (c) return c;
  }
  return WHITE;
}

function style(chain, count) {
  const size = Number(lookup(chain, 'MarkSize'));
  return {
    kind: kindName(lookup(chain, 'DrawAs'), count),
    lineColor: firstColor(chain, 'LineColor', 'Color', 'FillColor', 'MarkColor'),
    markColor: firstColor(chain, 'MarkColor', 'Color', 'LineColor'),
    fillColor: firstColor(chain, 'FillColor', 'Color', 'LineColor'),
    markName: (lookup(chain, 'MarkName') ?? 'Dot').trim(),
    markSize: Number.isFinite(size) && size > 0 ? size : 0,
  };
}

// A type's place in the tree as one string, for maps and the page: the names
// joined with "/", each name's own "/" (and "%") escaped, so "A/B" inside A
// and one type named "A/B" stay two types.
export const pathKey = (names) => names.map((n) => n.replace(/[%/]/g, encodeURIComponent)).join('/');

// Returns { types, drawables }.
// types: [{ id, name, names (the path: type names from the top), path (its
//   key, pathKey), parent (id or -1), children: [id], drawables: count }],
//   one entry per distinct path of type names (repeated sibling types merge);
// drawables: [{ typeId, points: [HepRep point], scope, kind, lineColor,
//   markColor, fillColor, markName, markSize }].
export function toDrawables(heprep) {
  const types = [];
  const byPath = new Map();
  const drawables = [];

  const typeEntry = (name, parent) => {
    const names = parent === -1 ? [name] : [...types[parent].names, name];
    const path = pathKey(names);
    let id = byPath.get(path);
    if (id === undefined) {
      id = types.length;
      types.push({ id, name, names, path, parent, children: [], drawables: 0 });
      byPath.set(path, id);
      if (parent !== -1) types[parent].children.push(id);
    }
    return id;
  };

  const addPrimitive = (points, typeId, chain) => {
    if (points.length === 0) return;
    drawables.push({ typeId, points, scope: chain, ...style(chain, points.length) });
    for (let t = typeId; t !== -1; t = types[t].parent) types[t].drawables++;
  };

  const addOwned = (owner, typeId, chain) => {
    owner.primitives.forEach((p) => addPrimitive(p.points, typeId, scope(p, 'primitive', chain)));
    // Points straight inside a type or an instance form one primitive of their own.
    if (owner.points.length) addPrimitive(owner.points, typeId, chain);
  };

  const visitType = (type, parent, up) => {
    const id = typeEntry(type.name, parent);
    const typeScope = scope(type, `type ${type.name}`, up);
    addOwned(type, id, typeScope);
    type.instances.forEach((instance) => {
      const instanceScope = scope(instance, `instance of ${type.name}`, typeScope);
      addOwned(instance, id, instanceScope);
      instance.types.forEach((t) => visitType(t, id, instanceScope));
    });
    type.types.forEach((t) => visitType(t, id, typeScope));
  };

  const top = scope(heprep, 'document');
  heprep.types.forEach((t) => visitType(t, -1, top));
  return { types, drawables };
}

// The scope of one point of a drawable, for the attribute panel.
export function pointScope(drawable, index) {
  return scope(drawable.points[index], 'point', drawable.scope);
}

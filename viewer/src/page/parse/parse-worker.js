// The worker's side: the text of a HepRep file → its types, drawables and
// the ranges of their values, off the page's thread, so that a large event
// does not freeze the page while it is read. What goes back is cut to what
// the page reads (each scope keeps its attributes, not the tree below it)
// and sent in parts, so no one message takes the page long to receive.

import { toDrawables } from '../../heprep/drawables.js';
import { parse } from '../../heprep/reader.js';
import { typeRanges } from '../scene/type-ranges.js';

// Drawables per message.
const PART = 20000;

// { types, drawables, ranges (per type id, scene/type-ranges.js) }.
export function readScene(text) {
  const { types, drawables } = toDrawables(parse(text));
  return { types, drawables, ranges: typeRanges(types, drawables) };
}

// The scope chain with only what the page looks up in it (attributes.js).
function slim(scope, seen) {
  if (!scope) return null;
  let out = seen.get(scope);
  if (!out) {
    out = { node: { attDefs: scope.node.attDefs, attValues: scope.node.attValues }, label: scope.label, up: slim(scope.up, seen) };
    seen.set(scope, out);
  }
  return out;
}

const slimPoint = ({ x, y, z, attDefs, attValues }) => ({ x, y, z, attDefs, attValues });

export function serveParses(scope) {
  scope.addEventListener('message', ({ data: { id, text } }) => {
    try {
      const { types, drawables, ranges } = readScene(text);
      const seen = new Map();
      scope.postMessage({ id, types, ranges, parts: Math.ceil(drawables.length / PART) });
      for (let start = 0; start < drawables.length; start += PART) {
        const part = drawables.slice(start, start + PART).map((d) => ({ ...d, scope: slim(d.scope, seen), points: d.points.map(slimPoint) }));
        scope.postMessage({ id, drawables: part });
      }
    } catch (e) {
      scope.postMessage({ id, error: e.message, name: e.name });
    }
  });
}

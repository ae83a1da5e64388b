// The physics values of drawn objects, apart from how they are drawn: what a
// hover label shows, and what a cut can select on.

import { attributesAt, lookup } from './attributes.js';

// HepRep's drawing attributes, and the ones that only say where a value sits.
const DRAWING = new Set(
  ['DrawAs', 'MarkName', 'MarkColor', 'MarkSize', 'MarkType', 'LineColor', 'LineWidth', 'LineStyle', 'FillColor', 'Fill', 'FillName', 'Color',
    'Visibility', 'Layer', 'Label', 'PickParent', 'Selectable', 'ShowParentAttributes', 'HasFrame', 'FrameColor', 'FrameWidth', 'Radius', 'Phi',
    'Theta', 'ShowLabel'].map((n) => n.toLowerCase()),
);

const isDrawingAttribute = (name) => DRAWING.has(name.toLowerCase());

// A HepRep value as a number, or null when it is not one.
export function numberOf(text) {
  if (typeof text === 'number') return Number.isFinite(text) ? text : null;
  if (typeof text !== 'string' || text.trim() === '') return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : null;
}

// The numeric physics values in force at a scope, nearest first:
// [{ name, value (number), unit }].
export function numericValues(chain) {
  return attributesAt(chain)
    .filter((a) => !isDrawingAttribute(a.name) && numberOf(a.value) !== null)
    .map((a) => ({ name: a.name, value: numberOf(a.value), unit: a.unit }));
}

// Per attribute name, the range its numeric values span over the drawables:
// [{ name, min, max, unit }], in the order first met.
export function valueRanges(drawables) {
  const ranges = new Map();
  for (const d of drawables) {
    for (const { name, value, unit } of numericValues(d.scope)) {
      const r = ranges.get(name);
      if (r) {
        r.min = Math.min(r.min, value);
        r.max = Math.max(r.max, value);
      } else {
        ranges.set(name, { name, min: value, max: value, unit });
      }
    }
  }
  return [...ranges.values()];
}

// Whether the drawable's value of the named attribute lies in [min, max]; a
// drawable without a numeric value of that name is not judged by the cut.
export function withinCut(drawable, { name, min, max }) {
  const value = numberOf(lookup(drawable.scope, name));
  return value === null || (value >= min && value <= max);
}

// A Phoenix event → the same { types, drawables } as a HepRep file gives
// (heprep/drawables.js), so that both kinds of event are drawn, picked,
// labelled, cut and summarised by one code path. Every value of an object
// other than its position and style becomes an attribute of its scope, as a
// HepRep attvalue would be; Phoenix files carry no units.

import { scope } from '../../heprep/attributes.js';
import { pathKey } from '../../heprep/drawables.js';

// The top of a Phoenix event's type tree, beside the detector's types.
export const PHOENIX_TOP = 'Phoenix';

// Position and style keys: drawn, not shown as values.
const STYLE_KEYS = new Set(['pos', 'color', 'colour', 'type', 'linewidth', 'dparams']);

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// "0xRRGGBB", "#rrggbb" or a number → { r, g, b, a }, or null.
export function phoenixColour(value) {
  let n = null;
  if (typeof value === 'number' && Number.isInteger(value)) n = value;
  else if (typeof value === 'string' && /^(0x|#)[0-9a-f]{6}$/i.test(value.trim())) n = parseInt(value.trim().replace(/^(0x|#)/i, ''), 16);
  if (n === null || n < 0 || n > 0xffffff) return null;
  return { r: (n >> 16) / 255, g: ((n >> 8) & 255) / 255, b: (n & 255) / 255, a: 1 };
}

const point = (p) => ({ x: p[0], y: p[1], z: p[2], attDefs: [], attValues: [] });

// Where an object lies: a hit's [x, y, z], its pos, or its x, y and z.
function positionOf(object) {
  if (Array.isArray(object)) return object;
  const pos = object.pos ?? (Number.isFinite(object.x) ? [object.x, object.y, object.z] : null);
  return Array.isArray(pos) ? pos : null;
}

// A track: a line through its pos list of points.
function trackShape(object) {
  if (Array.isArray(object)) return { kind: 'line', points: [point(object)] };
  const pos = positionOf(object);
  return { kind: 'line', points: pos ? pos.map(point) : [] };
}

// A hit or a vertex: a marker at its centre (a Box, a CircularPoint), or a
// Line from the first three numbers of its pos to the next three.
function hitShape(object) {
  const pos = positionOf(object);
  if (!pos) return { kind: 'point', points: [] };
  if (object.type === 'Line' && pos.length >= 6) return { kind: 'line', points: [point(pos), point(pos.slice(3))] };
  return { kind: 'point', points: [point(pos)] };
}

// How each Phoenix object type is drawn: the kind and points of an object
// (heprep/draw-kinds.js), its marker, and its colour when the object names
// none. Types not listed here (calorimeter clusters, jets, missing energy)
// are not drawn, and said so.
const PHOENIX_KINDS = new Map([
  ['Tracks', { shape: trackShape, markName: 'Dot', color: { r: 1, g: 0, b: 0, a: 1 } }],
  ['Hits', { shape: hitShape, markName: 'Box', color: { r: 0, g: 1, b: 1, a: 1 } }],
  ['Vertices', { shape: hitShape, markName: 'Cross', color: { r: 1, g: 1, b: 0, a: 1 } }],
]);

function valuesOf(object) {
  if (!isObject(object)) return [];
  return Object.entries(object)
    .filter(([name, value]) => !STYLE_KEYS.has(name) && ['number', 'string', 'boolean'].includes(typeof value))
    .map(([name, value]) => ({ name, value: String(value) }));
}

// Returns { types, drawables, skipped: [message] } for one (checked) Phoenix
// event. The types are named [PHOENIX_TOP, object type, collection].
export function phoenixDrawables(event) {
  const types = [];
  const drawables = [];
  const skipped = [];
  const document = scope({ attDefs: [], attValues: [] }, 'event');
  const addType = (names, parent) => {
    const id = types.length;
    types.push({ id, name: names[names.length - 1], names, path: pathKey(names), parent, children: [], drawables: 0 });
    if (parent !== -1) types[parent].children.push(id);
    return id;
  };
  const top = addType([PHOENIX_TOP], -1);
  for (const [typeName, collections] of Object.entries(event)) {
    if (!isObject(collections)) continue;
    const style = PHOENIX_KINDS.get(typeName);
    if (!style) {
      skipped.push(`${typeName}: not drawn by this display`);
      continue;
    }
    const typeId = addType([PHOENIX_TOP, typeName], top);
    for (const [name, objects] of Object.entries(collections)) {
      if (!Array.isArray(objects)) continue;
      const collectionId = addType([PHOENIX_TOP, typeName, name], typeId);
      const collectionScope = scope({ attDefs: [], attValues: [] }, `collection ${name}`, document);
      for (const object of objects) {
        const { kind, points } = style.shape(object);
        if (!points.length) continue;
        const color = phoenixColour(object?.color) ?? style.color;
        drawables.push({
          typeId: collectionId,
          points,
          scope: scope({ attDefs: [], attValues: valuesOf(object) }, `${typeName} object`, collectionScope),
          kind,
          lineColor: color,
          markColor: color,
          fillColor: color,
          markName: style.markName,
          markSize: 0,
        });
        for (const t of [collectionId, typeId, top]) types[t].drawables++;
      }
    }
  }
  return { types, drawables, skipped };
}

// Two type trees side by side (the detector's, then an event's), as one:
// the second's ids moved past the first's.
export function joinTypeTrees(first, second) {
  const shift = first.types.length;
  const moved = second.types.map((t) => ({
    ...t,
    id: t.id + shift,
    parent: t.parent === -1 ? -1 : t.parent + shift,
    children: t.children.map((c) => c + shift),
  }));
  return {
    types: [...first.types, ...moved],
    drawables: [...first.drawables, ...second.drawables.map((d) => ({ ...d, typeId: d.typeId + shift }))],
  };
}

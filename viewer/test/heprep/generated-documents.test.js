// The HepRep reader and the Phoenix reader over generated documents, odd
// names, numbers and nesting included, whole or cut short: they answer with
// a result or with their own error and message, never another exception,
// and they come back.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import fc from 'fast-check';
import { bytesReader, indexArchive } from '../../src/events/archive-index.js';
import { checkPhoenixEvent } from '../../src/events/phoenix-check.js';
import { unpack, unpackEntry } from '../../src/events/unpack.js';
import { attributesAt } from '../../src/heprep/attributes.js';
import { pointScope, toDrawables } from '../../src/heprep/drawables.js';
import { HepRepError, parse } from '../../src/heprep/reader.js';

// Long enough for any document generated here, short of a hang.
const RUN_MS = 5000;
const NAMES = ['__proto__', 'constructor', 'toString', 'hasOwnProperty', 'LineColor', 'Color', 'DrawAs', 'MarkName', 'MarkSize', 'A/B', 'A', 'B', ''];
const VALUES = ['constructor', '__proto__', 'valueOf', 'red', '255,0,0', '0.5,0.5,1.0', '#ff00ff', 'Line', 'Point', 'Prism', 'Polygon', 'NaN', '-1', '1e400', ''];
const NUMBERS = ['0', '1.5', '-2e3', 'nan', 'NaN', 'inf', '-INF', 'x', '', '1e999'];

const escape = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');
const pick = (list) => fc.constantFrom(...list);

const heprepTree = fc.letrec((tie) => ({
  attvalue: fc.tuple(pick(NAMES), pick(VALUES)).map(([n, v]) => `<heprep:attvalue name="${escape(n)}" value="${escape(v)}"/>`),
  attdef: pick(NAMES).map((n) => `<heprep:attdef name="${escape(n)}" desc="d" type="t" extra="GeV"/>`),
  point: fc.tuple(pick(NUMBERS), pick(NUMBERS), pick(NUMBERS), fc.array(tie('attvalue'), { maxLength: 2 }))
    .map(([x, y, z, inner]) => `<heprep:point x="${x}" y="${y}" z="${z}">${inner.join('')}</heprep:point>`),
  primitive: fc.array(fc.oneof(tie('point'), tie('attvalue')), { maxLength: 6 }).map((inner) => `<heprep:primitive>${inner.join('')}</heprep:primitive>`),
  instance: fc.array(fc.oneof({ depthSize: 'small' }, tie('primitive'), tie('point'), tie('attvalue'), tie('type')), { maxLength: 4 })
    .map((inner) => `<heprep:instance>${inner.join('')}</heprep:instance>`),
  type: fc.tuple(pick(NAMES), fc.array(fc.oneof({ depthSize: 'small' }, tie('instance'), tie('attvalue'), tie('attdef'), tie('type'), fc.constant('<other><heprep:type/></other>')), { maxLength: 4 }))
    .map(([name, inner]) => `<heprep:type name="${escape(name)}">${inner.join('')}</heprep:type>`),
  document: fc.array(fc.oneof(tie('type'), tie('attvalue')), { maxLength: 4 })
    .map((inner) => `<?xml version="1.0"?><heprep:heprep xmlns:heprep="http://www.freehep.org/HepRep">${inner.join('')}</heprep:heprep>`),
}));

// A document as generated, cut short, or with a character put in anywhere.
const damaged = (documents) =>
  fc.tuple(documents, fc.nat(), fc.constantFrom('whole', 'cut', 'insert'), fc.constantFrom('<', '>', '"', '&', '/', '\u0000', ' '))
    .map(([text, at, how, c]) => (how === 'whole' ? text : how === 'cut' ? text.slice(0, at % (text.length + 1)) : text.slice(0, at % text.length) + c + text.slice(at % text.length)));

// Types nested deeper than the reader takes, now and then.
const nestedDocument = fc.integer({ min: 1, max: 1500 }).map((depth) => {
  const open = '<heprep:type name="constructor"><heprep:instance>'.repeat(depth);
  const close = '</heprep:instance></heprep:type>'.repeat(depth);
  return `<heprep:heprep xmlns:heprep="x">${open}<heprep:point x="1" y="2" z="3"/>${close}</heprep:heprep>`;
});

function readHepRep(text) {
  let heprep;
  try {
    heprep = parse(text);
  } catch (e) {
    assert.ok(e instanceof HepRepError, `${e.name}: ${e.message}`);
    assert.match(e.message, /^(not a well-formed HepRep file|the root element|line \d+: )/);
    return;
  }
  const { types, drawables } = toDrawables(heprep);
  for (const d of drawables) {
    assert.ok(['point', 'line', 'polygon', 'prism'].includes(d.kind), `drawn as ${d.kind}`);
    for (const c of [d.lineColor, d.markColor, d.fillColor]) assert.ok([c.r, c.g, c.b, c.a].every((v) => v >= 0 && v <= 1), JSON.stringify(c));
    attributesAt(d.scope);
    d.points.forEach((_, i) => attributesAt(pointScope(d, i)));
  }
  // A type path names one type: no two entries share one.
  assert.equal(new Set(types.map((t) => t.path)).size, types.length);
  for (const t of types) assert.deepEqual(t.names.at(-1), t.name);
}

const timed = (check) => (value) => {
  const start = performance.now();
  check(value);
  assert.ok(performance.now() - start < RUN_MS, 'the reader took too long: a hang');
};

test('the HepRep reader and the display objects over generated documents', () => {
  fc.assert(fc.property(damaged(heprepTree.document), timed(readHepRep)), { numRuns: 400 });
  fc.assert(fc.property(nestedDocument, timed(readHepRep)), { numRuns: 40 });
});

// Phoenix events: known types with odd fields, odd names, any JSON beside.
const finiteOrNot = fc.oneof(fc.double({ noNaN: true, min: -1e6, max: 1e6 }), pick(['NaN', 'x', null, true]), fc.constant([]));
const point = fc.array(finiteOrNot, { minLength: 0, maxLength: 4 });
const phoenixObject = fc.oneof(
  fc.record({ pos: fc.array(point, { maxLength: 4 }), color: pick(['0xff0000', 'red']) }, { requiredKeys: [] }),
  fc.record({ dparams: fc.array(finiteOrNot, { maxLength: 5 }) }),
  fc.record({ pos: point, type: pick(['Point', 'Box', 'Line', 'constructor']) }, { requiredKeys: [] }),
  fc.record({ x: finiteOrNot, y: finiteOrNot, z: finiteOrNot, eta: finiteOrNot, phi: finiteOrNot, energy: finiteOrNot, etx: finiteOrNot, ety: finiteOrNot }, { requiredKeys: [] }),
  point,
  fc.jsonValue({ maxDepth: 3 }),
);
const collections = fc.dictionary(pick(NAMES), fc.oneof(fc.array(phoenixObject, { maxLength: 4 }), fc.jsonValue({ maxDepth: 2 })), { maxKeys: 3 });
const phoenixEvent = fc.dictionary(pick(['Tracks', 'Hits', 'Vertices', 'Jets', 'CaloClusters', 'MissingEnergy', 'event number', 'run number', '__proto__', 'constructor']), fc.oneof(collections, fc.jsonValue({ maxDepth: 2 })), { maxKeys: 5 });
const phoenixFile = fc.tuple(fc.array(fc.tuple(fc.string({ maxLength: 12 }), phoenixEvent), { maxLength: 4 }), fc.boolean())
  .map(([events, lines]) => {
    const entry = ([key, event]) => `${JSON.stringify(key)}:${JSON.stringify(event)}`;
    return lines ? `{\n${events.map((e, i) => (i ? ',' : '') + entry(e)).join('\n')}\n}\n` : `{${events.map(entry).join(',')}}`;
  });

const ourError = (e) => assert.ok(e.constructor === Error, `${e.name}: ${e.message}`);

async function readPhoenix(text) {
  const start = performance.now();
  const bytes = Buffer.from(text);
  let index;
  try {
    index = await indexArchive('DROVEvents_1.json', bytesReader(bytes));
  } catch (e) {
    return ourError(e);
  }
  let events;
  try {
    events = index.layout === 'whole'
      ? unpack('DROVEvents_1.json', bytes).map((e) => e.phoenix)
      : index.entries.map((e) => unpackEntry(index.layout, e, bytes.subarray(e.start, e.end)).phoenix);
  } catch (e) {
    return ourError(e);
  }
  for (const event of events) {
    const { event: kept } = checkPhoenixEvent(event);
    for (const track of Object.values(kept.Tracks ?? {}).flat()) {
      assert.ok(track.pos.length >= 2 && track.pos.every((p) => p.slice(0, 3).every(Number.isFinite)), JSON.stringify(track));
    }
  }
  assert.ok(performance.now() - start < RUN_MS, 'the reader took too long: a hang');
}

test('the Phoenix reader over generated files, one event a line or not, whole or cut short', async () => {
  const damagedFile = fc.tuple(phoenixFile, fc.nat(), fc.boolean()).map(([text, at, cut]) => (cut ? text.slice(0, at % (text.length + 1)) : text));
  await fc.assert(fc.asyncProperty(damagedFile, readPhoenix), { numRuns: 400 });
});

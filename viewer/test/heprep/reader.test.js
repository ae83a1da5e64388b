import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { HepRepError, parse, parseNumber } from '../../src/heprep/reader.js';
import { bundledGeometry, goldenEvent } from '../support/paths.js';

const typeNamed = (types, name) => types.find((t) => t.name === name);

describe('the bundled detector geometry', () => {
  const heprep = parse(readFileSync(bundledGeometry, 'utf8'));
  const detector = typeNamed(heprep.types, 'Detector');
  const [tof, trackers] = detector.instances[0].types;

  test('holds the TOF stations and the trackers under one Detector type', () => {
    assert.deepEqual(heprep.types.map((t) => t.name), ['Detector']);
    assert.deepEqual([tof.name, trackers.name], ['TOF', 'Trackers']);
    assert.deepEqual(tof.instances[0].types.map((t) => t.name), ['TOF0', 'TOF1', 'TOF2']);
    assert.deepEqual(trackers.instances[0].types.map((t) => t.name), ['Tracker0', 'Tracker1']);
  });

  test('keeps the drawing attributes where the file sets them', () => {
    assert.deepEqual(
      tof.instances[0].attValues.map((v) => [v.name, v.value]),
      [['DrawAs', 'Prism'], ['LineColor', '0,128,255'], ['FillColor', '0,128,255']],
    );
    assert.equal(tof.version, 'null');
    assert.equal(tof.instances[0].attValues[0].showLabel, 'NONE');
  });

  test('reads every primitive and point with its coordinates', () => {
    const tof0 = tof.instances[0].types[0].instances[0];
    assert.equal(tof0.primitives.length, 1);
    assert.equal(tof0.primitives[0].points.length, 8);
    assert.deepEqual({ ...tof0.primitives[0].points[7], attDefs: undefined, attValues: undefined, kind: undefined },
      { x: -300, y: 300, z: 5025, attDefs: undefined, attValues: undefined, kind: undefined });
    const tracker0 = trackers.instances[0].types[0].instances[0];
    assert.equal(tracker0.primitives.length, 26);
    assert.equal(tracker0.primitives[0].points.length, 24);
  });
});

describe('a golden event from the exporter', () => {
  const heprep = parse(readFileSync(goldenEvent, 'utf8'));

  test('holds the geometry and the event types in file order', () => {
    assert.deepEqual(heprep.types.map((t) => t.name), ['BeamLine', 'TOFPoints', 'TrackPoints', 'SpacePoints', 'StraightTrack']);
  });

  test('keeps a track point\'s momentum values and their definitions', () => {
    const upstream = typeNamed(typeNamed(heprep.types, 'TrackPoints').instances[0].types, 'TKUTrackPoints');
    const point = upstream.instances[0].types[0];
    assert.equal(point.name, 'TKUTrackPoint');
    assert.equal(point.instances.length, 5);
    const first = point.instances[0];
    assert.deepEqual(first.attDefs[0], { name: 'Px', desc: 'Track momentum x component', type: 'Physics', extra: 'GeV' });
    assert.deepEqual(first.attValues.map((v) => v.name), ['Px', 'Py', 'Pz']);
    assert.ok(first.attValues.every((v) => Number.isFinite(Number(v.value))));
  });
});

// Types nested far deeper than the exporter's three levels, each with an
// instance, the innermost holding a point.
function nested(depth) {
  let body = '<heprep:primitive><heprep:point x="1" y="2" z="3"/></heprep:primitive>';
  for (let d = depth - 1; d >= 0; d--) {
    body = `<heprep:type name="Level${d}"><heprep:instance>${body}</heprep:instance></heprep:type>`;
  }
  return `<?xml version="1.0"?><heprep:heprep xmlns:heprep="http://www.freehep.org/HepRep">${body}</heprep:heprep>`;
}

test('types nest to any depth', () => {
  const depth = 60;
  let type = parse(nested(depth)).types[0];
  for (let d = 1; d < depth; d++) {
    assert.equal(type.name, `Level${d - 1}`);
    type = type.instances[0].types[0];
  }
  assert.equal(type.name, `Level${depth - 1}`);
  assert.deepEqual([type.instances[0].primitives[0].points[0].z], [3]);
});

test('nesting past 1000 elements is refused with a message, not a stack overflow', () => {
  // Each level is a type and its instance: 499 levels, with the root, the
  // primitive and the point, make 1001 elements, one too many.
  assert.equal(parse(nested(498)).types.length, 1);
  for (const depth of [499, 5000]) assert.throws(() => parse(nested(depth)), /elements nested more than 1000 deep; the display reads HepRep files nested up to 1000 levels/);
});

test('optional attributes may be missing, and any namespace prefix (or none) is read', () => {
  const text = `<heprep xmlns="http://www.freehep.org/HepRep">
    <attdef name="Energy" type="Physics"/>
    <type name="Hits">
      <attvalue name="DrawAs" value="Point"/>
      <point x="1" y="2" z="3"/>
    </type>
    <hr:type xmlns:hr="http://www.freehep.org/HepRep" name="Other"><hr:instance/></hr:type>
  </heprep>`;
  const heprep = parse(text);
  assert.deepEqual(heprep.attDefs, [{ name: 'Energy', desc: '', type: 'Physics', extra: '' }]);
  const [hits, other] = heprep.types;
  assert.equal(hits.version, undefined);
  assert.deepEqual(hits.attValues, [{ name: 'DrawAs', value: 'Point' }]);
  assert.equal(hits.points.length, 1);
  assert.equal(other.instances.length, 1);
});

test('entities in values are decoded and unknown elements are skipped with their content', () => {
  const heprep = parse(`<heprep><type name="a&amp;b &lt;&#65;&#x42;&gt;">
      <extension><type name="hidden"/></extension>
      <instance><attvalue name="Note" value="&quot;x&apos;"/></instance>
    </type></heprep>`);
  assert.equal(heprep.types[0].name, 'a&b <AB>');
  assert.deepEqual(heprep.types[0].types, []);
  assert.equal(heprep.types[0].instances[0].attValues[0].value, `"x'`);
});

test('numbers in the forms HepRep producers write', () => {
  const cases = [['1.5', 1.5], ['-2e3', -2000], ['nan', NaN], ['NaN', NaN], ['inf', Infinity], ['-inf', -Infinity], ['INF', Infinity], ['-INF', -Infinity], ['', NaN], ['x', NaN]];
  for (const [text, value] of cases) assert.ok(Object.is(parseNumber(text), value), text);
});

describe('files that are not HepRep', () => {
  const golden = readFileSync(goldenEvent, 'utf8');
  const cases = [
    ['an empty file', '', /line 1, column 0: document must contain a root element/],
    ['plain text', 'hello, world\n', /line 2, column 0: text data outside of root node/],
    ['JSON', '{"run": 1}', /text data outside of root node/],
    ['gzip bytes read as text', '\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03', /line 1, column 1: disallowed character/],
    ['another XML document', '<html><body/></html>', /root element is <html>/],
    ['text after the root element', '<heprep/>\nx', /file: line 2, column 1: text data outside of root node/],
    ['two roots', '<heprep/><heprep/>', /line 1, column 17: documents may contain only one root/],
    ['a mismatched end tag', '<heprep>\n<type name="a"></instance></type></heprep>', /line 2, column 26: unexpected close tag/],
    ['an unquoted attribute', '<heprep><type name=a/></heprep>', /unquoted attribute value/],
    ['an attribute given twice', '<heprep><type name="a" name="b"/></heprep>', /duplicate attribute: name/],
    ['"<" in an attribute value', '<heprep><type name="a<b"/></heprep>', /disallowed character/],
    ['an unknown entity', '<heprep><type name="&nbsp;"/></heprep>', /line 1, column 26: undefined entity/],
    ['a point without z', '<heprep>\n<type name="a">\n<point x="1" y="2"/></type></heprep>', /line 3: <point> without its "z" attribute/],
    ['a point without z, its tag over two lines', '<heprep><type name="a">\n<point\n x="1" y="2"/></type></heprep>', /line 2: <point> without its "z" attribute/],
    ['a type without a name', '<heprep><type/></heprep>', /<type> without its "name"/],
  ];
  for (const [name, text, message] of cases) {
    test(name, () => assert.throws(() => parse(text), (e) => e instanceof HepRepError && message.test(e.message)));
  }

  test('a truncated file, cut anywhere', () => {
    const whole = golden.trimEnd();
    for (let cut = 0; cut < whole.length; cut += 89) {
      assert.throws(() => parse(whole.slice(0, cut)), (e) => e instanceof HepRepError
        && /line \d+, column \d+: (the file ends too early \(truncated\?\)|document must contain a root element)/.test(e.message), `cut at ${cut}`);
    }
  });
});

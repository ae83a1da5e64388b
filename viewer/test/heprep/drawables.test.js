import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { attributesAt } from '../../src/heprep/attributes.js';
import { parseColor } from '../../src/heprep/colors.js';
import { pointScope, toDrawables } from '../../src/heprep/drawables.js';
import { parse } from '../../src/heprep/reader.js';
import { bundledGeometry, goldenEvent } from '../support/paths.js';

const load = (file) => toDrawables(parse(readFileSync(file, 'utf8')));
const ofType = ({ types, drawables }, name) => drawables.filter((d) => types[d.typeId].name === name);
const rgb = (r, g, b) => ({ r: r / 255, g: g / 255, b: b / 255, a: 1 });

describe('the exporter\'s event, as display objects', () => {
  const event = load(goldenEvent);

  test('one type tree entry per type path, with the count of objects beneath', () => {
    const paths = event.types.map((t) => `${t.path} ${t.drawables}`);
    assert.ok(paths.includes('TrackPoints/TKUTrackPoints/TKUTrackPoint 2'), paths.join('\n'));
    assert.ok(paths.includes('StraightTrack 4'));
    assert.ok(paths.includes('SpacePoints/TKUSpacePoints/TKUSpacePoint 2'));
  });

  test('each DrawAs is drawn with the colour and mark its type inherits', () => {
    const [tof] = ofType(event, 'TOFPoints');
    assert.equal(tof.kind, 'point');
    assert.equal(tof.markName, 'Box');
    assert.deepEqual(tof.markColor, rgb(0, 255, 255));
    const [trackPoint] = ofType(event, 'TKUTrackPoint');
    assert.deepEqual([trackPoint.kind, trackPoint.markName, trackPoint.markColor], ['point', 'Cross', rgb(255, 255, 0)]);
    const [spacePoint] = ofType(event, 'TKUSpacePoint');
    assert.deepEqual(spacePoint.markColor, rgb(255, 76, 0));
    for (const name of ['TKUStraightTrack', 'TKUHelicalTrackTest']) {
      const [line] = ofType(event, name);
      assert.deepEqual([line.kind, line.lineColor], ['line', rgb(255, 0, 0)], name);
    }
  });

  test('a track point shows Px, Py and Pz in GeV with their descriptions', () => {
    const [trackPoint] = ofType(event, 'TKUTrackPoint');
    const rows = attributesAt(pointScope(trackPoint, 0));
    assert.deepEqual(rows.slice(0, 3).map((r) => [r.name, r.unit, r.desc]), [
      ['Px', 'GeV', 'Track momentum x component'],
      ['Py', 'GeV', 'Track momentum y component'],
      ['Pz', 'GeV', 'Track momentum z component'],
    ]);
    // Inherited values come after the object's own, each once.
    assert.deepEqual(rows.slice(3).map((r) => r.name), ['MarkName', 'MarkColor', 'DrawAs']);
  });

  test('a space point shows the cluster values it has, with their units', () => {
    const [spacePoint] = ofType(event, 'TKUSpacePoint');
    const rows = attributesAt(pointScope(spacePoint, 0));
    assert.deepEqual(
      rows.filter((r) => r.type === 'Physics').map((r) => `${r.name} ${r.unit}`),
      // This one's plane 2 has no cluster.
      ['alpha P0 channel', 'z P0 mm', 'alpha P1 channel', 'z P1 mm'],
    );
  });
});

test('the bundled geometry: prisms for the TOF stations, polygons for the trackers', () => {
  const geometry = load(bundledGeometry);
  const kinds = (name) => [...new Set(geometry.drawables.filter((d) => geometry.types[d.typeId].path.startsWith(name)).map((d) => d.kind))];
  assert.deepEqual(kinds('Detector/TOF'), ['prism']);
  assert.deepEqual(kinds('Detector/Trackers'), ['polygon']);
  const [tof0] = ofType(geometry, 'TOF0');
  assert.deepEqual([tof0.fillColor, tof0.lineColor], [rgb(0, 128, 255), rgb(0, 128, 255)]);
});

test('a nearer value hides a farther one, names compared without case', () => {
  const event = toDrawables(parse(`<heprep><type name="Outer"><attvalue name="LineColor" value="255,0,0"/>
    <attvalue name="Energy" value="1"/><attdef name="ENERGY" type="Physics" extra="GeV" desc="deposit"/>
    <instance><type name="Inner"><instance><attvalue name="linecolor" value="0,0,255"/><attvalue name="energy" value="2"/>
    <primitive><point x="0" y="0" z="0"/><point x="1" y="0" z="0"/></primitive></instance></type></instance></type></heprep>`));
  const [line] = event.drawables;
  assert.deepEqual(line.lineColor, rgb(0, 0, 255));
  const rows = attributesAt(line.scope);
  assert.deepEqual(rows.map((r) => [r.name, r.value, r.unit]), [['linecolor', '0,0,255', ''], ['energy', '2', 'GeV']]);
});

test('what is drawn when DrawAs is missing, unknown or does not fit the points', () => {
  const cases = [
    [undefined, 1, 'point'],
    [undefined, 2, 'line'],
    ['Helix', 5, 'line'],
    ['Text', 1, 'point'],
    ['prism', 8, 'prism'],
    ['Prism', 7, 'polygon'],
    ['Prism', 2, 'line'],
    ['Polygon', 2, 'line'],
    ['Polygon', 1, 'point'],
    ['Line', 1, 'line'],
  ];
  for (const [drawAs, count, kind] of cases) {
    const points = Array.from({ length: count }, (_, i) => `<point x="${i}" y="${i % 2}" z="${i * i}"/>`).join('');
    const value = drawAs ? `<attvalue name="DrawAs" value="${drawAs}"/>` : '';
    const { drawables } = toDrawables(parse(`<heprep><type name="T">${value}<primitive>${points}</primitive></type></heprep>`));
    assert.equal(drawables[0].kind, kind, `${drawAs} with ${count} points`);
  }
});

test('points straight inside a type or an instance are drawn as one primitive', () => {
  const { drawables, types } = toDrawables(parse('<heprep><type name="T"><point x="0" y="0" z="0"/><instance><point x="1" y="1" z="1"/><point x="2" y="2" z="2"/></instance></type></heprep>'));
  assert.deepEqual(drawables.map((d) => d.points.length), [1, 2]);
  assert.equal(types[0].drawables, 2);
});

test('colour values', () => {
  const cases = [
    ['255,76,0', { r: 1, g: 76 / 255, b: 0, a: 1 }],
    [' 0 , 128 , 255 ', { r: 0, g: 128 / 255, b: 1, a: 1 }],
    ['255,0,0,127.5', { r: 1, g: 0, b: 0, a: 0.5 }],
    ['1.0,0.5,0.0', { r: 1, g: 0.5, b: 0, a: 1 }],
    ['510,0,0', { r: 1, g: 0, b: 0, a: 1 }],
    ['red', { r: 1, g: 0, b: 0, a: 1 }],
    ['#00ff80', { r: 0, g: 1, b: 128 / 255, a: 1 }],
    ['', null],
    ['1,2', null],
    ['a,b,c', null],
    ['-1,0,0', null],
    [undefined, null],
  ];
  for (const [text, color] of cases) assert.deepEqual(parseColor(text), color, String(text));
});

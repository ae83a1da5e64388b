// The shift layout's regions come from the file's own detector types and
// event objects: a made-up detector of three stations and a thin wall gets
// three close-ups, named as its file names them, and its summary reads the
// file's values. A Phoenix twin of the event is summarised alike.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { eventTypes } from '../../src/page/display/heprep-layer.js';
import { eventSummary, momentumOf } from '../../src/page/scene/event-summary.js';
import { joinTypeTrees, phoenixDrawables } from '../../src/page/scene/phoenix-drawables.js';
import { eventRegions } from '../../src/page/scene/regions.js';
import { arrange } from '../../src/page/layout/shift-layout.js';
import { toDrawables } from '../../src/heprep/drawables.js';
import { parse } from '../../src/heprep/reader.js';

const box = (z0, z1, r) =>
  [z0, z1].flatMap((z) => [[-r, -r], [r, -r], [r, r], [-r, r]].map(([x, y]) => `<point x="${x}" y="${y}" z="${z}"/>`)).join('');
const solid = (name, z0, z1, r) => `<type name="${name}"><instance><primitive>${box(z0, z1, r)}</primitive></instance></type>`;
const hit = (x, y, z) => `<primitive><point x="${x}" y="${y}" z="${z}"/></primitive>`;
const station = (z) => [hit(10, 5, z + 10), hit(12, 7, z + 50), hit(14, 9, z + 90)].join('');
const pointWith = (px, py, pz, z) =>
  `<type name="Probe"><instance><attvalue name="Px" value="${px}"/><attvalue name="Py" value="${py}"/><attvalue name="Pz" value="${pz}"/>${hit(1, 1, z)}</instance></type>`;

const GEOMETRY = `<heprep><type name="Apparatus"><instance><attvalue name="DrawAs" value="Prism"/>
  ${solid('Upstream', 0, 100, 50)}${solid('Middle', 1000, 1100, 50)}${solid('Downstream', 2000, 2100, 50)}${solid('Wall', 3000, 3005, 200)}
</instance></type>`;
const EVENT = `<type name="Hits"><instance><attvalue name="DrawAs" value="Point"/>${station(0)}${station(1000)}${station(2000)}${hit(0, 0, 3002)}</instance></type>
<type name="Probes"><instance><attdef name="Pz" desc="" type="Physics" extra="MeV"/><attdef name="Px" desc="" type="Physics" extra="MeV"/><attdef name="Py" desc="" type="Physics" extra="MeV"/>
  <attvalue name="DrawAs" value="Point"/>${pointWith(3, 4, 12, 1020)}${pointWith(30, 40, 120, 1060)}</instance></type></heprep>`;

function regionsOf(text) {
  const { types, drawables } = toDrawables(parse(text));
  return { types, regions: eventRegions(types, drawables, eventTypes(types, drawables)) };
}

test('regions come from the detector\'s solids; close-ups where the event draws a pattern, not a single hit', () => {
  const { regions } = regionsOf(GEOMETRY + EVENT);
  assert.deepEqual(regions.map((r) => [r.name, r.hits, r.closeUp]), [
    ['Upstream', 3, true],
    ['Middle', 5, true],
    ['Downstream', 3, true],
    ['Wall', 1, false],
  ]);
  assert.deepEqual([regions[1].box.min.z, regions[1].box.max.z], [1000, 1100]);
});

test('pieces overlapping along the beam are one region, named after the longest', () => {
  const nested = GEOMETRY.replace(solid('Middle', 1000, 1100, 50), `${solid('Middle', 1000, 1100, 50)}${solid('MiddleVessel', 950, 1200, 80)}`);
  const { regions } = regionsOf(nested + EVENT);
  assert.deepEqual(regions.map((r) => r.name), ['Upstream', 'MiddleVessel', 'Downstream', 'Wall']);
  assert.deepEqual([regions[1].box.min.z, regions[1].box.max.z], [950, 1200]);
});

test('the summary counts per region and type and takes the momentum of the first object carrying one, in the file\'s unit', () => {
  const { types, regions } = regionsOf(GEOMETRY + EVENT);
  const summary = eventSummary(types, regions);
  const middle = summary.find((s) => s.region === 'Middle');
  assert.deepEqual(middle.rows.map((r) => [r.type, r.count]), [['Hits', 3], ['Probe', 2]]);
  const probe = middle.rows.find((r) => r.type === 'Probe');
  assert.deepEqual(probe.momentum, { pt: 5, pz: 12, p: 13, unit: 'MeV' });
  assert.equal(summary.find((s) => s.region === 'Wall').rows[0].momentum, null);
});

test('a Phoenix event is summarised like its HepRep twin: its hits counted, its momenta read, no unit claimed', () => {
  const geometry = toDrawables(parse(`${GEOMETRY}</heprep>`));
  const phoenix = phoenixDrawables({
    'event number': 4,
    Hits: { TOFPoints: [{ type: 'Point', pos: [0, 0, 3002], color: '0x00ffff' }, { type: 'Point', pos: [1, 1, 3003] }, [2, 2, 3001]] },
    Vertices: { Probes: [{ pos: [1, 1, 1020], px: 3, py: 4, pz: 12, station: 1 }, { pos: [1, 1, 1060], px: 30, py: 40, pz: 120 }] },
    Tracks: { Fits: [{ pos: [[0, 0, 1000], [1, 1, 1050], [2, 2, 1100]], color: '0xff0000', linewidth: 12 }] },
    Jets: { Cone: [{ eta: 1, phi: 0, energy: 3 }] },
  });
  assert.deepEqual(phoenix.skipped, ['Jets: not drawn by this display']);
  const { types, drawables } = joinTypeTrees(geometry, phoenix);
  const regions = eventRegions(types, drawables, eventTypes(types, drawables));
  const summary = eventSummary(types, regions);
  assert.deepEqual(summary.map((s) => [s.region, s.rows.map((r) => `${r.type} ${r.count}`)]), [
    ['Middle', ['Probes 2', 'Fits 1']],
    ['Wall', ['TOFPoints 3']],
  ]);
  assert.deepEqual(momentumOf(summary[0].rows[0].of), { pt: 5, pz: 12, p: 13, unit: '' });
  const fit = drawables.find((d) => types[d.typeId].name === 'Fits');
  assert.equal(fit.kind, 'line');
  assert.deepEqual(fit.lineColor, { r: 1, g: 0, b: 0, a: 1 });
  assert.deepEqual(types[fit.typeId].names, ['Phoenix', 'Tracks', 'Fits']);
});

test('the panels tile the display: the overview on top, a beam and a side panel per region; a display too small gets the overview alone', () => {
  const cases = [
    // width, height, regions, rows expected
    [800, 850, 0, 0],
    [800, 850, 1, 1],
    [800, 850, 2, 2],
    [800, 850, 3, 3],
    [800, 850, 5, 5],
    [800, 300, 2, 0],
    [300, 79, 2, 0],
    [300, 150, 1, 0],
  ];
  for (const [width, height, regions, expected] of cases) {
    const what = `${regions} regions in ${width}x${height}`;
    const { overview, rows } = arrange(width, height, Array(regions).fill({}));
    assert.equal(rows.length, expected, what);
    const rects = [overview, ...rows.flatMap((r) => [r.beam, r.side])];
    assert.ok(rects.every((r) => r.width > 0 && r.height > 0), `${what}: an empty or negative panel`);
    const area = rects.reduce((sum, r) => sum + r.width * r.height, 0);
    assert.equal(area, width * height, `${what}: the panels leave a gap or overlap`);
    for (const r of rows) assert.ok(r.beam.width <= r.beam.height + 1, `${what}: a beam panel wider than high`);
  }
});

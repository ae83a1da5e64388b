// Both kinds of event through the one scene interface: the page draws what
// it returns and asks nothing else of the event.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { unpack } from '../../src/events/unpack.js';
import { Parser } from '../../src/page/parse/parser.js';
import { EventScenes } from '../../src/page/scene/event-scene.js';
import { PHOENIX_TOP } from '../../src/page/scene/phoenix-drawables.js';
import { bundledGeometry, goldenEvent } from '../support/paths.js';

const scenes = () => new EventScenes({ parser: new Parser(''), detectorText: readFileSync(bundledGeometry, 'utf8') });
const topNames = (scene) => scene.types.filter((t) => t.parent === -1).map((t) => t.name);

// Every drawable under a type of the scene, and the type counts add up.
function assertWhole(scene, what) {
  assert.equal(scene.ranges.length, scene.types.length, `${what}: a range list per type`);
  assert.ok(scene.drawables.every((d) => scene.types[d.typeId]), `${what}: a drawable of no type`);
  const tops = scene.types.filter((t) => t.parent === -1).reduce((n, t) => n + t.drawables, 0);
  assert.equal(tops, scene.drawables.length, `${what}: the type tree does not count every drawable`);
}

test('a HepRep file: its own types and drawables, nothing left out', async () => {
  const [content] = unpack('DROVEvent_1862_1_0.heprep', readFileSync(goldenEvent));
  const scene = await scenes().of(content);
  assertWhole(scene, 'HepRep');
  assert.deepEqual(scene.skipped, []);
  assert.ok(scene.drawables.length > 0);
  assert.ok(!topNames(scene).includes(PHOENIX_TOP));
  // The cut ranges come with it: the track points' momenta.
  const trackPoints = scene.types.find((t) => t.name === 'TrackPoints');
  assert.ok(scene.ranges[trackPoints.id].some((r) => r.name === 'Pz'), 'no range of Pz on the track points');
});

test('a Phoenix event: drawn in the bundled detector, its values offered for cuts, what is not drawn named', async () => {
  const event = {
    'event number': 3,
    Hits: { TOFPoints: [{ type: 'Point', pos: [0, 0, 5000] }, { type: 'Line', pos: [0, 0, 5000, 10, 10, 5100] }] },
    Tracks: { Fits: [{ pos: [[0, 0, 5000], [1, 1, 6000]], pz: 120 }, { pos: [[0, 'NaN', 5000], [1, 1, 6000]] }] },
    Jets: { Cone: [{ eta: 1, phi: 0, energy: 3 }] },
  };
  const s = scenes();
  const scene = await s.of({ entry: 'run 1 spill 1 event 3', phoenix: event });
  assertWhole(scene, 'Phoenix');
  const detector = s.detector();
  assert.deepEqual(scene.types.slice(0, detector.types.length), detector.types, 'the detector first, as its file has it');
  assert.equal(topNames(scene).at(-1), PHOENIX_TOP);
  const fits = scene.types.find((t) => t.name === 'Fits');
  assert.equal(fits.drawables, 1, 'only the track with numbers is drawn');
  assert.deepEqual(scene.ranges[fits.id], [{ name: 'pz', min: 120, max: 120, unit: '' }]);
  const hits = scene.drawables.filter((d) => scene.types[d.typeId].name === 'TOFPoints');
  assert.deepEqual(hits.map((d) => d.kind), ['point', 'line']);
  assert.equal(scene.skipped.length, 2, scene.skipped.join('; '));
  assert.match(scene.skipped.join('; '), /Tracks › Fits: 1 of 2 objects skipped/);
  assert.match(scene.skipped.join('; '), /Jets: not drawn by this display/);
});

test('the detector is read once for all the Phoenix events, and each event keeps its own objects', async () => {
  const s = scenes();
  const one = await s.of({ phoenix: { Hits: { A: [[0, 0, 5000]] } } });
  const two = await s.of({ phoenix: { Hits: { B: [[0, 0, 5000], [1, 1, 6000]] } } });
  assert.equal(s.detector(), s.detector());
  const own = (scene) => scene.drawables.filter((d) => scene.types[d.typeId].names[0] === PHOENIX_TOP).length;
  assert.deepEqual([own(one), own(two)], [1, 2]);
});

test('what holds neither kind of event is refused with a message', async () => {
  await assert.rejects(scenes().of({ entry: 'x' }), /holds no event this display draws/);
});

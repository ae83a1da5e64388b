// The physics values of drawn objects: what a hover label shows and what a
// cut selects on, apart from the attributes that only say how to draw.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { toDrawables } from '../../src/heprep/drawables.js';
import { parse } from '../../src/heprep/reader.js';
import { numberOf, numericValues, valueRanges, withinCut } from '../../src/heprep/values.js';
import { goldenEvent } from '../support/paths.js';

const event = toDrawables(parse(readFileSync(goldenEvent, 'utf8')));
const ofType = (name) => event.drawables.filter((d) => event.types[d.typeId].name === name);

describe('values of drawn objects', () => {
  test('a track point\'s values are its momenta in GeV, without the drawing attributes', () => {
    const [point] = ofType('TKUTrackPoint');
    assert.deepEqual(numericValues(point.scope), [
      { name: 'Px', value: 0.5, unit: 'GeV' },
      { name: 'Py', value: -0.25, unit: 'GeV' },
      { name: 'Pz', value: 200, unit: 'GeV' },
    ]);
    // A TOF point carries only how it is drawn.
    assert.deepEqual(numericValues(ofType('TOFPoints')[0].scope), []);
  });

  test('the range of each attribute over a type\'s objects', () => {
    const ranges = valueRanges(ofType('TKUTrackPoint'));
    assert.deepEqual(ranges.map((r) => r.name), ['Px', 'Py', 'Pz']);
    for (const r of ranges) assert.ok(r.min <= r.max, r.name);
    assert.deepEqual(valueRanges([]), []);
  });

  test('a cut keeps the objects within its range, ends included; objects without the value are not judged', () => {
    const points = ofType('TKUTrackPoint');
    const pz = points.map((d) => numberOf(numericValues(d.scope).find((v) => v.name === 'Pz').value));
    const [low, high] = [Math.min(...pz), Math.max(...pz)];
    const cases = [
      ['the whole range', { name: 'Pz', min: low, max: high }, points.length],
      ['above every value', { name: 'Pz', min: high + 1, max: high + 2 }, 0],
      ['exactly the lowest', { name: 'Pz', min: low, max: low }, pz.filter((v) => v === low).length],
      ['an attribute they lack', { name: 'chi2', min: 0, max: 1 }, points.length],
      ['an unbounded end', { name: 'Pz', min: -Infinity, max: low }, pz.filter((v) => v === low).length],
    ];
    for (const [name, cut, kept] of cases) assert.equal(points.filter((d) => withinCut(d, cut)).length, kept, name);
  });

  test('numbers are read as HepRep writes them, and nothing else is a number', () => {
    const cases = [['200', 200], [' -0.25 ', -0.25], ['1e3', 1000], ['', null], ['abc', null], ['NaN', null], ['Infinity', null], [undefined, null], [7, 7]];
    for (const [text, expected] of cases) assert.equal(numberOf(text), expected, String(text));
  });
});

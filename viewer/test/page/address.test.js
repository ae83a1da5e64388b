// The view written into the address and read back: every case a row, names
// with the separators in them included.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readAddress, writeAddress } from '../../src/page/ui/address.js';

const cut = (path, name, min, max) => {
  const names = path.split('/').map(decodeURIComponent);
  return { path, names, type: names[names.length - 1], name, min, max };
};

test('the view survives the address: id, view, hidden types and cuts', () => {
  const cases = [
    ['defaults only: the address is the id', { id: 'DROVEvent_1862_1_0.heprep', view: 'shift', hidden: [], cuts: [] }, '#DROVEvent_1862_1_0.heprep'],
    ['an archive entry and a Phoenix event', { id: 'DROVEvents_1862.json#run 1862 spill 3 event 0', view: '3d', hidden: [], cuts: [] }, null],
    ['hidden types with separators in their names', { id: 'a.heprep', view: 'side', hidden: ['TrackPoints', 'A,B/C%2FD', 'x|y;z?'], cuts: [] }, null],
    ['cuts, negative and fractional', { id: 'a.heprep', view: 'beam', hidden: [], cuts: [cut('TrackPoints', 'Pz', 210, 213.118), cut('Phoenix/Tracks/TKU%2FFits', 'p|z;', -1.5e-3, 0)] }, null],
  ];
  for (const [what, state, expected] of cases) {
    const hash = writeAddress(state);
    if (expected) assert.equal(hash, expected, what);
    assert.deepEqual(readAddress(hash), state, what);
  }
});

test('an address of the page before this one, or a broken one, reads as the event and the defaults', () => {
  const cases = [
    ['#DROVEvents_1862.heprep.zip%23DROVEvent_1862_2_2.heprep', 'DROVEvents_1862.heprep.zip#DROVEvent_1862_2_2.heprep'],
    ['#a.heprep?view=sideways&cut=TrackPoints|Pz|1&hide=', 'a.heprep'],
    ['#a.heprep?cut=TrackPoints|Pz|one|2', 'a.heprep'],
    ['', null],
  ];
  for (const [hash, id] of cases) assert.deepEqual(readAddress(hash), { id, view: 'shift', hidden: [], cuts: [] }, hash);
});

import assert from 'node:assert/strict';
import { mkdirSync, rmSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { FolderWatch } from '../../src/server/folder-watch.js';
import { remove, scratch } from '../support/folders.js';

const root = scratch('watch');
after(() => remove(root));

function folderAt(name) {
  const folder = join(root, name);
  mkdirSync(folder);
  return folder;
}

const names = (files) => files.map((f) => f.name);

test('a file is announced once it has held still between two scans', async () => {
  const folder = folderAt('settle');
  let now = Date.now();
  const watch = new FolderWatch(folder, { now: () => now });
  writeFileSync(join(folder, 'DROVEvent_1_1_0.heprep'), 'part');
  assert.deepEqual(names((await watch.scan()).added), []);
  writeFileSync(join(folder, 'DROVEvent_1_1_0.heprep'), 'part and more');
  assert.deepEqual(names((await watch.scan()).added), []);
  now += 10;
  assert.deepEqual(names((await watch.scan()).added), ['DROVEvent_1_1_0.heprep']);
  assert.deepEqual(names(watch.list()), ['DROVEvent_1_1_0.heprep']);
});

test('a first look announces every file found', async () => {
  const folder = folderAt('first');
  writeFileSync(join(folder, 'DROVEvent_1_1_0.heprep'), 'fresh');
  assert.deepEqual(names((await new FolderWatch(folder).scan({ settle: false })).added), ['DROVEvent_1_1_0.heprep']);
});

test('old files at once; removed and rewritten files are told; other files never', async () => {
  const folder = folderAt('changes');
  const watch = new FolderWatch(folder);
  const old = new Date(Date.now() - 60000);
  for (const n of ['DROVEvent_1_1_0.heprep', 'DROVEvents_1.heprep.zip', 'notes.txt', '.partial.heprep']) {
    writeFileSync(join(folder, n), 'x');
    utimesSync(join(folder, n), old, old);
  }
  mkdirSync(join(folder, 'dir.heprep'));
  symlinkSync('/etc/hostname', join(folder, 'out.heprep'));
  assert.deepEqual(names((await watch.scan()).added), ['DROVEvent_1_1_0.heprep', 'DROVEvents_1.heprep.zip']);
  rmSync(join(folder, 'DROVEvent_1_1_0.heprep'));
  writeFileSync(join(folder, 'DROVEvents_1.heprep.zip'), 'xy');
  const change = await watch.scan();
  assert.deepEqual(change.removed, ['DROVEvent_1_1_0.heprep']);
  assert.deepEqual(names(change.updated), ['DROVEvents_1.heprep.zip']);
});

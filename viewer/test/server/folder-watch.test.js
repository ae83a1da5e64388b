import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync, renameSync, rmSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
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

describe('followed by the file system\'s notifications', () => {
  const old = new Date(Date.now() - 3600e3);
  const entryOf = (watch, name) => watch.list().find((f) => f.name === name);

  // The next change the watch tells that pick accepts, waited for up to 20 s.
  const next = (watch, pick) =>
    new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        stop();
        reject(new Error('not told within 20 s'));
      }, 20000);
      const stop = watch.subscribe((change) => {
        if (!pick(change)) return;
        clearTimeout(timer);
        stop();
        resolve(change);
      });
    });

  test('an old file rewritten in place, one replaced by a file of the same size and time, one removed: each told as it is now', async () => {
    const folder = folderAt('notified');
    for (const n of ['DROVEvent_1_1_0.heprep', 'DROVEvent_1_2_0.heprep', 'DROVEvent_1_3_0.heprep']) {
      writeFileSync(join(folder, n), 'first');
      utimesSync(join(folder, n), old, old);
    }
    const watch = new FolderWatch(folder);
    try {
      await watch.start();
      assert.equal(watch.notified, true);
      let told = next(watch, (c) => c.updated.some((e) => e.name === 'DROVEvent_1_1_0.heprep'));
      writeFileSync(join(folder, 'DROVEvent_1_1_0.heprep'), 'second, longer');
      const rewritten = (await told).updated[0];
      assert.equal(rewritten.size, 'second, longer'.length);
      assert.deepEqual(entryOf(watch, 'DROVEvent_1_1_0.heprep'), rewritten);

      // As cp -p and a rename make it: only the tag tells it from the file before.
      const before = entryOf(watch, 'DROVEvent_1_2_0.heprep');
      told = next(watch, (c) => c.updated.some((e) => e.name === 'DROVEvent_1_2_0.heprep'));
      writeFileSync(join(folder, '.next'), 'other');
      utimesSync(join(folder, '.next'), old, old);
      renameSync(join(folder, '.next'), join(folder, 'DROVEvent_1_2_0.heprep'));
      const replaced = (await told).updated[0];
      assert.deepEqual([replaced.size, replaced.mtime], [before.size, before.mtime]);
      assert.notEqual(replaced.tag, before.tag);

      told = next(watch, (c) => c.removed.includes('DROVEvent_1_3_0.heprep'));
      rmSync(join(folder, 'DROVEvent_1_3_0.heprep'));
      await told;
      assert.deepEqual(names(watch.list()), ['DROVEvent_1_1_0.heprep', 'DROVEvent_1_2_0.heprep']);
    } finally {
      watch.close();
    }
  });

  test('a new file is announced with what it holds once written, after it held still', async () => {
    const folder = folderAt('notified-new');
    const watch = new FolderWatch(folder);
    try {
      await watch.start();
      const told = next(watch, (c) => c.added.length > 0);
      writeFileSync(join(folder, 'DROVEvent_1_1_0.heprep'), 'part');
      appendFileSync(join(folder, 'DROVEvent_1_1_0.heprep'), ' and the rest');
      const { added } = await told;
      assert.deepEqual(added.map((e) => [e.name, e.size]), [['DROVEvent_1_1_0.heprep', 'part and the rest'.length]]);
    } finally {
      watch.close();
    }
  });

  test('a linked file whose target lies in a folder inside: the target rewritten is told under the link\'s name', async () => {
    const folder = folderAt('notified-link');
    mkdirSync(join(folder, 'kept'));
    writeFileSync(join(folder, 'kept', 'event.heprep'), 'first');
    utimesSync(join(folder, 'kept', 'event.heprep'), old, old);
    symlinkSync('kept/event.heprep', join(folder, 'DROVEvent_1_1_0.heprep'));
    const watch = new FolderWatch(folder);
    try {
      await watch.start();
      assert.deepEqual(names(watch.list()), ['DROVEvent_1_1_0.heprep']);
      const told = next(watch, (c) => c.updated.length > 0);
      writeFileSync(join(folder, 'kept', 'event.heprep'), 'second');
      assert.deepEqual((await told).updated.map((e) => [e.name, e.size]), [['DROVEvent_1_1_0.heprep', 6]]);
    } finally {
      watch.close();
    }
  });

  test('where notifications cannot be had, rescans find what changes', async () => {
    const folder = folderAt('unnotified');
    const watch = new FolderWatch(folder, {
      fallbackMs: 100,
      watch: () => {
        throw new Error('no notifications here');
      },
    });
    try {
      await watch.start();
      assert.equal(watch.notified, false);
      const told = next(watch, (c) => c.added.length > 0);
      writeFileSync(join(folder, 'DROVEvent_1_1_0.heprep'), 'old');
      utimesSync(join(folder, 'DROVEvent_1_1_0.heprep'), old, old);
      assert.deepEqual(names((await told).added), ['DROVEvent_1_1_0.heprep']);
      const rewritten = next(watch, (c) => c.updated.length > 0);
      writeFileSync(join(folder, 'DROVEvent_1_1_0.heprep'), 'rewritten');
      utimesSync(join(folder, 'DROVEvent_1_1_0.heprep'), old, old);
      assert.equal((await rewritten).updated[0].size, 'rewritten'.length);
    } finally {
      watch.close();
    }
  });

  test('the folder removed and made again: its files told gone, then the new ones found', async () => {
    const folder = folderAt('removed');
    writeFileSync(join(folder, 'DROVEvent_1_1_0.heprep'), 'x');
    utimesSync(join(folder, 'DROVEvent_1_1_0.heprep'), old, old);
    const watch = new FolderWatch(folder, { fallbackMs: 100 });
    try {
      await watch.start();
      const gone = next(watch, (c) => c.removed.length > 0);
      rmSync(folder, { recursive: true });
      assert.deepEqual((await gone).removed, ['DROVEvent_1_1_0.heprep']);
      const back = next(watch, (c) => c.added.length > 0);
      mkdirSync(folder);
      writeFileSync(join(folder, 'DROVEvent_1_2_0.heprep'), 'y');
      utimesSync(join(folder, 'DROVEvent_1_2_0.heprep'), old, old);
      assert.deepEqual(names((await back).added), ['DROVEvent_1_2_0.heprep']);
    } finally {
      watch.close();
    }
  });
});

// One state of an event file per answer: the bytes sent are those of the
// file its entity tag names, while the file is replaced under its name; and
// the conditional headers of HTTP, each in its place.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { scratch } from '../support/folders.js';
import { listening, servedFolders, standInPage, stopped } from '../support/served-folder.js';

const root = scratch('versions');
let folder;
const TEXT = 'the first state of the file, then another\n';
let server;
let port;

before(async () => {
  const folders = servedFolders(root);
  folder = folders.folder;
  standInPage(folders.pageDir);
  writeFileSync(join(folder, 'DROVEvent_1_1_0.heprep'), TEXT);
  ({ server, port } = await listening(folders));
});

after(() => stopped(server, root));

// { status, headers, body, complete }: complete is false when the answer
// ended before its Content-Length.
function get(path, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, path, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString('latin1'), complete: res.complete }));
      res.on('aborted', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString('latin1'), complete: false }));
    });
    req.on('error', reject);
    req.end();
  });
}

describe('the conditional headers, in the order HTTP evaluates them', () => {
  const path = '/files/DROVEvent_1_1_0.heprep';
  let tag;
  let modified;
  before(async () => {
    ({ etag: tag, 'last-modified': modified } = (await get(path, { method: 'HEAD' })).headers);
  });
  const later = () => new Date(Date.parse(modified) + 3600e3).toUTCString();
  const earlier = () => new Date(Date.parse(modified) - 3600e3).toUTCString();

  test('each case: the status and the bytes', async () => {
    const part = TEXT.slice(4, 9);
    // [headers (a function of tag and dates), status, body, what it shows]
    const cases = [
      [() => ({ Range: 'bytes=4-8' }), 206, part, 'a range'],
      [() => ({ Range: 'bytes=4-8', 'If-Range': tag }), 206, part, 'If-Range naming this state'],
      [() => ({ Range: 'bytes=4-8', 'If-Range': '"another-state"' }), 200, TEXT, 'If-Range naming another state: the whole file'],
      [() => ({ Range: 'bytes=4-8', 'If-Range': `W/${tag}` }), 200, TEXT, 'If-Range with a weak tag: the whole file'],
      [() => ({ Range: 'bytes=4-8', 'If-Range': modified }), 200, TEXT, 'If-Range with a date, which a whole-second time cannot make strong'],
      [() => ({ Range: 'bytes=4-8', 'If-None-Match': tag }), 304, '', 'If-None-Match matching, with a range'],
      [() => ({ Range: 'bytes=4-8', 'If-None-Match': `"x", W/${tag}` }), 304, '', 'If-None-Match compares weakly, in a list'],
      [() => ({ Range: 'bytes=4-8', 'If-None-Match': '"x"' }), 206, part, 'If-None-Match not matching'],
      [() => ({ 'If-None-Match': '*' }), 304, '', 'If-None-Match: * for a file that is there'],
      [() => ({ 'If-None-Match': '"x"', 'If-Modified-Since': later() }), 200, TEXT, 'If-None-Match decides over If-Modified-Since'],
      [() => ({ Range: 'bytes=4-8', 'If-Modified-Since': later() }), 304, '', 'If-Modified-Since, with a range'],
      [() => ({ 'If-Match': tag, Range: 'bytes=4-8' }), 206, part, 'If-Match naming this state'],
      [() => ({ 'If-Match': `W/${tag}` }), 412, undefined, 'If-Match compares strongly'],
      [() => ({ 'If-Match': '"x"', 'If-None-Match': tag }), 412, undefined, 'If-Match comes before If-None-Match'],
      [() => ({ 'If-Match': '*', Range: 'bytes=4-8' }), 206, part, 'If-Match: *'],
      [() => ({ 'If-Unmodified-Since': earlier() }), 412, undefined, 'If-Unmodified-Since before the file changed'],
      [() => ({ 'If-Unmodified-Since': later(), Range: 'bytes=4-8' }), 206, part, 'If-Unmodified-Since after'],
      [() => ({ 'If-Match': tag, 'If-Unmodified-Since': earlier() }), 200, TEXT, 'If-Unmodified-Since is not read beside If-Match'],
      [() => ({ Range: 'bytes=8-4' }), 200, TEXT, 'a range whose last byte comes before its first: ignored'],
    ];
    for (const [headers, status, body, what] of cases) {
      const res = await get(path, { headers: headers() });
      assert.equal(res.status, status, what);
      if (body !== undefined) assert.equal(res.body, body, what);
      if (status === 304) assert.equal(res.headers.etag, tag, what);
    }
  });

  test('HEAD has no range to give: the whole length, never 206', async () => {
    const res = await get(path, { method: 'HEAD', headers: { Range: 'bytes=4-8' } });
    assert.deepEqual([res.status, Number(res.headers['content-length'])], [200, TEXT.length]);
  });
});

// A file replaced under its name by another, time and again, by another
// process. State k of the file is 4096 + (k mod 26) bytes, each the letter k
// mod 26, so every answer says by its size which state it names.
const REPLACER = `
const { renameSync, writeFileSync } = require('node:fs');
const [path, seconds] = process.argv.slice(1);
const stop = Date.now() + Number(seconds) * 1000;
for (let k = 1; Date.now() < stop; k++) {
  writeFileSync(path + '.next', String.fromCharCode(97 + (k % 26)).repeat(4096 + (k % 26)));
  renameSync(path + '.next', path);
}
`;

test('replaced every moment: each answer carries the bytes of the state its tag and sizes name, and If-Match keeps to that state', async () => {
  const name = 'DROVEvent_1_2_0.heprep';
  writeFileSync(join(folder, name), 'a'.repeat(4096));
  const replacer = spawn(process.execPath, ['-e', REPLACER, join(folder, name), '4'], { stdio: 'ignore' });
  const ended = new Promise((resolve) => replacer.on('close', resolve));
  const wrong = [];
  let answers = 0;
  let tagged = 0;
  try {
    const client = async () => {
      for (let i = 0; i < 60; i++) {
        const res = await get(`/files/${name}`, { headers: { Range: 'bytes=100-199' } });
        if (res.status !== 206) continue;
        answers++;
        const size = Number(/\/(\d+)$/.exec(res.headers['content-range'])[1]);
        const letter = String.fromCharCode(97 + (size - 4096));
        if (!res.complete || res.body !== letter.repeat(100)) wrong.push(`${res.headers['content-range']}: ${res.body.slice(0, 12)}… (${res.body.length} bytes)`);
        // The same state asked for again by its tag: its own bytes, or 412 once it is gone.
        const again = await get(`/files/${name}`, { headers: { Range: 'bytes=0-99', 'If-Match': res.headers.etag } });
        if (again.status === 206) {
          tagged++;
          if (again.body !== letter.repeat(100)) wrong.push(`If-Match ${res.headers.etag}: ${again.body.slice(0, 12)}…`);
        } else if (again.status !== 412) wrong.push(`If-Match answered ${again.status}`);
      }
    };
    await Promise.all(Array.from({ length: 6 }, client));
  } finally {
    replacer.kill();
    await ended;
  }
  assert.ok(answers > 0, 'no ranged answer');
  assert.deepEqual(wrong, [], `${wrong.length} of ${answers + tagged} answers carried bytes of another state`);
});

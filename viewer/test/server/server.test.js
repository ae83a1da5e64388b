import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, rmSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';
import { basename, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { createViewServer } from '../../src/server/server.js';
import { remove, scratch, zipFiles } from '../support/folders.js';
import { goldenEvent } from '../support/paths.js';

const SECRET = 'SECRET-OUTSIDE-THE-FOLDER';
const root = scratch('server');
const folder = join(root, 'events');
const pageDir = join(root, 'page');
const golden = readFileSync(goldenEvent);
let server;
let port;

before(async () => {
  mkdirSync(folder);
  mkdirSync(pageDir);
  mkdirSync(join(folder, 'sub'));
  writeFileSync(join(root, 'secret.heprep'), SECRET);
  writeFileSync(join(folder, 'DROVEvent_1_1_0.heprep'), golden);
  writeFileSync(join(folder, '.hidden.heprep'), SECRET);
  writeFileSync(join(folder, 'notes.txt'), SECRET);
  writeFileSync(join(folder, 'sub', 'x.heprep'), SECRET);
  symlinkSync(join(root, 'secret.heprep'), join(folder, 'link-out.heprep'));
  symlinkSync('DROVEvent_1_1_0.heprep', join(folder, 'link-in.heprep'));
  writeFileSync(join(root, 'secret.json'), `{\n"${SECRET}":{"a":1}\n}\n`);
  symlinkSync(join(root, 'secret.json'), join(folder, 'link-out.json'));
  // Old enough to be listed at once.
  for (const n of ['DROVEvent_1_1_0.heprep']) utimesSync(join(folder, n), new Date(2020, 0, 1), new Date(2020, 0, 1));
  writeFileSync(join(pageDir, 'index.html'), '<!doctype html><title>page</title>');
  writeFileSync(join(pageDir, 'viewer.js'), 'console.log(1)');
  writeFileSync(join(pageDir, 'viewer.css'), 'body{}');
  server = await createViewServer({ folder, pageDir, pollMs: 100 });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  port = server.address().port;
});

after(() => {
  server.close();
  server.closeAllConnections?.();
  remove(root);
});

// A request with the path sent exactly as given (no normalisation).
function get(path, { method = 'GET', headers = {}, to = port } = {}) {
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port: to, path, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString('latin1') }));
    });
    req.on('error', reject);
    req.end();
  });
}

function raw(text) {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1', () => socket.end(text));
    let data = '';
    socket.on('data', (c) => (data += c.toString('latin1')));
    socket.on('end', () => resolve(data));
    socket.on('error', reject);
  });
}

describe('no byte from outside the folder, whatever the request', () => {
  const absolute = encodeURIComponent(join(root, 'secret.heprep'));
  const cases = [
    '/files/../secret.heprep',
    '/files/..%2fsecret.heprep',
    '/files/..%2Fsecret.heprep',
    '/files/%2e%2e%2fsecret.heprep',
    '/files/%2e%2e/secret.heprep',
    '/files/%252e%252e%252fsecret.heprep',
    '/files/..%5csecret.heprep',
    '/files/..\\secret.heprep',
    '/files/%00secret.heprep',
    '/files/DROVEvent_1_1_0.heprep%00.heprep',
    '/files//etc/passwd',
    '/files/%2Fetc%2Fpasswd',
    `/files/${absolute}`,
    '/files/link-out.heprep',
    '/files/.hidden.heprep',
    '/files/sub%2fx.heprep',
    '/files/sub/x.heprep',
    '/files/notes.txt',
    '/files/missing.heprep',
    '/files/%zz.heprep',
    '/../secret.heprep',
    '/%2e%2e/secret.heprep',
    '/viewer.js/../../secret.heprep',
    '/index.html%00',
    '/api/files/../../secret.heprep',
    '/api/index/..%2fsecret.json',
    '/api/index/%2e%2e%2fsecret.json',
    '/api/index/link-out.json',
    '/api/index/../secret.json',
    '/api/index/.hidden.heprep',
  ];
  for (const path of cases) {
    test(path, async () => {
      const res = await get(path);
      assert.ok([403, 404].includes(res.status), `status ${res.status}`);
      assert.ok(!res.body.includes(SECRET));
    });
  }

  test('an absolute-form request target', async () => {
    const reply = await raw(`GET http://127.0.0.1:${port}/files/../secret.heprep HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n\r\n`);
    assert.match(reply, /^HTTP\/1\.1 40[34]/);
    assert.ok(!reply.includes(SECRET));
  });

  test('a name that is not loopback in the Host header (DNS rebinding)', async () => {
    const res = await get('/files/DROVEvent_1_1_0.heprep', { headers: { Host: 'attacker.example' } });
    assert.equal(res.status, 403);
    assert.equal((await get('/', { headers: { Host: `localhost:${port}` } })).status, 200);
  });
});

describe('one piece of a file: the index of an archive or a Phoenix file, a byte range', () => {
  const archives = join(root, 'archives');
  let archiveServer;
  let to;
  before(async () => {
    mkdirSync(archives);
    zipFiles(join(archives, 'DROVEvents_1.heprep.zip'), [goldenEvent]);
    writeFileSync(join(archives, 'DROVEvents_1.json'), '{\n"run 1 spill 1 event 0":{"event number":0}\n,"run 1 spill 1 event 1":{"event number":1}\n}\n');
    archiveServer = await createViewServer({ folder: archives, pageDir, pollMs: 100 });
    await new Promise((resolve) => archiveServer.listen(0, '127.0.0.1', resolve));
    to = archiveServer.address().port;
  });
  after(() => archiveServer.close());

  test('the index says where each event lies, under the file\'s entity tag', async () => {
    const cases = [
      ['DROVEvents_1.heprep.zip', 'zip', [basename(goldenEvent)]],
      ['DROVEvents_1.json', 'lines', ['run 1 spill 1 event 0', 'run 1 spill 1 event 1']],
    ];
    for (const [name, layout, entries] of cases) {
      const file = await get(`/files/${name}`, { method: 'HEAD', to });
      const res = await get(`/api/index/${encodeURIComponent(name)}`, { to });
      assert.equal(res.status, 200, name);
      const index = JSON.parse(res.body);
      assert.deepEqual([index.tag, index.layout, index.entries.map((e) => e.entry)], [file.headers.etag, layout, entries], name);
      const line = index.entries.at(-1);
      if (layout === 'lines') assert.equal((await get(`/files/${name}`, { headers: { Range: `bytes=${line.start}-${line.end - 1}` }, to })).body, ',"run 1 spill 1 event 1":{"event number":1}');
    }
    assert.equal((await get('/api/index/DROVEvent_1_1_0.heprep')).status, 404);
    assert.equal((await get('/api/index/golden.heprep.zip', { to })).status, 404);
  });

  test('byte ranges, and what is answered for ranges that cannot be served', async () => {
    const path = '/files/DROVEvent_1_1_0.heprep';
    const { etag } = (await get(path, { method: 'HEAD' })).headers;
    const text = golden.toString('latin1');
    const cases = [
      [{ Range: 'bytes=0-9' }, 206, text.slice(0, 10), `bytes 0-9/${golden.length}`],
      [{ Range: 'bytes=-5' }, 206, text.slice(-5), `bytes ${golden.length - 5}-${golden.length - 1}/${golden.length}`],
      [{ Range: `bytes=${golden.length - 3}-` }, 206, text.slice(-3), undefined],
      [{ Range: 'bytes=5-9', 'If-Match': etag }, 206, text.slice(5, 10), undefined],
      [{ Range: 'bytes=5-9', 'If-Match': '"0-0"' }, 412, undefined, undefined],
      [{ Range: `bytes=${golden.length}-` }, 416, '', `bytes */${golden.length}`],
      [{ Range: 'bytes=0-1,5-6' }, 200, text, undefined],
      [{ Range: 'lines=1-2' }, 200, text, undefined],
    ];
    for (const [headers, status, body, contentRange] of cases) {
      const res = await get(path, { headers });
      assert.equal(res.status, status, JSON.stringify(headers));
      if (body !== undefined) assert.equal(res.body, body, JSON.stringify(headers));
      if (contentRange !== undefined) assert.equal(res.headers['content-range'], contentRange);
      assert.ok(!res.body.includes(SECRET));
    }
  });
});

describe('what it serves', () => {
  test('event files, byte for byte, with their content type', async () => {
    for (const name of ['DROVEvent_1_1_0.heprep', 'link-in.heprep']) {
      const res = await get(`/files/${name}`);
      assert.equal(res.status, 200);
      assert.equal(res.headers['content-type'], 'application/xml');
      assert.equal(res.headers['x-content-type-options'], 'nosniff');
      assert.equal(res.body, golden.toString('latin1'));
    }
  });

  test('the page', async () => {
    const cases = [['/', 'text/html; charset=utf-8', 'page'], ['/viewer.js', 'text/javascript; charset=utf-8', 'console'], ['/viewer.css', 'text/css; charset=utf-8', 'body']];
    for (const [path, type, text] of cases) {
      const res = await get(path);
      assert.deepEqual([res.status, res.headers['content-type']], [200, type], path);
      assert.ok(res.body.includes(text));
    }
  });

  test('the listing holds the event files of the folder and nothing else', async () => {
    const res = await get('/api/files');
    assert.equal(res.headers['content-type'], 'application/json');
    assert.deepEqual(JSON.parse(res.body).map((f) => f.name), ['DROVEvent_1_1_0.heprep', 'link-in.heprep']);
  });

  test('read-only: HEAD has no body, other methods are refused', async () => {
    const head = await get('/files/DROVEvent_1_1_0.heprep', { method: 'HEAD' });
    assert.deepEqual([head.status, head.body, Number(head.headers['content-length'])], [200, '', golden.length]);
    for (const method of ['POST', 'PUT', 'DELETE', 'PATCH']) {
      const res = await get('/files/DROVEvent_1_1_0.heprep', { method });
      assert.deepEqual([res.status, res.headers.allow], [405, 'GET, HEAD'], method);
    }
  });

  test('an unchanged file is not sent again', async () => {
    const first = await get('/files/DROVEvent_1_1_0.heprep');
    const again = await get('/files/DROVEvent_1_1_0.heprep', { headers: { 'If-Modified-Since': first.headers['last-modified'] } });
    assert.deepEqual([again.status, again.body], [304, '']);
  });

  test('a file rewritten within the same second is sent again, then not until it changes', async () => {
    // What a browser sends when it revalidates what it has cached.
    const revalidate = (path, { headers }) => {
      const validators = { 'If-Modified-Since': headers['last-modified'] };
      if (headers.etag) validators['If-None-Match'] = headers.etag;
      return get(path, { headers: validators });
    };
    const path = join(folder, 'DROVEvent_1_5_0.heprep');
    const second = Date.UTC(2020, 0, 1) / 1000;
    try {
      writeFileSync(path, 'first');
      utimesSync(path, second + 0.2, second + 0.2);
      const first = await get('/files/DROVEvent_1_5_0.heprep');
      writeFileSync(path, 'again');
      utimesSync(path, second + 0.7, second + 0.7);
      const rewritten = await revalidate('/files/DROVEvent_1_5_0.heprep', first);
      assert.deepEqual([rewritten.status, rewritten.body], [200, 'again']);
      assert.equal(rewritten.headers['last-modified'], first.headers['last-modified']);
      const unchanged = await revalidate('/files/DROVEvent_1_5_0.heprep', rewritten);
      assert.deepEqual([unchanged.status, unchanged.body, unchanged.headers.etag], [304, '', rewritten.headers.etag]);
    } finally {
      // The live stream's test expects the folder as it was.
      rmSync(path, { force: true });
    }
  });

  test('the live stream sends the listing, then each file that appears', async () => {
    const events = [];
    const req = request({ host: '127.0.0.1', port, path: '/api/files/stream' });
    const got = new Promise((resolve) => {
      req.on('response', (res) => {
        assert.equal(res.headers['content-type'], 'text/event-stream');
        let buffer = '';
        res.on('data', (chunk) => {
          buffer += chunk;
          for (let end = buffer.indexOf('\n\n'); end !== -1; end = buffer.indexOf('\n\n')) {
            const block = buffer.slice(0, end);
            buffer = buffer.slice(end + 2);
            const event = /^event: (.*)$/m.exec(block)?.[1];
            const data = /^data: (.*)$/m.exec(block)?.[1];
            if (event) events.push({ event, data: JSON.parse(data) });
            if (event === 'list') writeFileSync(join(folder, 'DROVEvent_1_2_0.heprep'), golden);
            if (event === 'change') resolve();
          }
        });
      });
    });
    req.end();
    await got;
    req.destroy();
    assert.deepEqual(events[0].data.map((f) => f.name), ['DROVEvent_1_1_0.heprep', 'link-in.heprep']);
    assert.deepEqual(events[1].data.added.map((f) => f.name), ['DROVEvent_1_2_0.heprep']);
  });
});

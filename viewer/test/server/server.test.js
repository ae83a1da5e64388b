import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, statSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';
import { basename, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { hostIsLoopback, isLoopbackAddress } from '../../src/server/access.js';
import { eventFileType } from '../../src/server/content-types.js';
import { scratch, zipFiles } from '../support/folders.js';
import { goldenEvent } from '../support/paths.js';
import { listening, stopped } from '../support/served-folder.js';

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
  // Near misses: each is served the moment one condition of a guard is
  // dropped. A folder whose path begins like the served one's; links out by
  // a relative path, through another link, and to the folder itself; names a
  // request reaches only through a backslash or an escape left after
  // decoding; a folder with an event file's name.
  mkdirSync(join(root, 'events-sibling'));
  writeFileSync(join(root, 'events-sibling', 'x.heprep'), SECRET);
  symlinkSync(join(root, 'events-sibling', 'x.heprep'), join(folder, 'link-sibling.heprep'));
  symlinkSync('../secret.heprep', join(folder, 'link-relative-out.heprep'));
  symlinkSync('link-out.heprep', join(folder, 'link-chain-out.heprep'));
  symlinkSync('.', join(folder, 'link-folder.heprep'));
  symlinkSync('nowhere.heprep', join(folder, 'link-dangling.heprep'));
  writeFileSync(join(folder, 'back\\slash.heprep'), SECRET);
  writeFileSync(join(folder, '%41.heprep'), SECRET);
  mkdirSync(join(folder, 'dir.heprep'));
  // Opened, a FIFO would wait for a writer that never comes.
  execFileSync('mkfifo', [join(folder, 'fifo.heprep'), join(folder, 'fifo.json')]);
  writeFileSync(join(root, 'secret.json'), `{\n"${SECRET}":{"a":1}\n}\n`);
  symlinkSync(join(root, 'secret.json'), join(folder, 'link-out.json'));
  // Old enough to be listed at once.
  for (const n of ['DROVEvent_1_1_0.heprep']) utimesSync(join(folder, n), new Date(2020, 0, 1), new Date(2020, 0, 1));
  writeFileSync(join(pageDir, 'index.html'), '<!doctype html><title>page</title>');
  writeFileSync(join(pageDir, 'viewer.js'), 'console.log(1)');
  writeFileSync(join(pageDir, 'viewer.css'), 'body{}');
  ({ server, port } = await listening({ folder, pageDir }));
});

after(() => stopped(server, root));

// The stream's events until `until` accepts the list of them, for up to 20 s.
function follow(until, onList = () => {}) {
  const events = [];
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, path: '/api/files/stream' });
    const timer = setTimeout(() => {
      req.destroy();
      reject(new Error(`not told within 20 s: ${JSON.stringify(events)}`));
    }, 20000);
    req.on('response', (res) => {
      assert.equal(res.headers['content-type'], 'text/event-stream');
      let buffer = '';
      res.on('data', (chunk) => {
        buffer += chunk;
        for (let end = buffer.indexOf('\n\n'); end !== -1; end = buffer.indexOf('\n\n')) {
          const block = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          const event = /^event: (.*)$/m.exec(block)?.[1];
          if (!event) continue;
          events.push({ event, data: JSON.parse(/^data: (.*)$/m.exec(block)[1]) });
          if (event === 'list') onList(events.at(-1).data);
          if (until(events)) {
            clearTimeout(timer);
            req.destroy();
            resolve(events);
          }
        }
      });
    });
    req.on('error', reject);
    req.end();
  });
}

const SECURITY_HEADERS = ['content-security-policy', 'x-content-type-options', 'x-frame-options', 'content-disposition', 'referrer-policy'];
const securityHeaders = (headers) => Object.fromEntries(SECURITY_HEADERS.filter((h) => headers[h] !== undefined).map((h) => [h, headers[h]]));
const EVENT_FILE = {
  'content-security-policy': "sandbox; default-src 'none'; frame-ancestors 'none'",
  'x-content-type-options': 'nosniff',
  'x-frame-options': 'DENY',
  'content-disposition': 'attachment',
  'referrer-policy': 'no-referrer',
};
const PAGE = {
  'content-security-policy':
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; connect-src 'self'; base-uri 'none'; form-action 'none'; object-src 'none'; frame-ancestors 'none'",
  'x-content-type-options': 'nosniff',
  'x-frame-options': 'DENY',
  'referrer-policy': 'no-referrer',
};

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
  const sibling = encodeURIComponent(join(root, 'events-sibling', 'x.heprep'));
  // [request path, status]: 403 for what is refused as a name or as a path
  // outside the folder, 404 for what is not there or not an event file.
  const cases = [
    ['/files/../secret.heprep', 403],
    ['/files/..%2fsecret.heprep', 403],
    ['/files/..%2Fsecret.heprep', 403],
    ['/files/%2e%2e%2fsecret.heprep', 403],
    ['/files/%2e%2e/secret.heprep', 403],
    ['/files/%252e%252e%252fsecret.heprep', 403],
    ['/files/..%5csecret.heprep', 403],
    ['/files/..\\secret.heprep', 403],
    ['/files/%00secret.heprep', 403],
    ['/files/DROVEvent_1_1_0.heprep%00.heprep', 403],
    ['/files//etc/passwd', 403],
    ['/files/%2Fetc%2Fpasswd', 403],
    [`/files/${absolute}`, 403],
    [`/files/${sibling}`, 403],
    ['/files/link-out.heprep', 403],
    ['/files/link-sibling.heprep', 403],
    ['/files/link-relative-out.heprep', 403],
    ['/files/link-chain-out.heprep', 403],
    ['/files/link-folder.heprep', 403],
    ['/files/link-dangling.heprep', 404],
    ['/files/.hidden.heprep', 403],
    ['/files/..', 403],
    ['/files/', 403],
    ['/files/back%5cslash.heprep', 403],
    ['/files/back%5Cslash.heprep', 403],
    ['/files/%2541.heprep', 403],
    ['/files/%c0%ae%c0%ae%c0%afsecret.heprep', 403],
    ['/files/sub%2fx.heprep', 403],
    ['/files/sub/x.heprep', 403],
    ['/files/dir.heprep', 404],
    ['/files/fifo.heprep', 404],
    ['/api/index/fifo.json', 404],
    ['/files/notes.txt', 404],
    ['/files/missing.heprep', 404],
    ['/files/%zz.heprep', 403],
    ['/../secret.heprep', 404],
    ['/%2e%2e/secret.heprep', 404],
    ['/viewer.js/../../secret.heprep', 404],
    ['/index.html%00', 404],
    ['/api/files/../../secret.heprep', 404],
    ['/api/index/..%2fsecret.json', 403],
    ['/api/index/%2e%2e%2fsecret.json', 403],
    ['/api/index/link-out.json', 403],
    ['/api/index/../secret.json', 403],
    ['/api/index/.hidden.heprep', 403],
  ];
  // A bound of its own for each: a request left waiting (on a FIFO) fails alone.
  for (const [path, status] of cases) {
    test(path, { timeout: 20000 }, async () => {
      const res = await get(path);
      assert.equal(res.status, status);
      assert.ok(!res.body.includes(SECRET));
    });
  }

  test('request targets that are not a path', async () => {
    for (const target of [`http://127.0.0.1:${port}/files/DROVEvent_1_1_0.heprep`, `http://127.0.0.1:${port}/files/../secret.heprep`, '*']) {
      const reply = await raw(`GET ${target} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n\r\n`);
      assert.match(reply, /^HTTP\/1\.1 403/, target);
      assert.ok(!reply.includes(SECRET));
    }
  });
});

describe('the Host header of a request to loopback', () => {
  const golden = () => get('/files/DROVEvent_1_1_0.heprep');
  test('names this machine: localhost or a loopback address, with or without a port', async () => {
    for (const host of ['127.0.0.1', `127.0.0.1:${port}`, 'localhost', `localhost:${port}`, '[::1]', `[::1]:${port}`, '127.255.255.254', '[::ffff:127.0.0.1]', '[0:0:0:0:0:0:0:1]:80']) {
      assert.equal(hostIsLoopback(host), true, host);
    }
    assert.equal((await get('/files/DROVEvent_1_1_0.heprep', { headers: { Host: `localhost:${port}` } })).status, 200);
    assert.equal((await golden()).status, 200);
  });

  test('anything that only begins like, contains or resembles one is refused (DNS rebinding)', async () => {
    const near = [
      undefined,
      '',
      'attacker.example',
      'localhost.attacker.example',
      'attacker-localhost',
      'localhost.',
      'LOCALHOST',
      'localhost:80:81',
      'localhost:',
      'localhost:123456',
      '127.0.0.1.attacker.example',
      '127.attacker.example',
      '127.1',
      '0177.0.0.1',
      '2130706433',
      '128.0.0.1',
      '126.255.255.255',
      '0.0.0.0',
      ' 127.0.0.1',
      '::1',
      '::1:80',
      '[::1:80]',
      '[::2]',
      '[::]',
      '[::1].attacker.example',
      '[::1]x',
      '[::ffff:128.0.0.1]',
      '[localhost]',
      '[127.0.0.1]',
    ];
    for (const host of near) assert.equal(hostIsLoopback(host), false, JSON.stringify(host));
    // What the server answers such a request with; Node's client sends no
    // Host header at all when given an empty one.
    for (const host of ['attacker.example', 'localhost.attacker.example', '127.0.0.1.attacker.example', '[::1].attacker.example', '::1:80']) {
      const res = await get('/files/DROVEvent_1_1_0.heprep', { headers: { Host: host } });
      assert.deepEqual([res.status, res.body], [403, 'unexpected Host\n'], host);
    }
    const reply = await raw('GET /files/DROVEvent_1_1_0.heprep HTTP/1.0\r\n\r\n');
    assert.match(reply, /^HTTP\/1\.1 403/);
  });

  test('only an IP address (IPv4-mapped ones too) in the loopback ranges is a loopback address', () => {
    const cases = [
      ['127.0.0.1', true], ['127.255.255.255', true], ['::1', true], ['::ffff:127.0.0.1', true], ['::ffff:7f00:1', true],
      ['128.0.0.1', false], ['126.255.255.255', false], ['0.0.0.0', false], ['::', false], ['::2', false],
      ['::ffff:128.0.0.1', false], ['localhost', false], ['127.0.0.1.attacker.example', false], [undefined, false],
    ];
    for (const [address, loopback] of cases) assert.equal(isLoopbackAddress(address), loopback, address);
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
    writeFileSync(join(archives, 'DROVEvents_2.json'), '{\n"run 2 spill 1 event 0":{"event number":0}\n,"run 2 spill 1 event 1":{"event number":1}\n}\n');
    // Times a later utimes can give back exactly (the tag counts nanoseconds).
    utimesSync(join(archives, 'DROVEvents_2.json'), new Date(2020, 0, 1), new Date(2020, 0, 1));
    ({ server: archiveServer, port: to } = await listening({ folder: archives, pageDir }));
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

  test('a Phoenix file in the folder at start is indexed before any page asks for it', async () => {
    const name = join(archives, 'DROVEvents_2.json');
    const { atime, mtime } = statSync(name);
    await new Promise((resolve) => setTimeout(resolve, 500));
    // The same size and times, other events: only an index made at start still names the old ones.
    writeFileSync(name, '{\n"run 2 spill 1 event 0":{"event number":0}\n,"run 2 spill 1 event 7":{"event number":7}\n}\n');
    utimesSync(name, atime, mtime);
    const index = JSON.parse((await get('/api/index/DROVEvents_2.json', { to })).body);
    assert.deepEqual(index.entries.map((e) => e.entry), ['run 2 spill 1 event 0', 'run 2 spill 1 event 1']);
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
  test('event files, byte for byte, in a form no browser shows as a document', async () => {
    for (const name of ['DROVEvent_1_1_0.heprep', 'link-in.heprep']) {
      const res = await get(`/files/${name}`);
      assert.equal(res.status, 200);
      assert.equal(res.body, golden.toString('latin1'));
      assert.deepEqual(securityHeaders(res.headers), EVENT_FILE);
    }
    const again = await get('/files/DROVEvent_1_1_0.heprep', { headers: { 'If-None-Match': (await get('/files/DROVEvent_1_1_0.heprep')).headers.etag } });
    assert.deepEqual([again.status, securityHeaders(again.headers)], [304, EVENT_FILE]);
  });

  test('each event format goes out as a type browsers save, not render', () => {
    const cases = [
      ['a.heprep', 'application/octet-stream'],
      ['a.HepRep', 'application/octet-stream'],
      ['a.heprep.gz', 'application/gzip'],
      ['a.heprep.zip', 'application/zip'],
      ['a.json', 'application/octet-stream'],
    ];
    for (const [name, type] of cases) assert.equal(eventFileType(name), type, name);
  });

  test('the page, under its policy: scripts and styles of its own origin only, no framing', async () => {
    const cases = [['/', 'text/html; charset=utf-8', 'page'], ['/viewer.js', 'text/javascript; charset=utf-8', 'console'], ['/viewer.css', 'text/css; charset=utf-8', 'body']];
    for (const [path, type, text] of cases) {
      const res = await get(path);
      assert.deepEqual([res.status, res.headers['content-type']], [200, type], path);
      assert.ok(res.body.includes(text));
      assert.deepEqual(securityHeaders(res.headers), PAGE, path);
    }
    for (const path of ['/api/files', '/files/missing.heprep', '/nowhere']) assert.deepEqual(securityHeaders((await get(path)).headers), PAGE, path);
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
    const events = await follow(
      (all) => all.some((e) => e.event === 'change'),
      () => writeFileSync(join(folder, 'DROVEvent_1_2_0.heprep'), golden),
    );
    assert.deepEqual(events[0].data.map((f) => f.name), ['DROVEvent_1_1_0.heprep', 'link-in.heprep']);
    assert.deepEqual(events[1].data.added.map((f) => f.name), ['DROVEvent_1_2_0.heprep']);
  });
});

describe('the live stream, as the page follows the folder', () => {
  test('a file rewritten in place long after it was written is told, with its new size and tag; one removed is told gone', async () => {
    const name = 'DROVEvent_1_7_0.heprep';
    const path = join(folder, name);
    writeFileSync(path, 'first');
    utimesSync(path, new Date(2020, 0, 1), new Date(2020, 0, 1));
    try {
      // The file as the page first knows it: in the listing, or added just after.
      const known = (events) => events.flatMap((e) => (e.event === 'list' ? e.data : e.data.added)).find((f) => f.name === name);
      const before = known(await follow((events) => known(events) !== undefined));
      assert.equal(before.size, 5);
      const events = await follow(
        (all) => all.some((e) => e.event === 'change' && e.data.updated.some((f) => f.name === name)),
        () => writeFileSync(path, 'the second state'),
      );
      const after = events.find((e) => e.event === 'change').data.updated.find((f) => f.name === name);
      assert.equal(after.size, 'the second state'.length);
      assert.equal(after.tag, (await get(`/files/${name}`, { method: 'HEAD' })).headers.etag);
      assert.deepEqual(JSON.parse((await get('/api/files')).body).find((f) => f.name === name), after);
      const gone = await follow((all) => all.some((e) => e.event === 'change' && e.data.removed.includes(name)), () => rmSync(path));
      assert.ok(!gone.find((e) => e.event === 'change').data.removed.includes('DROVEvent_1_1_0.heprep'));
    } finally {
      rmSync(path, { force: true });
    }
  });
});

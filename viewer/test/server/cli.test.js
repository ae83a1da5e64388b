import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { hostname } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { gunzipSync } from 'node:zlib';
import { run, serve } from '../support/ev-view.js';
import { remove, scratch } from '../support/folders.js';
import { goldenEvent } from '../support/paths.js';

const root = scratch('cli');
after(() => remove(root));
const folder = join(root, 'events');
mkdirSync(folder);
const golden = readFileSync(goldenEvent, 'utf8');
writeFileSync(join(folder, 'DROVEvent_1_1_0.heprep'), golden);
// A value that would end the page's script element if it went in as it stands.
writeFileSync(join(folder, 'DROVEvent_1_1_1.heprep'), golden.replace('name="DrawAs"', 'name="Note" value="</script><script>alert(1)</script>"/><heprep:attvalue name="DrawAs"'));

describe('usage errors end with status 2 and say what is wrong, with a hint in place of the whole help', () => {
  const cases = [
    [[], /no folder given/],
    [[folder, folder], /one folder only/],
    [['--static', folder], /--static needs -o/],
    [['--port', 'http', folder], /not a port number/],
    [['--port', '70000', folder], /not a port number/],
    [['--static', folder, '-o', 'x.html', '--max-mb', '0'], /not a positive number/],
    [['--frobnicate', folder], /Unknown option/],
    [['-o', 'x.html', folder], /go with --static/],
    [['--static', folder, '-o', 'x.html', '--port', '1'], /does not go with --static/],
  ];
  for (const [args, message] of cases) {
    test(args.join(' ') || '(nothing)', async () => {
      const { status, stderr } = await run(args);
      assert.equal(status, 2);
      assert.match(stderr, message);
      assert.match(stderr, /^ev-view: [^\n]+\nTry 'ev-view --help' for more information\.\n$/);
    });
  }
});

describe('a folder with no event files', () => {
  const empty = join(root, 'empty');
  mkdirSync(empty);
  writeFileSync(join(empty, 'notes.txt'), 'not an event');

  test('is served, and the terminal says there is nothing to show yet', async () => {
    const server = await serve([empty]);
    try {
      await new Promise((r) => setTimeout(r, 200));
      assert.match(server.output(), /no event files in \S*empty yet \(\.heprep, \.heprep\.gz, \.heprep\.zip or Phoenix \.json\); the list grows as they appear/);
      assert.deepEqual(await (await fetch(`${server.url}api/files`)).json(), []);
    } finally {
      await server.stop();
    }
  });

  test('written by --static: the page is written, with a warning that it shows no event', async () => {
    const page = join(root, 'empty-page.html');
    const { status, stderr } = await run(['--static', empty, '-o', page]);
    assert.equal(status, 0);
    assert.match(stderr, /warning: \S*empty holds no event files \(.*\): the page shows none/);
    assert.ok(existsSync(page));
  });
});

test('a folder that is not there ends with status 1', async () => {
  const { status, stderr } = await run([join(root, 'missing')]);
  assert.equal(status, 1);
  assert.match(stderr, /missing: no such folder/);
});

describe('--static', () => {
  test('writes one page holding every event file, with nothing that ends its scripts early', async () => {
    const page = join(root, 'page.html');
    const { status, stdout } = await run(['--static', folder, '-o', page]);
    assert.equal(status, 0);
    assert.match(stdout, /2 event files in one page of [\d.]+ MB/);
    const html = readFileSync(page, 'utf8');
    assert.equal(html.match(/<\/script/gi).length, 2);
    const data = JSON.parse(/<script type="application\/json" id="ev-embedded">(.*?)<\/script>/s.exec(html)[1]);
    assert.deepEqual(data.files.map((f) => f.name), ['DROVEvent_1_1_0.heprep', 'DROVEvent_1_1_1.heprep']);
    assert.equal(gunzipSync(Buffer.from(data.files[0].data, 'base64')).toString('utf8'), golden);
  });

  test('refuses a page past its size limit, writes nothing and says how to raise it', async () => {
    const page = join(root, 'too-large-page.html');
    const { status, stderr } = await run(['--static', folder, '-o', page, '--max-mb', '0.5']);
    assert.equal(status, 1);
    assert.match(stderr, /page\.html not written: the page would pass the limit of 0\.5 MB \(--max-mb 0\.5\); give --max-mb a larger limit/);
    assert.ok(!existsSync(page));
  });
});

describe('serving', () => {
  test('on loopback, on a free port it prints', async () => {
    const server = await serve([folder]);
    try {
      assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
      const listing = await (await fetch(`${server.url}api/files`)).json();
      assert.equal(listing.length, 2);
    } finally {
      await server.stop();
    }
  });

  test('beyond loopback: an address with a token, and a warning of what it gives', async () => {
    const server = await serve(['--host', '0.0.0.0', folder]);
    try {
      const port = new URL(server.url).port;
      assert.match(server.address, new RegExp(`^http://${hostname()}:${port}/\\?token=[\\w-]{32}$`));
      await new Promise((r) => setTimeout(r, 200));
      assert.match(server.output(), /warning: listening on 0\.0\.0\.0, beyond this machine: anyone who has the address above, token and all, can read every event file in /);
      const local = `http://127.0.0.1:${port}/api/files`;
      assert.equal((await fetch(local)).status, 403);
      assert.equal((await fetch(`${local}?token=${server.token}`)).status, 403);
      assert.equal((await (await fetch(local, { headers: { Authorization: `Bearer ${server.token}` } })).json()).length, 2);
    } finally {
      await server.stop();
    }
  });

  test('on loopback: no token and no warning', async () => {
    for (const host of ['127.0.0.1', 'localhost']) {
      const server = await serve(['--host', host, folder]);
      try {
        assert.equal(server.token, undefined);
        assert.match(server.address, new RegExp(`^http://${host}:\\d+/$`));
        await new Promise((r) => setTimeout(r, 200));
        assert.doesNotMatch(server.output(), /warning/);
      } finally {
        await server.stop();
      }
    }
  });

  test('a port in use ends with status 1 and says so', async () => {
    const blocker = createServer();
    await new Promise((resolve) => blocker.listen(0, '127.0.0.1', resolve));
    try {
      const { status, stderr } = await run(['--port', String(blocker.address().port), folder]);
      assert.equal(status, 1);
      assert.match(stderr, /port \d+ is in use/);
    } finally {
      blocker.close();
    }
  });

  test('--open starts the browser a setting names, with the address alone', async () => {
    const log = join(root, 'browser.log');
    const browser = join(root, 'fake-browser');
    writeFileSync(browser, `#!/bin/sh\nprintf '%s\\n' "$@" > '${log}'\n`);
    chmodSync(browser, 0o755);
    const server = await serve(['--open', folder], { ...process.env, EV_VIEW_BROWSER: browser });
    try {
      for (let i = 0; i < 50 && !existsSync(log); i++) await new Promise((r) => setTimeout(r, 100));
      assert.equal(readFileSync(log, 'utf8'), `${server.url}\n`);
    } finally {
      await server.stop();
    }
  });

  test('--open with no browser to be found says how to open the page', async () => {
    // A PATH with node on it and nothing else.
    const bin = join(root, 'only-node');
    mkdirSync(bin);
    symlinkSync(process.execPath, join(bin, 'node'));
    const server = await serve(['--open', folder], { PATH: bin });
    try {
      await new Promise((r) => setTimeout(r, 300));
      assert.match(server.output(), /no browser found \(set EV_VIEW_BROWSER to one\); open http:\/\/127\.0\.0\.1:\d+\/ in yours/);
    } finally {
      await server.stop();
    }
  });
});

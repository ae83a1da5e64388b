// ev-view: a browser event display for a folder of exported events.

import { realpathSync } from 'node:fs';
import { realpath, stat } from 'node:fs/promises';
import { hostname } from 'node:os';
import { dirname, join } from 'node:path';
import { parseArgs } from 'node:util';
// The bundler puts the version alone into the command.
import { version } from '../../package.json';
import { OPENED_FORMATS } from '../events/names.js';
import { findBrowser, openBrowser } from './browser.js';
import { FolderWatch } from './folder-watch.js';
import { createViewServer } from './server.js';
import { TooLarge, writeStaticPage } from './static-page.js';

const USAGE = `usage: ev-view [--host ADDRESS] [--port N] [--open] DIR
       ev-view --static DIR -o FILE.html [--max-mb N]

Shows the event files of DIR (${OPENED_FORMATS})
in a browser. The server listens on 127.0.0.1 (--host to listen elsewhere), on
a free port unless --port is given, and serves the page and DIR's event files
only, read-only; the list grows as new files appear in DIR. Beyond loopback
the address it prints carries a random token, which the page keeps for its
tab and sends with each request: anyone who has that address can read DIR.

  --host ADDRESS   address to listen on (default 127.0.0.1)
  --port N         port to listen on (default: a free one, printed)
  --open           start a browser on the page (EV_VIEW_BROWSER or BROWSER
                   names one; else xdg-open, chromium or firefox on PATH)
  --static DIR     write one self-contained page with DIR's events instead
  -o, --output F   the page to write (with --static)
  --max-mb N       refuse a page larger than N MB (default 25)
  -h, --help       this text
  --version        the version

Exit status: 0 on success, 1 when the folder cannot be read, the page would be
too large or cannot be written, 2 for a usage error.`;

const DEFAULT_MAX_MB = 25;

class UsageError extends Error {}

function options(argv) {
  let parsed;
  try {
    parsed = parseArgs({
      args: argv,
      allowPositionals: true,
      options: {
        host: { type: 'string' },
        port: { type: 'string' },
        open: { type: 'boolean' },
        static: { type: 'string' },
        output: { type: 'string', short: 'o' },
        'max-mb': { type: 'string' },
        help: { type: 'boolean', short: 'h' },
        version: { type: 'boolean' },
      },
    });
  } catch (e) {
    throw new UsageError(e.message);
  }
  const { values, positionals } = parsed;
  if (values.help || values.version) return values;
  if (values.static !== undefined) {
    if (positionals.length) throw new UsageError(`unexpected argument ${positionals[0]}`);
    if (!values.output) throw new UsageError('--static needs -o FILE.html');
    for (const o of ['host', 'port', 'open']) if (values[o] !== undefined) throw new UsageError(`--${o} does not go with --static`);
  } else {
    if (positionals.length !== 1) throw new UsageError(positionals.length ? 'one folder only' : 'no folder given');
    if (values.output || values['max-mb']) throw new UsageError('-o and --max-mb go with --static');
  }
  const port = values.port === undefined ? 0 : Number(values.port);
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new UsageError(`--port ${values.port} is not a port number`);
  const maxMb = values['max-mb'] === undefined ? DEFAULT_MAX_MB : Number(values['max-mb']);
  if (!(maxMb > 0)) throw new UsageError(`--max-mb ${values['max-mb']} is not a positive number`);
  return { ...values, folder: values.static ?? positionals[0], port, maxMb };
}

async function folderOf(path) {
  const info = await stat(path).catch(() => null);
  if (!info) throw new Error(`${path}: no such folder`);
  if (!info.isDirectory()) throw new Error(`${path}: not a folder`);
  return realpath(path);
}

// The page lies at a fixed path from the command's own folder (bin/ev-view
// serves share/<package>/viewer/), set when the command is bundled; the real
// path, so that a link to the command elsewhere finds it too.
const pageDir = () => join(dirname(realpathSync(process.argv[1])), EV_VIEW_PAGE_FROM_COMMAND);

async function writePage(o) {
  const realFolder = await folderOf(o.folder);
  const watch = new FolderWatch(realFolder);
  await watch.scan({ settle: false });
  const files = watch.list();
  try {
    const bytes = await writeStaticPage({ realFolder, files, pageDir: pageDir(), output: o.output, maxBytes: o.maxMb * 1e6 });
    console.log(`ev-view: ${o.output}: ${files.length} event file${files.length === 1 ? '' : 's'} in one page of ${(bytes / 1e6).toFixed(1)} MB`);
    if (files.length === 0) console.error(`ev-view: warning: ${o.folder} holds no event files (${OPENED_FORMATS}): the page shows none`);
  } catch (e) {
    if (e instanceof TooLarge) throw new Error(`${o.output} not written: ${e.message} (--max-mb ${o.maxMb}); give --max-mb a larger limit or a folder with fewer events`);
    throw new Error(`${o.output}: ${e.message}`);
  }
}

async function serve(o) {
  await folderOf(o.folder);
  const host = o.host ?? '127.0.0.1';
  const server = await createViewServer({ folder: o.folder, pageDir: pageDir() });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(o.port, host, resolve);
  }).catch((e) => {
    throw new Error(e.code === 'EADDRINUSE' ? `port ${o.port} is in use: give another with --port, or none for a free one` : `cannot listen on ${host}: ${e.message}`);
  });
  // Listening on every address: the machine's name is what others reach it by.
  const url = server.pageAddress(['0.0.0.0', '::'].includes(server.address().address) ? hostname() : host);
  console.log(`ev-view: showing ${o.folder} on ${url} (Ctrl-C to stop)`);
  if (server.watch.list().length === 0) console.log(`ev-view: no event files in ${o.folder} yet (${OPENED_FORMATS}); the list grows as they appear`);
  if (server.beyondLoopback()) {
    console.error(
      `ev-view: warning: listening on ${host}, beyond this machine: anyone who has the address above, token and all, can read every event file in ${o.folder}`,
    );
  }
  if (o.open) {
    const browser = findBrowser();
    if (browser) openBrowser(browser, url);
    else console.log(`ev-view: no browser found (set EV_VIEW_BROWSER to one); open ${url} in yours`);
  }
  for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(0));
}

async function main(argv) {
  let o;
  try {
    o = options(argv);
  } catch (e) {
    if (!(e instanceof UsageError)) throw e;
    console.error(`ev-view: ${e.message}\nTry 'ev-view --help' for more information.`);
    return 2;
  }
  if (o.help) {
    console.log(USAGE);
    return 0;
  }
  if (o.version) {
    console.log(`ev-view ${version}`);
    return 0;
  }
  try {
    await (o.static !== undefined ? writePage(o) : serve(o));
    return undefined;
  } catch (e) {
    console.error(`ev-view: ${e.message}`);
    return 1;
  }
}

main(process.argv.slice(2)).then((status) => {
  if (status !== undefined) process.exitCode = status;
});

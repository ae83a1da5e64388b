// Bundles the page (viewer.js with index.html and viewer.css beside it) and
// the ev-view command (one Node script) with esbuild.
//
//   node build.mjs --page DIR --command FILE

import { build } from 'esbuild';
import { chmod, copyFile, mkdir } from 'node:fs/promises';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const here = dirname(fileURLToPath(import.meta.url));
const { values } = parseArgs({ options: { page: { type: 'string' }, command: { type: 'string' } } });
if (!values.page || !values.command) {
  console.error('usage: node build.mjs --page DIR --command FILE');
  process.exit(2);
}

await mkdir(values.page, { recursive: true });
await mkdir(dirname(values.command), { recursive: true });

await build({
  entryPoints: [join(here, 'src/page/main.js')],
  outfile: join(values.page, 'viewer.js'),
  bundle: true,
  format: 'iife',
  minify: true,
  sourcemap: false,
  target: 'es2020',
  legalComments: 'none',
  loader: { '.heprep': 'text' },
  // Phoenix needs neither Angular, nor ROOT's library, nor the dat.GUI menu
  // for what the page does.
  alias: {
    '@angular/core': join(here, 'src/stubs/angular-core.js'),
    'dat.gui': join(here, 'src/stubs/dat-gui.js'),
    jsroot: join(here, 'src/stubs/jsroot.js'),
    'jsroot/geom': join(here, 'src/stubs/jsroot.js'),
  },
  logLevel: 'warning',
});
for (const file of ['index.html', 'viewer.css']) await copyFile(join(here, 'src/page', file), join(values.page, file));

// The command finds the page from its own folder, by the path that leads there
// in the build tree, which is laid out as an installation is.
await build({
  entryPoints: [join(here, 'src/server/cli.js')],
  define: { EV_VIEW_PAGE_FROM_COMMAND: JSON.stringify(relative(dirname(values.command), values.page)) },
  outfile: values.command,
  bundle: true,
  platform: 'node',
  format: 'cjs',
  target: 'node18',
  banner: { js: '#!/usr/bin/env node' },
  logLevel: 'warning',
});
await chmod(values.command, 0o755);

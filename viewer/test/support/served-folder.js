// An ev-view server over a scratch folder, on a free loopback port, for the
// server's own tests: the folder of event files and a stand-in page beside it.

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createViewServer } from '../../src/server/server.js';
import { remove } from './folders.js';

// The folders below root: `folder` for event files, `pageDir` for the page.
export function servedFolders(root) {
  const folders = { folder: join(root, 'events'), pageDir: join(root, 'page') };
  mkdirSync(folders.folder);
  mkdirSync(folders.pageDir);
  return folders;
}

// A page whose files exist, for tests that do not look into them.
export function standInPage(pageDir) {
  for (const n of ['index.html', 'viewer.js', 'viewer.css']) writeFileSync(join(pageDir, n), 'x');
}

// Starts a server with the options (folder and pageDir among them); resolves to it and its port.
export async function listening(options) {
  const server = await createViewServer(options);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, port: server.address().port };
}

// Stops the server, its open connections too, and removes root.
export function stopped(server, root) {
  server?.close();
  server?.closeAllConnections?.();
  remove(root);
}

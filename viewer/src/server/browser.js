// Starting the user's browser on the page, when one can be found: the
// program named by EV_VIEW_BROWSER or BROWSER, else xdg-open, else a
// Chromium or Firefox on PATH. It is started with the address as its one
// argument, no shell.

import { spawn } from 'node:child_process';
import { accessSync, constants } from 'node:fs';
import { basename, delimiter, isAbsolute, join } from 'node:path';

const CANDIDATES = ['xdg-open', 'chromium', 'chromium-browser', 'google-chrome', 'firefox'];

// The program's full path (an absolute one as it is) if it can be run, else null.
export function onPath(program, env) {
  const dirs = isAbsolute(program) ? [''] : (env.PATH ?? '').split(delimiter).filter(Boolean);
  for (const dir of dirs) {
    const full = dir ? join(dir, program) : program;
    try {
      accessSync(full, constants.X_OK);
      return full;
    } catch {
      // not here
    }
  }
  return null;
}

// The browser program to start, or null.
export function findBrowser(env = process.env) {
  for (const setting of [env.EV_VIEW_BROWSER, env.BROWSER]) {
    if (setting) return onPath(setting, env);
  }
  for (const program of CANDIDATES) {
    const found = onPath(program, env);
    if (found) return found;
  }
  return null;
}

export function openBrowser(program, url) {
  const args = [url];
  // Chromium will not start as root without it.
  if (/chrom/.test(basename(program)) && process.getuid?.() === 0) args.unshift('--no-sandbox');
  const child = spawn(program, args, { detached: true, stdio: 'ignore' });
  child.on('error', () => {});
  child.unref();
}

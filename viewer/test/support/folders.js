// Scratch folders of event files for the tests and the benchmark: the
// exporter's own output of the bundled sample, compressed and archived
// copies made with the standard tools (python3's gzip and zipfile).

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { evExport, sampleSpills } from './paths.js';

export function scratch(label) {
  return mkdtempSync(join(tmpdir(), `ev-view-${label}-`));
}

export function remove(folder) {
  rmSync(folder, { recursive: true, force: true });
}

// Exports the bundled sample spills (50 events) into folder, in the
// exporter's --format forms (its default without); returns the .heprep file
// names, sorted. The exporter keeps a temporary file in its working folder,
// so each run gets a folder of its own.
export function exportSample(folder, formats) {
  const work = scratch('export-work');
  const formatArgs = formats ? ['--format', formats] : [];
  try {
    execFileSync(evExport, ['--quiet', ...formatArgs, '--dest', folder, sampleSpills], { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });
  } finally {
    remove(work);
  }
  return readdirSync(folder).filter((n) => n.endsWith('.heprep')).sort();
}

const PYTHON_GZIP = 'import gzip, shutil, sys\nwith open(sys.argv[1], "rb") as i, gzip.open(sys.argv[2], "wb") as o: shutil.copyfileobj(i, o)';
const PYTHON_ZIP =
  'import os, sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:\n    for f in sys.argv[2:]: z.write(f, os.path.basename(f))';

export function gzipFile(source, target) {
  execFileSync('python3', ['-c', PYTHON_GZIP, source, target]);
}

export function zipFiles(target, sources) {
  execFileSync('python3', ['-c', PYTHON_ZIP, target, ...sources]);
}

// Where the tests find the source tree, the build and its programs. CTest
// passes them in the environment; run by hand, they default to build/.

import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const viewerDir = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const sourceDir = process.env.EV_SOURCE_DIR ?? resolve(viewerDir, '..');
export const buildDir = process.env.EV_BUILD_DIR ?? join(sourceDir, 'build');
export const evView = process.env.EV_VIEW_COMMAND ?? join(buildDir, 'bin', 'ev-view');
export const evExport = process.env.EV_EXPORT_COMMAND ?? join(buildDir, 'bin', 'ev-export');

export const bundledGeometry = join(sourceDir, 'src', 'utilities', 'event-viewer', 'DetectorGeometry.heprep');
export const goldenEvent = join(sourceDir, 'tests', 'data', 'export', 'full_event.heprep');
export const sampleSpills = join(sourceDir, 'data', 'sample', 'spills.jsonl');
export const fixtures = join(viewerDir, 'test', 'fixtures');

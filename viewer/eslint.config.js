// eslint's recommended rules over the whole of ev-view: the page, the server,
// the readers they share, the tests, the benchmarks and the build script.
import js from '@eslint/js';
import globals from 'globals';

export default [
  js.configs.recommended,
  { linterOptions: { reportUnusedDisableDirectives: 'error' } },
  // The page and its parse worker (the page's own script) run in a browser.
  { files: ['src/page/**', 'src/stubs/**'], languageOptions: { globals: { ...globals.browser, ...globals.worker } } },
  // The readers of event files serve the page and the server alike.
  { files: ['src/events/**', 'src/heprep/**'], languageOptions: { globals: globals['shared-node-browser'] } },
  { files: ['src/server/**', 'test/**', 'bench/**', '*.js', '*.mjs'], languageOptions: { globals: globals.node } },
  // build.mjs sets the page's place when it bundles the command.
  { files: ['src/server/cli.js'], languageOptions: { globals: { EV_VIEW_PAGE_FROM_COMMAND: 'readonly' } } },
  // The browser tests and the benchmarks hand functions to the page they
  // drive (page.evaluate, waitForFunction), written beside the Node code that
  // sends them: those run in the page, with its globals.
  { files: ['test/browser/**', 'test/support/**', 'bench/**'], languageOptions: { globals: globals.browser } },
];

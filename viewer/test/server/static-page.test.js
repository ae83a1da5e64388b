// The --static page's inline parts: whatever the names and the texts hold,
// each script and style element ends where it should, and the page's
// policy allows exactly the script and the style it carries.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, test } from 'node:test';
import { gunzipSync } from 'node:zlib';
import { writeStaticPage } from '../../src/server/static-page.js';
import { remove, scratch } from '../support/folders.js';
import { viewerDir } from '../support/paths.js';

const root = scratch('static-page');
after(() => remove(root));

// The real page's markup, with a script and a style that hold what would end
// their elements or open a comment that swallows the end.
const pageDir = join(root, 'page');
mkdirSync(pageDir);
copyFileSync(join(viewerDir, 'src', 'page', 'index.html'), join(pageDir, 'index.html'));
const SCRIPT = 'const a = "</script><script>alert(1)</script>", b = "<!--<script>", c = "</SCRIPT >";';
const STYLE = 'body::after { content: "</style><script>alert(1)</script>"; } /* <!-- */';
writeFileSync(join(pageDir, 'viewer.js'), SCRIPT);
writeFileSync(join(pageDir, 'viewer.css'), STYLE);

// Names that would end the data's element or put the parser into a state
// where its end tag no longer ends it. A name holding "/" cannot be a file
// name; such a name is put in a folder of that path.
const NAMES = [
  'DROVEvent_1_1_0 <!--<script>.heprep',
  'DROVEvent_1_1_1 </script><script>alert(1)</script>.heprep',
  'DROVEvent_1_1_2 </SCRIPT >.heprep',
  'DROVEvent_1_1_3 <!-- -->.heprep',
  'DROVEvent_1_1_4 <script>.heprep',
];

const hash = (text) => `'sha256-${createHash('sha256').update(text).digest('base64')}'`;

// The elements whose text the HTML parser takes raw (script, style, title),
// in page order, each ended where the parser ends it: at the first "</tag"
// whatever comes before. The escapes must keep the parser out of any state
// where that is not so, which no "<" and no "<!--" in the text ensure.
function rawTextElements(html) {
  const found = [];
  const open = /<(script|style|title)\b[^>]*>/gi;
  for (let m = open.exec(html); m; m = open.exec(html)) {
    const start = m.index + m[0].length;
    const end = html.toLowerCase().indexOf(`</${m[1].toLowerCase()}`, start);
    found.push({ name: m[1], tag: m[0], text: html.slice(start, end) });
    open.lastIndex = end;
  }
  return found;
}
const elements = (html, name) => rawTextElements(html).filter((e) => e.name === name);

test('hostile names and texts leave every element of the page whole', async () => {
  const folder = join(root, 'ev<!--<script>&amp;');
  for (const name of NAMES) {
    mkdirSync(dirname(join(folder, name)), { recursive: true });
    writeFileSync(join(folder, name), `<heprep:heprep name="${name}"/>\n`);
  }
  const output = join(root, 'page.html');
  const files = NAMES.map((name) => ({ name, size: 1, mtime: 0 }));
  await writeStaticPage({ realFolder: folder, files, pageDir, output, maxBytes: 1e6 });
  const html = readFileSync(output, 'utf8');

  const scripts = elements(html, 'script');
  assert.deepEqual(scripts.map((s) => s.tag), ['<script type="application/json" id="ev-embedded">', '<script>']);
  const [data, script] = scripts;
  // Not one "<" in the data: nothing in it can be markup.
  assert.ok(!data.text.includes('<'), data.text.slice(0, 200));
  const embedded = JSON.parse(data.text).files;
  assert.deepEqual(embedded.map((f) => f.name), NAMES);
  assert.equal(gunzipSync(Buffer.from(embedded[1].data, 'base64')).toString(), `<heprep:heprep name="${NAMES[1]}"/>\n`);
  // The script and the style arrive whole, the same program and rules.
  assert.ok(!/<!--|<\/script/i.test(script.text), script.text);
  assert.equal(new Function(`${script.text}; return [a, b, c];`)().join(''), '</script><script>alert(1)</script><!--<script></SCRIPT >');
  const [style] = elements(html, 'style');
  assert.ok(!/<!--|<\/style/i.test(style.text), style.text);
  assert.ok(html.trimEnd().endsWith('</html>'));
  assert.match(elements(html, 'title')[0].text, /^ev-view: ev!--script>amp;$/);

  // The policy: before anything it governs, naming that script and that style.
  const policy = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(html);
  assert.ok(policy && policy.index < html.indexOf('<style>') && policy.index < html.indexOf('<script'));
  const directives = Object.fromEntries(policy[1].split('; ').map((d) => [d.split(' ')[0], d.split(' ').slice(1).join(' ')]));
  assert.deepEqual(directives, {
    'default-src': "'none'",
    'script-src': hash(script.text),
    'style-src': hash(style.text),
    'img-src': "'self' data: blob:",
    'connect-src': "'none'",
    'base-uri': "'none'",
    'form-action': "'none'",
    'object-src': "'none'",
  });
});

test('a built page with no place for the policy is refused, and nothing is written', async () => {
  const bare = join(root, 'bare-page');
  mkdirSync(bare);
  writeFileSync(join(bare, 'index.html'), readFileSync(join(pageDir, 'index.html'), 'utf8').replace('<meta charset="utf-8">', ''));
  copyFileSync(join(pageDir, 'viewer.js'), join(bare, 'viewer.js'));
  copyFileSync(join(pageDir, 'viewer.css'), join(bare, 'viewer.css'));
  const output = join(root, 'bare.html');
  await assert.rejects(writeStaticPage({ realFolder: root, files: [], pageDir: bare, output, maxBytes: 1e6 }), /no <meta charset="utf-8"> to put its policy after/);
  assert.ok(!existsSync(output) && !existsSync(`${output}.partial`));
});

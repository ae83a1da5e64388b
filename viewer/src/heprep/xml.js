// A small non-validating XML scanner: it walks one document and reports each
// element start and end to the caller, with entities decoded. It checks what a
// reader needs to trust the tree (names, quoting, nesting, a single root, an
// end), and throws XmlError with the line of the fault otherwise.

export class XmlError extends Error {
  constructor(message, line) {
    super(line ? `line ${line}: ${message}` : message);
    this.name = 'XmlError';
    this.line = line;
  }
}

const NAME = /[A-Za-z_:\u00C0-\uFFFF][-A-Za-z0-9_.:\u00B7\u00C0-\uFFFF]*/y;
const SPACE = /[ \t\r\n]*/y;
const ENTITIES = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

export function lineAt(text, pos) {
  let line = 1;
  for (let i = text.indexOf('\n'); i !== -1 && i < pos; i = text.indexOf('\n', i + 1)) line++;
  return line;
}

function decodeEntities(raw, fail) {
  if (!raw.includes('&')) return raw;
  return raw.replace(/&([^;&]*);?/g, (whole, body) => {
    if (!whole.endsWith(';')) fail(`unterminated entity "${whole}"`);
    if (body[0] === '#') {
      const code = body[1] === 'x' ? parseInt(body.slice(2), 16) : parseInt(body.slice(1), 10);
      if (!Number.isInteger(code) || code < 1 || code > 0x10ffff) fail(`bad character reference "${whole}"`);
      return String.fromCodePoint(code);
    }
    if (!(body in ENTITIES)) fail(`unknown entity "${whole}"`);
    return ENTITIES[body];
  });
}

// Calls handler.start(name, attributes, offset) and handler.end(name) for every
// element, in document order (offset: where its start tag begins). Text content is checked for stray markup and otherwise
// skipped: HepRep carries everything in attributes.
export function scanXml(text, handler) {
  let pos = 0;
  let depth = 0;
  let rootSeen = false;
  const open = [];
  const fail = (message, at = pos) => {
    throw new XmlError(message, lineAt(text, at));
  };
  const expectEnd = (marker, what) => {
    const end = text.indexOf(marker, pos);
    if (end === -1) fail(`${what} is not closed (the file ends inside it)`);
    pos = end + marker.length;
  };
  const readName = () => {
    if (pos >= text.length) fail('the file ends inside a tag (truncated?)');
    NAME.lastIndex = pos;
    const m = NAME.exec(text);
    if (!m) fail('a name was expected');
    pos = NAME.lastIndex;
    return m[0];
  };
  const skipSpace = () => {
    SPACE.lastIndex = pos;
    SPACE.exec(text);
    const moved = SPACE.lastIndex !== pos;
    pos = SPACE.lastIndex;
    return moved;
  };

  if (text.charCodeAt(0) === 0xfeff) pos = 1;
  while (pos < text.length) {
    const lt = text.indexOf('<', pos);
    const stop = lt === -1 ? text.length : lt;
    if (stop > pos) {
      const between = text.slice(pos, stop);
      if (depth === 0 && between.trim() !== '') fail('text outside the root element', pos);
      if (between.includes(']]>')) fail('"]]>" in text', pos);
      pos = stop;
      if (lt === -1) break;
    }
    if (text.startsWith('<!--', pos)) {
      expectEnd('-->', 'a comment');
    } else if (text.startsWith('<![CDATA[', pos)) {
      if (depth === 0) fail('character data outside the root element');
      expectEnd(']]>', 'a CDATA section');
    } else if (text.startsWith('<?', pos)) {
      expectEnd('?>', 'a processing instruction');
    } else if (text.startsWith('<!DOCTYPE', pos)) {
      if (rootSeen) fail('a document type after the root element');
      const bracket = text.indexOf('[', pos);
      const close = text.indexOf('>', pos);
      if (bracket !== -1 && (close === -1 || bracket < close)) expectEnd(']>', 'a document type');
      else expectEnd('>', 'a document type');
    } else if (text[pos + 1] === '/') {
      const at = pos;
      pos += 2;
      const name = readName();
      skipSpace();
      if (pos >= text.length) fail(`end tag </${name}> is not closed (the file ends inside it)`, at);
      if (text[pos] !== '>') fail(`end tag </${name}> is not closed`, at);
      pos++;
      const expected = open.pop();
      if (expected === undefined) fail(`end tag </${name}> without a start tag`, at);
      if (expected !== name) fail(`end tag </${name}> where </${expected}> was expected`, at);
      depth--;
      handler.end(name);
    } else {
      const at = pos;
      pos++;
      if (depth === 0 && rootSeen) fail('a second root element', at);
      const name = readName();
      const attributes = {};
      for (;;) {
        const spaced = skipSpace();
        if (pos >= text.length) fail(`start tag <${name}> is not closed (the file ends inside it)`, at);
        const c = text[pos];
        if (c === '>' || (c === '/' && text[pos + 1] === '>')) break;
        if (!spaced) fail(`blank expected before an attribute of <${name}>`);
        const attrName = readName();
        skipSpace();
        if (pos >= text.length) fail(`start tag <${name}> is not closed (the file ends inside it)`, at);
        if (text[pos] !== '=') fail(`attribute ${attrName} of <${name}> has no value`);
        pos++;
        skipSpace();
        if (pos >= text.length) fail(`start tag <${name}> is not closed (the file ends inside it)`, at);
        const quote = text[pos];
        if (quote !== '"' && quote !== "'") fail(`value of attribute ${attrName} is not quoted`);
        const close = text.indexOf(quote, pos + 1);
        if (close === -1) fail(`value of attribute ${attrName} is not closed (the file ends inside it)`);
        const raw = text.slice(pos + 1, close);
        if (raw.includes('<')) fail(`"<" in the value of attribute ${attrName}`);
        if (Object.prototype.hasOwnProperty.call(attributes, attrName)) fail(`attribute ${attrName} given twice`);
        attributes[attrName] = decodeEntities(raw, (m) => fail(m));
        pos = close + 1;
      }
      rootSeen = true;
      const empty = text[pos] === '/';
      pos += empty ? 2 : 1;
      handler.start(name, attributes, at);
      if (empty) {
        handler.end(name);
      } else {
        open.push(name);
        depth++;
      }
    }
  }
  if (open.length) fail(`the file ends inside <${open[open.length - 1]}> (truncated?)`, text.length);
  if (!rootSeen) fail('no root element (empty or not XML)', text.length);
}

// HepRep 1 reader: the text of one HepRep XML document → a plain tree of
// types, instances, primitives and points, each with its attribute
// definitions and values in file order. It touches no DOM, network or global
// state. The XML itself is checked by saxes, a strict streaming parser.
// Elements are matched by local name, so any namespace prefix (or none) is
// read; elements HepRep does not define are skipped with their content.

import { SaxesParser } from 'saxes';

export class HepRepError extends Error {
  constructor(message) {
    super(message);
    this.name = 'HepRepError';
  }
}

// Which children each element may hold; anything else is skipped.
const CHILDREN = {
  heprep: ['type', 'attdef', 'attvalue'],
  type: ['type', 'instance', 'primitive', 'point', 'attdef', 'attvalue'],
  instance: ['type', 'primitive', 'point', 'attdef', 'attvalue'],
  primitive: ['point', 'attdef', 'attvalue'],
  point: ['attdef', 'attvalue'],
  attdef: [],
  attvalue: [],
};

const localName = (name) => name.slice(name.indexOf(':') + 1);

// How deep HepRep elements may nest. The tree is walked by recursion
// further on (attribute scopes, the type tree, the display's groups), so a
// file nested deeper is refused here with a message, not by a stack overflow.
const MAX_DEPTH = 1000;

// HepRep numbers are xsd:double (NaN, INF, -INF); C++ writers print nan and inf.
export function parseNumber(text) {
  const t = text.trim();
  if (/^[+-]?inf(inity)?$/i.test(t)) return t[0] === '-' ? -Infinity : Infinity;
  return t === '' ? NaN : Number(t);
}

function node(kind) {
  const n = { kind, attDefs: [], attValues: [] };
  if (kind === 'heprep' || kind === 'type' || kind === 'instance') n.types = [];
  if (kind === 'type') n.instances = [];
  if (kind === 'type' || kind === 'instance') n.primitives = [];
  if (kind !== 'point' && kind !== 'heprep') n.points = [];
  return n;
}

function required(attributes, name, element) {
  const value = attributes[name];
  if (value === undefined) throw new HepRepError(`<${element}> without its "${name}" attribute`);
  return value;
}

function build(kind, attributes) {
  const n = node(kind);
  if (kind === 'type') {
    n.name = required(attributes, 'name', 'type');
    if (attributes.version !== undefined) n.version = attributes.version;
  } else if (kind === 'point') {
    for (const axis of ['x', 'y', 'z']) n[axis] = parseNumber(required(attributes, axis, 'point'));
  }
  return n;
}

function attach(parent, child, attributes) {
  switch (child) {
    case 'attdef':
      parent.attDefs.push({
        name: required(attributes, 'name', 'attdef'),
        desc: attributes.desc ?? '',
        type: attributes.type ?? '',
        extra: attributes.extra ?? '',
      });
      return null;
    case 'attvalue': {
      const value = { name: required(attributes, 'name', 'attvalue'), value: attributes.value ?? '' };
      if (attributes.showLabel !== undefined) value.showLabel = attributes.showLabel;
      parent.attValues.push(value);
      return null;
    }
    default: {
      const n = build(child, attributes);
      const list = { type: 'types', instance: 'instances', primitive: 'primitives', point: 'points' }[child];
      parent[list].push(n);
      return n;
    }
  }
}

// A fault saxes reports, reworded for the reader's message: its position
// prefix ("12:7: ") becomes words, and a fault found at the end of the text
// while the root element is still open says the file stops too early.
function xmlFault(parser, error, truncated) {
  let what = error.message.replace(/^\d+:\d+: /, '').replace(/\.$/, '');
  if (truncated) what = `the file ends too early (truncated?): ${what}`;
  return new HepRepError(`not a well-formed HepRep file: line ${parser.line}, column ${parser.column}: ${what}`);
}

// Returns { attDefs, attValues, types } of the document's root element.
// Throws HepRepError for a file that is not well-formed XML (a truncated one
// included) or whose root is not a HepRep element.
export function parse(text) {
  if (typeof text !== 'string') throw new HepRepError('the HepRep text is not a string');
  const stack = [];
  let root = null;
  let skipping = 0;
  let tagLine = 0;
  let atEnd = false;
  // Without namespace processing, prefixes need no declaration: files from
  // other producers that leave it out are read too.
  const parser = new SaxesParser({ xmlns: false, position: true });
  parser.on('error', (e) => {
    throw xmlFault(parser, e, atEnd && stack.length > 0);
  });
  // The line where the start tag begins: saxes has read the character after
  // its name, and a line break there (column back to 0) is on the next line.
  parser.on('opentagstart', () => {
    tagLine = parser.column === 0 ? parser.line - 1 : parser.line;
  });
  parser.on('opentag', ({ name, attributes }) => {
    const local = localName(name);
    if (skipping) {
      skipping++;
      return;
    }
    if (!root) {
      if (local !== 'heprep') throw new HepRepError(`the root element is <${name}>, not a HepRep <heprep>`);
      root = node('heprep');
      stack.push(root);
      return;
    }
    const parent = stack[stack.length - 1];
    if (!CHILDREN[parent.kind].includes(local)) {
      skipping = 1;
      return;
    }
    if (stack.length >= MAX_DEPTH) {
      throw new HepRepError(`line ${tagLine}: elements nested more than ${MAX_DEPTH} deep; the display reads HepRep files nested up to ${MAX_DEPTH} levels`);
    }
    let child;
    try {
      child = attach(parent, local, attributes);
    } catch (e) {
      if (e instanceof HepRepError) e.message = `line ${tagLine}: ${e.message}`;
      throw e;
    }
    // Leaf elements (attdef, attvalue) push a marker so their end tag pops it.
    stack.push(child ?? parent);
  });
  parser.on('closetag', () => {
    if (skipping) skipping--;
    else stack.pop();
  });
  parser.write(text);
  atEnd = true;
  parser.close();
  return { attDefs: root.attDefs, attValues: root.attValues, types: root.types };
}

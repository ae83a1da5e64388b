// The one interface the page draws an event through, whichever kind it is:
// what the event's bytes were unpacked to (events/unpack.js: { text } of a
// HepRep file, { phoenix } of a Phoenix event) → its scene, { types,
// drawables, ranges (per type id, scene/type-ranges.js), skipped: [message
// naming what was left out] }. Each kind of event is one entry of the table;
// past this file the page draws, picks, cuts and summarises scenes, and never
// asks which kind an event was.

import { checkPhoenixEvent } from '../../events/phoenix-check.js';
import { toDrawables } from '../../heprep/drawables.js';
import { parse } from '../../heprep/reader.js';
import { joinTypeTrees, phoenixDrawables } from './phoenix-drawables.js';
import { typeRanges } from './type-ranges.js';

// A Phoenix event, in the detector of the bundled HepRep geometry.
export function phoenixScene(eventData, detector) {
  const { event, skipped } = checkPhoenixEvent(eventData);
  const phoenix = phoenixDrawables(event);
  const { types, drawables } = joinTypeTrees(detector, phoenix);
  return { types, drawables, ranges: typeRanges(types, drawables), skipped: [...skipped, ...phoenix.skipped] };
}

// [the field of the unpacked event that holds it, its scene].
const EVENT_KINDS = [
  // A HepRep file, parsed off the page's thread (parse/parser.js).
  ['text', async (content, scenes) => ({ ...(await scenes.parser.parse(content.text)), skipped: [] })],
  ['phoenix', (content, scenes) => phoenixScene(content.phoenix, scenes.detector())],
];

export class EventScenes {
  // parser: parse/parser.js's; detectorText: the bundled geometry's HepRep
  // text, read the first time a Phoenix event needs it.
  constructor({ parser, detectorText }) {
    this.parser = parser;
    this.detectorText = detectorText;
    this.detectorDrawables = null;
  }

  detector() {
    this.detectorDrawables ??= toDrawables(parse(this.detectorText));
    return this.detectorDrawables;
  }

  // A promise of the scene of one unpacked event.
  async of(content) {
    const kind = EVENT_KINDS.find(([field]) => Object.hasOwn(content, field));
    if (!kind) throw new Error('holds no event this display draws');
    return kind[1](content, this);
  }
}

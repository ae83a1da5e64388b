// "Colour by type": every type of the event that draws something gets a
// colour of its own, so types the file draws alike (the straight and the
// helical fits are both red) can be told apart; the detector keeps the
// file's colours.

// Colours told apart with the common colour-blindnesses (Okabe and Ito's,
// then Tol's muted set, darkened where they would fade on the light
// background), each readable on the dark and the light one; none is near
// the detector's blue or grey, the selection's magenta, or the pure red the
// exporter draws every fit in.
export const PALETTE = ['#c47a00', '#009e73', '#cc79a7', '#d55e00', '#aa4499', '#999933', '#117733', '#cc6677', '#ee3377', '#7a5195'];

// [{ typeId, name, color ('#rrggbb') }] for the types that draw event objects
// of their own, in type order.
export function typeLegend(types, isEvent, own) {
  return types
    .filter((t) => isEvent[t.id] && own[t.id].length > 0)
    .map((t, i) => ({ typeId: t.id, name: t.name, color: PALETTE[i % PALETTE.length] }));
}

const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);

// Paints the layer's event objects in their legend colours, or, with no
// legend, back in the file's own colours.
export function paintByType(layer, legend) {
  const colorOf = new Map((legend ?? []).map((entry) => [entry.typeId, rgb(entry.color)]));
  for (const p of layer.pickables) {
    const attribute = p.object.geometry.attributes.color ?? p.object.geometry.attributes.markColor;
    p.fileColors ??= attribute.array.slice();
    const color = colorOf.get(p.typeId);
    if (color) for (let i = 0; i < attribute.array.length; i += 3) attribute.array.set(color, i);
    else attribute.array.set(p.fileColors);
    attribute.needsUpdate = true;
  }
}

// "Save": the view as a PNG with the event's run, spill and event
// (and the legend, when colours are by type) printed on it, handed to the
// browser as a download.

const PAD = 12;

function caption(context, lines, scale) {
  context.font = `600 ${Math.round(15 * scale)}px system-ui, sans-serif`;
  const lineHeight = Math.round(20 * scale);
  const width = Math.max(...lines.map((l) => context.measureText(l).width)) + 2 * PAD * scale;
  context.fillStyle = 'rgba(0, 0, 0, 0.6)';
  context.fillRect(0, 0, width, lines.length * lineHeight + PAD * scale);
  context.fillStyle = '#ffffff';
  context.textBaseline = 'top';
  lines.forEach((l, i) => context.fillText(l, PAD * scale, PAD * scale * 0.6 + i * lineHeight));
}

function legendBox(context, legend, height, scale) {
  context.font = `${Math.round(13 * scale)}px system-ui, sans-serif`;
  const lineHeight = Math.round(18 * scale);
  const swatch = Math.round(11 * scale);
  const width = Math.max(...legend.map((l) => context.measureText(l.name).width)) + swatch + 3 * PAD * scale;
  const top = height - legend.length * lineHeight - PAD * scale;
  context.fillStyle = 'rgba(0, 0, 0, 0.6)';
  context.fillRect(0, top - PAD * scale * 0.5, width, height - top + PAD * scale * 0.5);
  context.textBaseline = 'middle';
  legend.forEach((entry, i) => {
    const y = top + i * lineHeight + lineHeight / 2;
    context.fillStyle = entry.color;
    context.fillRect(PAD * scale, y - swatch / 2, swatch, swatch);
    context.fillStyle = '#ffffff';
    context.fillText(entry.name, PAD * scale * 2 + swatch, y);
  });
}

// The scales over the display (SVG markup, layout/axes.js), drawn on.
async function drawScales(context, markup, width, height) {
  const url = URL.createObjectURL(new Blob([markup], { type: 'image/svg+xml' }));
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    context.drawImage(image, 0, 0, width, height);
  } finally {
    URL.revokeObjectURL(url);
  }
}

// picture: a canvas holding the view (the engine's snapshot), drawn on;
// lines: the caption; legend: [{ name, color }] or null; scales: SVG markup.
export async function savePicture(picture, { lines, legend, scales, fileName }) {
  const context = picture.getContext('2d');
  const scale = globalThis.devicePixelRatio || 1;
  if (scales) await drawScales(context, scales, picture.width, picture.height);
  caption(context, lines, scale);
  if (legend?.length) legendBox(context, legend, picture.height, scale);
  return new Promise((resolve, reject) => {
    picture.toBlob((blob) => {
      if (!blob) return reject(new Error('the browser made no picture'));
      download(blob, fileName);
      resolve();
    }, 'image/png');
  });
}

// Hands the blob to the browser as a download of that name.
export function download(blob, fileName) {
  const url = URL.createObjectURL(blob);
  const link = Object.assign(document.createElement('a'), { href: url, download: fileName });
  document.body.append(link);
  link.click();
  link.remove();
  // The download has its own copy once it has started.
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// Pixels of a PNG screenshot (8-bit RGB or RGBA, not interlaced, as
// Chromium writes them), so a test can judge what the page shows.

import { inflateSync } from 'node:zlib';

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// { width, height, rgba: Uint8Array } of the image.
export function decodePng(buffer) {
  let offset = 8;
  let width;
  let height;
  let channels;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('latin1', offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colorType, , , interlace] = body.subarray(8, 13);
      if (depth !== 8 || interlace !== 0 || (colorType !== 2 && colorType !== 6)) throw new Error('unsupported PNG');
      channels = colorType === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += length + 12;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      pixels[y * stride + x] = (line[x] + predictor) & 255;
    }
  }
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    rgba.set(pixels.subarray(i * channels, i * channels + 3), i * 4);
    rgba[i * 4 + 3] = channels === 4 ? pixels[i * channels + 3] : 255;
  }
  return { width, height, rgba };
}

// How many pixels satisfy test(r, g, b).
export function countPixels({ rgba }, test) {
  let n = 0;
  for (let i = 0; i < rgba.length; i += 4) if (test(rgba[i], rgba[i + 1], rgba[i + 2])) n++;
  return n;
}

// How many pixels differ between two images of one size by more than a
// little in any channel.
export function differingPixels(a, b, tolerance = 24) {
  let n = 0;
  for (let i = 0; i < a.rgba.length; i += 4) {
    if (Math.abs(a.rgba[i] - b.rgba[i]) > tolerance || Math.abs(a.rgba[i + 1] - b.rgba[i + 1]) > tolerance || Math.abs(a.rgba[i + 2] - b.rgba[i + 2]) > tolerance) n++;
  }
  return n;
}

// Centres of the clusters of pixels satisfying test (pixels within `reach`
// of each other join), largest first: where to click a marker of a colour.
export function clusters({ width, height, rgba }, test, reach = 4) {
  const hits = [];
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      if (test(rgba[i], rgba[i + 1], rgba[i + 2])) hits.push([x, y]);
    }
  }
  const groups = [];
  for (const [x, y] of hits) {
    const g = groups.find((c) => Math.abs(c.x / c.n - x) <= reach * 3 && Math.abs(c.y / c.n - y) <= reach * 3);
    if (g) {
      g.x += x;
      g.y += y;
      g.n++;
    } else {
      groups.push({ x, y, n: 1 });
    }
  }
  return groups.sort((a, b) => b.n - a.n).map((g) => ({ x: g.x / g.n, y: g.y / g.n, pixels: g.n }));
}

// How many cells of size x size pixels differ between two pictures of one
// size (a cell differs when one of its pixels does by more than tolerance).
export function changedCells(a, b, size = 16, tolerance = 30) {
  let cells = 0;
  for (let cy = 0; cy + size <= a.height; cy += size) {
    for (let cx = 0; cx + size <= a.width; cx += size) {
      let differs = false;
      for (let y = cy; y < cy + size && !differs; y++) {
        for (let x = cx; x < cx + size; x++) {
          const i = (y * a.width + x) * 4;
          if (Math.abs(a.rgba[i] - b.rgba[i]) + Math.abs(a.rgba[i + 1] - b.rgba[i + 1]) + Math.abs(a.rgba[i + 2] - b.rgba[i + 2]) > tolerance) {
            differs = true;
            break;
          }
        }
      }
      if (differs) cells++;
    }
  }
  return cells;
}

// The part of a picture inside rect ({ x, y, width, height } in its pixels).
export function crop({ width, rgba }, rect) {
  const x0 = Math.round(rect.x);
  const y0 = Math.round(rect.y);
  const w = Math.floor(rect.width);
  const h = Math.floor(rect.height);
  const out = new Uint8Array(w * h * 4);
  for (let y = 0; y < h; y++) out.set(rgba.subarray(((y0 + y) * width + x0) * 4, ((y0 + y) * width + x0 + w) * 4), y * w * 4);
  return { width: w, height: h, rgba: out };
}

// Tick values for an axis: round numbers (1, 2 or 5 times a power of ten)
// about `count` of them across the range, which may run either way.

export function niceStep(span, count) {
  const raw = Math.abs(span) / Math.max(1, count);
  if (!(raw > 0) || !Number.isFinite(raw)) return 0;
  const power = 10 ** Math.floor(Math.log10(raw));
  const mantissa = raw / power;
  return (mantissa <= 1.5 ? 1 : mantissa <= 3.5 ? 2 : mantissa <= 7.5 ? 5 : 10) * power;
}

// The ticks from a to b: [value], ascending.
export function ticks(a, b, count) {
  const [low, high] = a <= b ? [a, b] : [b, a];
  const step = niceStep(high - low, count);
  if (!step) return [];
  const out = [];
  for (let v = Math.ceil(low / step) * step; v <= high + step * 1e-9; v += step) out.push(Math.abs(v) < step * 1e-9 ? 0 : v);
  return out;
}

// A tick's text: no more decimals than the step needs.
export function tickText(value, step) {
  const decimals = step >= 1 ? 0 : Math.min(6, Math.ceil(-Math.log10(step)));
  return value.toFixed(decimals);
}

// How long each press of the right arrow takes to show the next event, in ms.
export const NEXT_STEPS = 20;

export async function nextEvents(page) {
  const times = [];
  for (let i = 0; i < NEXT_STEPS; i++) {
    const before = await page.evaluate(() => document.body.dataset.shown);
    const start = performance.now();
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction((was) => document.body.dataset.shown !== was, { timeout: 30000, polling: 'raf' }, before);
    times.push(performance.now() - start);
  }
  return times;
}

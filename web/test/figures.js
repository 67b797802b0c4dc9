// Speed figures of the web build in headless Chromium at a phone's size,
// printed beside their goals (figures, not tests: nothing fails on them):
//   - the first title frame, over the loopback server and over an emulated
//     20 Mbit/s link with 40 ms latency (DevTools network throttling);
//   - the longest gap between two frames while a few taps play;
//   - what writing the store out to IndexedDB costs after a committed
//     frame, and how large the saved files (the WAL too) grow meanwhile.
//
// Usage: node web/test/figures.js [SITE_DIR]
// ROUNDS (default 3) sets the start-up rounds (0: none), GAP_RUNS (default
// 1) the walks that measure the frame gaps, each printed.
'use strict';

const fs = require('fs');
const path = require('path');
const { serve } = require('./server');
const b = require('./browser');

const site = process.argv[2] || path.join(__dirname, '../../build-web/site');
const rounds = Number(process.env.ROUNDS ?? 3);
// Walks that measure the frame gaps (each printed), after the start-up rounds.
const gapRuns = Number(process.env.GAP_RUNS || 1);

// 20 Mbit/s down, 10 up, 40 ms latency.
const phoneLink = { offline: false, latency: 40, downloadThroughput: 20e6 / 8, uploadThroughput: 10e6 / 8 };

const median = (xs) => [...xs].sort((a, c) => a - c)[Math.floor(xs.length / 2)];

async function firstFrame(url, network) {
  const profile = b.newProfile();
  const browser = await b.launch(profile);
  try {
    const page = await b.openGame(browser, url, { network, timeout: 300000 });
    return await page.evaluate(() => ({ at: window.Module.firstFrameAt, marks: window.Module.marks }));
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// Taps through the title into the game and along a few views, recording the
// time between animation frames meanwhile.
async function frameGaps(url) {
  const profile = b.newProfile();
  const browser = await b.launch(profile);
  try {
    const page = await b.openGame(browser, url);
    await b.waitFor(page, 'shown Fadeinwall', 0);
    await page.evaluate(() => {
      window.gaps = [];
      let last = performance.now();
      window.gapStep = 'title';
      window.gapSteps = [];
      window.gapsFrom = last;
      const tick = (now) => {
        window.gaps.push(now - last);
        window.gapSteps.push(window.gapStep);
        last = now;
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    await page.evaluate(() => (window.gapStep = 'new game'));
    await b.tap(page, 'NewGameButton');
    await b.waitFor(page, 'MoveManager.wallNo', 'SYOMEN');
    const walk = [
      ['AHidari', 'HIDARI'],
      ['Item1_Ari', null],
      ['PushButtonBack', 'SYOMEN'],
      ['AAMigi', 'MIGI'],
      ['PushButtonBack', 'SYOMEN'],
      ['AMannaka', 'MANNAKA'],
      ['PushButtonBack', 'SYOMEN'],
      ['AHidari', 'HIDARI'],
      ['PushButtonBack', 'SYOMEN'],
    ];
    for (const [spot, view] of walk) {
      const target = spot === 'PushButtonBack' ? await backButton(page) : spot;
      await page.evaluate((s) => (window.gapStep = s), `${spot} -> ${view || ''}`);
      await b.tap(page, target);
      if (view) await b.waitFor(page, 'MoveManager.wallNo', view);
      await new Promise((r) => setTimeout(r, 400));
    }
    const gaps = await page.evaluate(() => window.gaps);
    const steps = await page.evaluate(() => window.gapSteps);
    const worst = gaps.map((g, i) => [g, steps[i]]).filter(([g]) => g > 50).sort((x, y) => y[0] - x[0]).slice(0, 8);
    const saves = await page.evaluate(() => ({ times: window.Module.flushTimes, bytes: window.Module.saveBytes }));
    // The game's own longest turns of the walk, with where their time went.
    const turns = await page.evaluate(() => (window.Module.longTurns || []).filter((t) => t.at >= window.gapsFrom));
    const longest = turns.sort((x, y) => y.took - x.took).slice(0, 6);
    return { max: Math.max(...gaps), over50: gaps.filter((g) => g > 50).length, frames: gaps.length, saves, worst, longest };
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

async function backButton(page) {
  return page.evaluate(() => window.Module.ccall('karakuri_back_button', 'string', [], []));
}

async function main() {
  const { server, url } = await serve(site);
  try {
    // A host sends its files compressed ahead; the server here compresses
    // each on its first request, so that happens before anything is timed.
    for (const name of fs.readdirSync(site)) {
      await fetch(url + name, { headers: { 'accept-encoding': 'gzip' } }).then((r) => r.arrayBuffer());
    }
    const loopback = [];
    const throttled = [];
    let marks;
    for (let i = 0; i < rounds; i++) {
      const l = await firstFrame(url);
      loopback.push(l.at);
      marks = l.marks;
      throttled.push((await firstFrame(url, phoneLink)).at);
    }
    const ms = (x) => `${Math.round(x)} ms`.padStart(9);
    if (rounds > 0) {
      console.log(`web first title frame, loopback:        ${ms(median(loopback))} median of ${rounds} (goal at most 1000 ms)`);
      console.log(`web first title frame, 20 Mbit/s 40 ms: ${ms(median(throttled))} median of ${rounds} (goal at most 3000 ms)`);
      console.log('  the last loopback start: code ready ' + `${ms(marks.runtime).trim()}, game opened (window, ` +
        `WebGL, store, first scene) ${ms(marks.opened).trim()}, title drawn ${ms(marks.drawn).trim()}, ` +
        `sound opened after the first frame ${ms(marks.sound).trim()}`);
    }
    let gaps;
    for (let run = 0; run < gapRuns; run++) {
      gaps = await frameGaps(url);
      console.log(`web longest frame gap in play:          ${ms(gaps.max)} (goal at most 50 ms); ` +
        `${gaps.over50} of ${gaps.frames} frames over 50 ms`);
      if (gaps.worst.length) {
        console.log('  the longest, with the step they came in: ' +
          gaps.worst.map(([g, s]) => `${Math.round(g)} ms (${s})`).join(', '));
      }
      const r = (x) => Math.round(x);
      for (const t of gaps.longest) {
        console.log(`  a turn of ${r(t.took)} ms in ${t.scene}: events ${r(t.events)}, frame ${r(t.frame)}, ` +
          `draw ${r(t.draw)}, ahead ${r(t.ahead)} ms, ${t.decodes} pictures decoded`);
      }
    }
    const t = gaps.saves.times;
    const files = Object.entries(gaps.saves.bytes || {}).map(([n, b]) => `${n} ${(b / 1024).toFixed(0)} KiB`);
    console.log(`web IndexedDB write-out per committed frame: median ${ms(median(t)).trim()}, ` +
      `longest ${ms(Math.max(...t)).trim()} over ${t.length} write-outs; saved files then: ${files.join(', ')}`);
  } finally {
    server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});

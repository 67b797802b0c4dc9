// Speed figures of the web build in headless Chromium at a phone's size,
// printed beside their goals (figures, not tests: nothing fails on them):
//   - the first title frame of a first visit in a running browser, over the
//     loopback server and over an emulated 20 Mbit/s link with 40 ms
//     latency (DevTools network throttling), and in a browser launched with
//     the page; the build without WebAssembly SIMD on loopback beside them;
//   - the longest gap between two frames while a few taps play (and how
//     many turns left their redraw out for the GPU to catch up);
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

// The first title frame of a player's first visit: a new browser context
// (no cache, no storage) in a running browser `browser`. A phone's browser
// has its graphics process up; Chromium starts its own with the browser,
// and a page's first WebGL context waits for it (0.5-0.9 s after a launch
// here), so `browser` null times a browser launched for this round alone.
async function firstFrame(url, network, browser) {
  let profile = null;
  let context;
  if (browser) {
    context = await browser.createBrowserContext();
  } else {
    profile = b.newProfile();
    context = await b.launch(profile);
  }
  try {
    const page = await b.openGame(context, url, { network, timeout: 300000 });
    return await page.evaluate(() => ({ at: window.Module.firstFrameAt, marks: window.Module.marks }));
  } finally {
    await context.close();
    if (profile) fs.rmSync(profile, { recursive: true, force: true });
  }
}

// A browser launched for the start-up rounds, its graphics process up: a
// page of a browser context of its own made a WebGL context.
async function runningBrowser() {
  const profile = b.newProfile();
  const browser = await b.launch(profile);
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluate(() => document.createElement('canvas').getContext('webgl'));
  await context.close();
  return { browser, profile };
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
      window.leftOutBefore = window.Module.redrawsLeftOut | 0;
      const tick = (now) => {
        // The new game's step is the title's fade and the black hand-over;
        // from the game scene's start on, the switch into the game.
        if (window.gapStep === 'new game' && window.Module.ccall('karakuri_query', 'string', ['string'], ['scene']) === 'GameScene') {
          window.gapStep = 'into the game';
        }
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
    await new Promise((r) => setTimeout(r, 400));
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
    const leftOut = await page.evaluate(() => (window.Module.redrawsLeftOut | 0) - window.leftOutBefore);
    const steps = await page.evaluate(() => window.gapSteps);
    const worst = gaps.map((g, i) => [g, steps[i]]).filter(([g]) => g > 50).sort((x, y) => y[0] - x[0]).slice(0, 8);
    // The longest gap of each step, in the order of the walk.
    const byStep = new Map();
    gaps.forEach((g, i) => byStep.set(steps[i], Math.max(byStep.get(steps[i]) || 0, g)));
    const saves = await page.evaluate(() => ({ times: window.Module.flushTimes, bytes: window.Module.saveBytes }));
    // The game's own longest turns of the walk, with where their time went.
    const turns = await page.evaluate(() => (window.Module.longTurns || []).filter((t) => t.at >= window.gapsFrom));
    const longest = turns.sort((x, y) => y.took - x.took).slice(0, 6);
    return { max: Math.max(...gaps), over50: gaps.filter((g) => g > 50).length, over20: gaps.filter((g) => g > 20).length,
      frames: gaps.length, saves, worst, longest, byStep: [...byStep],
      leftOut };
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
    const launched = [];
    const withoutSimd = [];  // the build for browsers without WebAssembly SIMD, on loopback
    let marks;
    if (rounds > 0) {
      const running = await runningBrowser();
      try {
        for (let i = 0; i < rounds; i++) {
          const l = await firstFrame(url, null, running.browser);
          loopback.push(l.at);
          marks = l.marks;
          throttled.push((await firstFrame(url, phoneLink, running.browser)).at);
          withoutSimd.push((await firstFrame(url + '?nosimd', null, running.browser)).at);
        }
      } finally {
        await running.browser.close();
        fs.rmSync(running.profile, { recursive: true, force: true });
      }
      for (let i = 0; i < rounds; i++) launched.push((await firstFrame(url)).at);
    }
    const ms = (x) => `${Math.round(x)} ms`.padStart(9);
    const all = (xs) => xs.map((x) => Math.round(x)).join(', ');
    if (rounds > 0) {
      console.log(`web first title frame, loopback:        ${ms(median(loopback))} median of ${rounds} (goal at most 1000 ms); ` +
        `${all(loopback)} ms`);
      console.log(`web first title frame, 20 Mbit/s 40 ms: ${ms(median(throttled))} median of ${rounds} (goal at most 3000 ms); ` +
        `${all(throttled)} ms`);
      console.log(`  (a first visit in a running browser; in a browser launched with the page, whose graphics process ` +
        `starts meanwhile: ${ms(median(launched)).trim()} median, ${all(launched)} ms)`);
      console.log(`  (the build without SIMD, loopback: ${ms(median(withoutSimd)).trim()} median, ${all(withoutSimd)} ms)`);
      const at = (k) => (marks[k] ? `${Math.round(marks[k])} ms` : '-');
      console.log(`  the last loopback start: code compiled ${at('compiled')}, saves read ${at('saves')}, ` +
        `main() ${at('main')}, then the store and the title scene, WebGL context made ${at('webgl')}, game opened ` +
        `${at('opened')}, title drawn ${at('drawn')}, sound opened after the first frame ${at('sound')}`);
    }
    let gaps;
    for (let run = 0; run < gapRuns; run++) {
      gaps = await frameGaps(url);
      console.log(`web longest frame gap in play:          ${ms(gaps.max)} (goal at most 50 ms); ` +
        `${gaps.over50} of ${gaps.frames} frames over 50 ms, ${gaps.over20} over 20 ms (a screen refresh missed); ` +
        `${gaps.leftOut} turns left their redraw out for the GPU to catch up`);
      if (gaps.worst.length) {
        console.log('  the longest, with the step they came in: ' +
          gaps.worst.map(([g, s]) => `${Math.round(g)} ms (${s})`).join(', '));
      }
      const r = (x) => Math.round(x);
      console.log('  the longest gap of each step: ' + gaps.byStep.map(([s, g]) => `${s} ${r(g)}`).join(', ') + ' ms');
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

// The web build played as on a phone, in headless Chromium over a loopback
// server: the title draws, finger taps start a new game and play on, and a
// reload, then a new browser process with the same profile, continue the
// game exactly where it stood; the build without WebAssembly SIMD, which the
// page takes in browsers without it, draws, starts and continues too.
//
// Run: node --test web/test/play_test.js (SITE names the built site folder,
// build-web/site by default; SHOTS a folder for the screenshots).
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const test = require('node:test');

const { serve } = require('./server');
const b = require('./browser');

// Taps the title's continue button once the title's fade has ended, and
// waits for the game scene.
async function continueGame(page) {
  await b.waitFor(page, 'shown ContinueButton', 1);
  await b.waitFor(page, 'shown Fadeinwall', 0);
  await b.tap(page, 'ContinueButton');
  await b.waitFor(page, 'scene', 'GameScene');
}

const site = process.env.SITE || path.join(__dirname, '../../build-web/site');
const shots = process.env.SHOTS || path.join(site, '../shots');

test('the title shows before the rest of the data, and the game scene waits for it', { timeout: 120000 }, async (t) => {
  let release;
  const later = new Promise((r) => (release = r));
  const { server, url, requests } = await serve(site, 0, { hold: (name) => (/\/game\.later\./.test(name) ? later : null) });
  const profile = b.newProfile();
  const browser = await b.launch(profile);
  t.after(async () => {
    release();
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  });
  const page = await b.openGame(browser, url);
  const status = () => page.evaluate(() => getComputedStyle(document.getElementById('status')).display);
  await b.waitFor(page, 'shown NewGameButton', 1);
  await b.waitFor(page, 'shown Fadeinwall', 0);
  assert.ok(requests.includes('/game.later.data.js'), `the rest was not asked for: ${requests.join(' ')}`);
  // The browser prefers English: its pictures come, not the Japanese-only ones.
  assert.ok(requests.includes('/game.en.data') && !requests.includes('/game.ja.data'), requests.join(' '));
  assert.strictEqual(await status(), 'none');
  await b.tap(page, 'NewGameButton');
  // The title hands over to the game 5 s after the tap; the game waits.
  await b.waitFor(page, 'store KEY_DATE2', 1);
  await new Promise((r) => setTimeout(r, 6500));
  assert.strictEqual(await b.query(page, 'scene'), 'TitleScene');
  assert.strictEqual(await status(), 'block');
  release();
  await b.waitFor(page, 'scene', 'GameScene');
  await b.waitFor(page, 'MoveManager.wallNo', 'SYOMEN');
  assert.strictEqual(await status(), 'none');
  assert.deepStrictEqual(page.logs.filter((l) => /^(error|pageerror)/.test(l)), []);
});

test('a background part whose fetch fails is fetched again; the game waits with a message meanwhile', { timeout: 120000 }, async (t) => {
  let tries = 0, release;
  const retried = new Promise((r) => (release = r));
  const later = (name) => name === '/game.later.data';
  const { server, url, requests } = await serve(site, 0, {
    fail: (name) => later(name) && ++tries === 1,
    hold: (name) => (later(name) ? retried : null),
  });
  const profile = b.newProfile();
  const browser = await b.launch(profile);
  t.after(async () => {
    release();
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  });
  // A player in Japanese.
  const page = await b.openGame(browser, url, { language: 'ja' });
  await page.waitForFunction(() => window.Module.fetchRetries >= 1, { polling: 50, timeout: 20000 });
  await b.waitFor(page, 'shown Fadeinwall', 0);
  await b.tap(page, 'NewGameButton');
  // While the game waits for the part, the page says the connection failed.
  await page.waitForFunction(() => getComputedStyle(document.getElementById('status')).display === 'block',
    { polling: 50, timeout: 20000 });
  assert.match(await page.evaluate(() => document.getElementById('status-text').textContent), /通信できませんでした/);
  assert.strictEqual(await b.query(page, 'scene'), 'TitleScene');
  release();
  await b.waitFor(page, 'scene', 'GameScene');
  await b.waitFor(page, 'MoveManager.wallNo', 'SYOMEN');
  assert.strictEqual(tries, 2);
  // The Japanese-only pictures came, not the English ones.
  assert.ok(requests.includes('/game.ja.data') && !requests.includes('/game.en.data'), requests.join(' '));
  assert.strictEqual(await b.query(page, 'store KEY_DATE2'), '1');
  assert.strictEqual(await page.evaluate(() => getComputedStyle(document.getElementById('status')).display), 'none');
  // Only the failed request itself shows as an error.
  assert.deepStrictEqual(page.logs.filter((l) => /^(error|pageerror)/.test(l) && !/status of 503/.test(l)), []);
});

test('a new game, played by taps, continues after a reload and in a new browser process', { timeout: 300000 }, async (t) => {
  const { server, url, requests } = await serve(site);
  const profile = b.newProfile();
  let browser = await b.launch(profile);
  t.after(async () => {
    if (browser) await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  });

  let page = await b.openGame(browser, url);

  await t.test('a browser with WebAssembly SIMD runs the SIMD build and fetches only it', async () => {
    assert.strictEqual(await page.evaluate(() => window.Module.code), 'index');
    assert.ok(requests.includes('/index.wasm') && requests.includes('/index.js'), requests.join(' '));
    assert.ok(!requests.some((r) => /^\/index-nosimd\./.test(r)), requests.join(' '));
  });

  await t.test('the title draws at phone size', async () => {
    await b.waitFor(page, 'scene', 'TitleScene');
    // The cover over the title goes after 2.5 s.
    await b.waitFor(page, 'shown NewGameButton', 1);
    await b.waitFor(page, 'shown Fadeinwall', 0);
    const colours = await b.screenshot(page, path.join(shots, 'title.png'));
    assert.ok(colours > 20, `the title shows only ${colours} colours`);
    const size = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { width: c.width, height: c.height, scrollable: document.scrollingElement.scrollHeight > innerHeight };
    });
    // The canvas is drawn at the phone's own pixels, and the page does not scroll.
    assert.deepStrictEqual(size, { width: 390 * 3, height: 844 * 3, scrollable: false });
    // The history entry that the back gesture goes back from is there before any touch.
    assert.strictEqual(await page.evaluate(() => history.state && history.state.karakuri), 1);
  });

  await t.test('a finger tap on new game enters the game', async () => {
    await b.tap(page, 'NewGameButton');
    await b.waitFor(page, 'scene', 'GameScene');
    await b.waitFor(page, 'MoveManager.wallNo', 'SYOMEN');
    assert.strictEqual(await b.query(page, 'store KEY_DATE2'), '1');
  });

  await t.test('taps play on: to the left wall, and an item picked up', async () => {
    await b.tap(page, 'AHidari');
    await b.waitFor(page, 'MoveManager.wallNo', 'HIDARI');
    await b.tap(page, 'Item1_Ari');
    await b.waitFor(page, 'store KEY_HAVEITEM1', 1);
    await b.waitFor(page, 'shown Item1_Ari', 0);
    await b.screenshot(page, path.join(shots, 'play.png'));
    // The page's loading status is gone while the game plays.
    assert.strictEqual(await page.evaluate(() => getComputedStyle(document.getElementById('status')).display), 'none');
  });

  await t.test("the browser's back steps back in the game and stays on the page", async () => {
    await page.goBack();
    await b.waitFor(page, 'MoveManager.wallNo', 'SYOMEN');
    assert.strictEqual(await page.evaluate(() => history.state && history.state.karakuri), 1);
  });

  let before;
  await t.test('a reload continues exactly where play stood', async () => {
    before = await b.saved(page);
    assert.strictEqual(before.KEY_HAVEITEM1, 1);
    await b.waitForSavesFlushed(page);
    await page.reload({ waitUntil: 'load' });
    await b.waitForFirstFrame(page);
    assert.deepStrictEqual(await b.saved(page), before);
    await continueGame(page);
    assert.strictEqual(await b.query(page, 'ItemManager.haveItem1'), '1');
    assert.deepStrictEqual(await b.saved(page), before);
  });

  await t.test('a new browser process with the same profile continues too', async () => {
    await b.waitForSavesFlushed(page);
    await browser.close();
    browser = await b.launch(profile);
    page = await b.openGame(browser, url);
    assert.deepStrictEqual(await b.saved(page), before);
    await continueGame(page);
    await b.waitFor(page, 'ItemManager.haveItem1', 1);
    assert.deepStrictEqual(page.logs.filter((l) => /^(error|pageerror)/.test(l)), []);
  });
});

// "?nosimd" makes the page take the build without WebAssembly SIMD, as a
// browser without SIMD would.
test('the build without SIMD: the title draws, a new game starts, a reload continues', { timeout: 180000 }, async (t) => {
  const { server, url, requests } = await serve(site);
  const profile = b.newProfile();
  const browser = await b.launch(profile);
  t.after(async () => {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  });
  const page = await b.openGame(browser, url + '?nosimd');
  assert.strictEqual(await page.evaluate(() => window.Module.code), 'index-nosimd');
  await b.waitFor(page, 'shown NewGameButton', 1);
  await b.waitFor(page, 'shown Fadeinwall', 0);
  const colours = await b.screenshot(page, path.join(shots, 'title-nosimd.png'));
  assert.ok(colours > 20, `the title shows only ${colours} colours`);

  await b.tap(page, 'NewGameButton');
  await b.waitFor(page, 'scene', 'GameScene');
  await b.waitFor(page, 'MoveManager.wallNo', 'SYOMEN');
  await b.tap(page, 'AHidari');
  await b.waitFor(page, 'MoveManager.wallNo', 'HIDARI');
  await b.tap(page, 'Item1_Ari');
  await b.waitFor(page, 'store KEY_HAVEITEM1', 1);
  await b.screenshot(page, path.join(shots, 'play-nosimd.png'));

  const before = await b.saved(page);
  await b.waitForSavesFlushed(page);
  await page.reload({ waitUntil: 'load' });
  await b.waitForFirstFrame(page);
  assert.strictEqual(await page.evaluate(() => window.Module.code), 'index-nosimd');
  assert.deepStrictEqual(await b.saved(page), before);
  await continueGame(page);
  assert.strictEqual(await b.query(page, 'ItemManager.haveItem1'), '1');

  // Only the build without SIMD was fetched, and nothing went wrong.
  assert.ok(requests.includes('/index-nosimd.wasm') && requests.includes('/index-nosimd.js'), requests.join(' '));
  assert.ok(!requests.some((r) => /^\/index\.(js|wasm)$/.test(r)), requests.join(' '));
  assert.deepStrictEqual(page.logs.filter((l) => /^(error|pageerror)/.test(l)), []);
});

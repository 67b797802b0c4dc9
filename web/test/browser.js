// Helpers for driving the web build in headless Chromium at a phone's size.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

// A phone: 390 x 844 CSS pixels at three device pixels each, touch only.
const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const canvasWidth = 720;
const canvasHeight = 1280;

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const p of ['/usr/bin/chromium', '/usr/bin/chromium-browser', '/usr/bin/google-chrome']) {
    if (fs.existsSync(p)) return p;
  }
  throw new Error('no Chromium found (Debian: apt-get install chromium), or set CHROMIUM');
}

// A new browser process. `profile` is a user data folder; the same folder
// in a later launch is the same browser profile (its IndexedDB too).
async function launch(profile) {
  return puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    // A page that stops answering fails the test within a minute.
    protocolTimeout: 60000,
    userDataDir: profile,
    args: [
      '--no-sandbox',
      // Software WebGL in a machine without a GPU.
      '--enable-unsafe-swiftshader',
      '--use-angle=swiftshader',
      '--no-first-run',
      '--no-default-browser-check',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--disable-features=Translate,MediaRouter,OptimizationHints',
    ],
  });
}

function newProfile() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'karakuri-profile-'));
}

// Opens the game in a new tab of `browser` (or of a browser context) at
// phone size and waits for its first frame.
// Messages of the page are kept in page.logs. `language` ("ja") is the
// browser's preferred language, else the browser's own (English).
async function openGame(browser, url, { network, timeout, language } = {}) {
  const page = await browser.newPage();
  if (language) {
    await page.evaluateOnNewDocument((l) => {
      Object.defineProperty(navigator, 'languages', { get: () => [l] });
      Object.defineProperty(navigator, 'language', { get: () => l });
    }, language);
  }
  page.logs = [];
  page.on('console', (m) => page.logs.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => page.logs.push(`pageerror: ${e.message}`));
  await page.emulate({ viewport: phone, userAgent: (await page.browser().userAgent()).replace('Headless', '') + ' Mobile' });
  if (network) {
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Network.emulateNetworkConditions', network);
  }
  await page.goto(url, { waitUntil: 'load', timeout: timeout || 60000 });
  await waitForFirstFrame(page, timeout);
  return page;
}

async function waitForFirstFrame(page, timeout) {
  timeout = timeout || 60000;
  try {
    await page.waitForFunction(() => window.Module && window.Module.firstFrameAt > 0, { timeout, polling: 50 });
  } catch (e) {
    throw new Error(`the game drew no frame: ${e.message}\n${page.logs.join('\n')}`);
  }
}

// The game's own answer to a `print` line of its script language, e.g.
// "scene", "shown NewGameButton", "store KEY_HAVEITEM1".
async function query(page, expr) {
  return page.evaluate((e) => window.Module.ccall('karakuri_query', 'string', ['string'], [e]), expr);
}

// Every saved key with its value, as an object.
async function saved(page) {
  const text = await page.evaluate(() => window.Module.ccall('karakuri_saved', 'string', [], []));
  return JSON.parse(text);
}

// Waits until `expr` prints `value`.
async function waitFor(page, expr, value, timeout = 30000) {
  const start = Date.now();
  let last;
  for (;;) {
    last = await query(page, expr);
    if (last === String(value)) return;
    if (Date.now() - start > timeout) {
      throw new Error(`"${expr}" printed "${last}", not "${value}", for ${timeout} ms\n${page.logs.join('\n')}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Where the centre of a scene object is on the page, in CSS pixels: the
// game's canvas point, through the letterboxing of the canvas element.
async function locate(page, name) {
  const text = await page.evaluate((n) => window.Module.ccall('karakuri_locate', 'string', ['string'], [n]), name);
  if (!text) throw new Error(`${name} cannot be tapped now`);
  const [x, y] = text.split(' ').map(Number);
  const box = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  const scale = Math.min(box.width / canvasWidth, box.height / canvasHeight);
  const left = box.left + (box.width - canvasWidth * scale) / 2;
  const top = box.top + (box.height - canvasHeight * scale) / 2;
  return { x: left + (x + canvasWidth / 2) * scale, y: top + (canvasHeight / 2 - y) * scale };
}

// A finger's tap on a scene object where it is on the screen now.
async function tap(page, name) {
  const p = await locate(page, name);
  await page.touchscreen.tap(p.x, p.y);
}

// A screenshot of the page, saved as PNG, and how many distinct colours
// a grid of 64 x 64 samples over it shows (1 for a blank page).
async function screenshot(page, file) {
  const png = await page.screenshot({ type: 'png' });
  if (file) {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, png);
  }
  const colours = await page.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const seen = new Set();
    for (let i = 0; i < 64; i++) {
      for (let j = 0; j < 64; j++) {
        const x = Math.floor(((i + 0.5) * img.width) / 64);
        const y = Math.floor(((j + 0.5) * img.height) / 64);
        const d = g.getImageData(x, y, 1, 1).data;
        seen.add((d[0] << 16) | (d[1] << 8) | d[2]);
      }
    }
    return seen.size;
  }, png.toString('base64'));
  return colours;
}

// Waits until the saves of the last committed frame are in IndexedDB.
async function waitForSavesFlushed(page) {
  await page.waitForFunction(() => window.Module.savesFlushed(), { polling: 20, timeout: 10000 });
}

module.exports = {
  phone,
  launch,
  newProfile,
  openGame,
  waitForFirstFrame,
  query,
  saved,
  waitFor,
  locate,
  tap,
  screenshot,
  waitForSavesFlushed,
};

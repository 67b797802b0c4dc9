// Prints what a player downloads from the built site: each file as it is,
// gzip-compressed (as web/test/server.js sends it) and brotli-compressed,
// the whole, and the part that must arrive before the title shows, beside
// the goals.
//
// Usage: node web/test/sizes.js SITE_DIR
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const goalTotal = 8e6;
const goalBeforeTitle = 5e6;
// The page fetches game.later.* in the background while the title shows,
// and game.LANG.* (a language's own pictures) only for that language;
// everything else before the title. Of the game's two builds it fetches one:
// index.{js,wasm} (with WebAssembly SIMD) or index-nosimd.{js,wasm}.
const later = (name) => /^game\.later\./.test(name);
const languageOf = (name) => (/^game\.([a-z]{2})\.data/.exec(name) || [])[1];
const buildOf = (name) => {
  const m = /^index(-nosimd)?\.(js|wasm)$/.exec(name);
  return m && (m[1] ? 'without SIMD' : 'with SIMD');
};
const builds = ['with SIMD', 'without SIMD'];

function sizes(file) {
  const body = fs.readFileSync(file);
  return {
    raw: body.length,
    gzip: zlib.gzipSync(body, { level: 9 }).length,
    // Brotli at its best takes minutes for tens of megabytes.
    brotli: body.length > 32e6 ? NaN : zlib.brotliCompressSync(body, {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: body.length },
    }).length,
  };
}

const mb = (n) => (Number.isNaN(n) ? '-' : (n / 1e6).toFixed(2)).padStart(7) + ' MB';

function main() {
  const site = process.argv[2];
  if (!site || !fs.existsSync(site)) {
    console.error('usage: node web/test/sizes.js SITE_DIR');
    process.exit(2);
  }
  const names = fs.readdirSync(site).filter((n) => fs.statSync(path.join(site, n)).isFile()).sort();
  const total = { raw: 0, gzip: 0, brotli: 0 };
  let shared = 0;  // gzip bytes every player downloads
  let beforeTitle = 0;
  const ownLanguage = {};  // gzip bytes only a player of that language downloads
  const ownBuild = {};  // gzip bytes of each build of the game's code
  console.log('web package                       as is        gzip      brotli');
  for (const name of names) {
    const s = sizes(path.join(site, name));
    for (const k of Object.keys(total)) total[k] += s[k];
    const language = languageOf(name);
    const build = buildOf(name);
    if (language) {
      ownLanguage[language] = (ownLanguage[language] || 0) + s.gzip;
    } else if (build) {
      ownBuild[build] = (ownBuild[build] || 0) + s.gzip;
    } else {
      shared += s.gzip;
      if (!later(name)) beforeTitle += s.gzip;
    }
    console.log(`  ${name.padEnd(28)}${mb(s.raw)}  ${mb(s.gzip)}  ${mb(s.brotli)}`);
  }
  console.log(`  ${'all'.padEnd(28)}${mb(total.raw)}  ${mb(total.gzip)}  ${mb(total.brotli)}`);
  for (const build of builds.filter((b) => ownBuild[b])) {
    for (const [language, bytes] of Object.entries(ownLanguage)) {
      console.log(`web download, gzip, ${build}, playing in ${language}: ${mb(shared + ownBuild[build] + bytes)} in all ` +
        `(goal at most ${mb(goalTotal)})`);
    }
    console.log(`web download, gzip, ${build}, before the title: ${mb(beforeTitle + ownBuild[build])} ` +
      `(goal at most ${mb(goalBeforeTitle)})`);
  }
}

main();

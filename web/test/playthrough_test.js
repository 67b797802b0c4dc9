// The browser build's engine and game code (karakuri-sim compiled to
// WebAssembly, run by node) plays every tests/playthrough/*.sim script
// against the real content, as the native karakuri-sim does in CTest.
'use strict';

const assert = require('assert');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const test = require('node:test');

const root = path.join(__dirname, '../..');
const sim = process.env.SIM || path.join(root, 'build-web/karakuri-sim.js');
const scripts = path.join(root, 'tests/playthrough');

test('playthroughs in WebAssembly', async (t) => {
  for (const name of fs.readdirSync(scripts).filter((n) => n.endsWith('.sim')).sort()) {
    await t.test(name, () => {
      const run = spawnSync(process.execPath, [sim, '--content', path.join(root, 'content'), path.join(scripts, name)], {
        encoding: 'utf8',
      });
      assert.strictEqual(run.status, 0, `${name} exited with ${run.status}:\n${run.stderr}`);
    });
  }
});

// A damaged or missing data package: the page says so (state "failed" and a
// readable line in #status) within 30 s, never hangs on it, never offers the
// start button and never leaves a blank page. Each case serves a copy of the
// page's folder with its zept.data damaged one way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import * as web from './harness.mjs';

web.skipWithoutPage();

const WithinSeconds = 30;

const Damages = [
  { name: 'cut to half its length', damage: file => fs.truncateSync(file, Math.floor(fs.statSync(file).size / 2)) },
  { name: 'missing', damage: file => fs.rmSync(file) },
  // The right length, with bytes changed in its middle (a proxy's or a
  // disk's damage that the length alone does not show).
  {
    name: 'changed bytes, same length',
    damage: file => {
      const handle = fs.openSync(file, 'r+');
      const at = Math.floor(fs.fstatSync(handle).size / 2);
      fs.writeSync(handle, Buffer.alloc(4096, 0x5a), 0, 4096, at);
      fs.closeSync(handle);
    },
  },
];

test('a damaged or missing zept.data fails the page with a readable line', async () => {
  const browser = await web.launchBrowser();
  try {
    for (const d of Damages) {
      const copy = web.tempDir('damaged_web');
      fs.cpSync(web.webDir, copy, { recursive: true });
      d.damage(path.join(copy, 'zept.data'));
      const server = await web.serve(copy);
      try {
        const opened = Date.now();
        const { page, log } = await web.openPage(browser, `${server.url}index.html`);
        const facts = await web.waitFor(page, log, `${d.name}: the page's answer`,
          f => f.state === 'failed' || f.state === 'ready' || f.state === 'running',
          { ms: WithinSeconds * 1000 });
        const seconds = (Date.now() - opened) / 1000;
        console.log(`${d.name}: "${facts.state}" after ${seconds.toFixed(1)} s: ${facts.status}`);
        assert.equal(facts.state, 'failed', `${d.name}: the page went on to "${facts.state}"`);
        assert.ok(seconds <= WithinSeconds, `${d.name}: failed only after ${seconds.toFixed(1)} s`);
        // A line a person can read, naming what is wrong, on the screen.
        const status = await page.$('#status');
        assert.ok(status && await status.isVisible(), `${d.name}: #status is not shown`);
        const line = facts.status.trim();
        assert.ok(line.length >= 10 && /zept\.data/.test(line), `${d.name}: the line says "${line}"`);
        const button = await page.$('#start');
        assert.ok(!button || !await button.isVisible(), `${d.name}: the start button is offered`);
        // It stays failed: nothing starts later on the damaged data.
        await web.sleep(1000);
        assert.equal((await web.pageFacts(page)).state, 'failed', `${d.name}: the failure did not last`);
        await page.close();
      } finally {
        await server.stop();
        fs.rmSync(copy, { recursive: true, force: true });
      }
    }
  } finally {
    await browser.close();
  }
});

// The browser tests' own tools on small pages of this test's own, so that a
// fault the page tests report is the page's and a pass means something: the
// server's types and request log, the faults caught (a missing favicon, a
// missing script, a console error), the drawn-or-black measure and the SSIM
// of canvas pictures. Needs no built page, only chromium and puppeteer-core.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import * as web from './harness.mjs';

const icon = '<link rel="icon" href="data:,">';
const canvasPage = fill => `<!doctype html><html><head><meta charset="utf-8">${icon}</head>
<body style="margin:0;background:#000"><canvas id="canvas" width="320" height="240"></canvas><script>
const g = document.getElementById('canvas').getContext('2d');
${fill}
</script></body></html>`;

const Pages = {
  'clean.html': canvasPage(`
    const gradient = g.createLinearGradient(0, 0, 320, 240);
    gradient.addColorStop(0, '#f80'); gradient.addColorStop(1, '#08f');
    g.fillStyle = gradient; g.fillRect(0, 0, 320, 240);
    g.fillStyle = '#fff'; g.fillRect(40, 40, 80, 60);
    console.log('Tárolók felszabadítása...');`),
  'black.html': canvasPage(`g.fillStyle = '#000'; g.fillRect(0, 0, 320, 240);`),
  'flat.html': canvasPage(`g.fillStyle = '#fff'; g.fillRect(0, 0, 320, 240);`),
  'no_icon.html': '<!doctype html><html><head><meta charset="utf-8"></head><body>no icon</body></html>',
  'missing_script.html': `<!doctype html><html><head>${icon}</head><body><script src="gone.js"></script></body></html>`,
  'console_error.html': `<!doctype html><html><head>${icon}</head><body><script>console.error('GL error 0x0502');</script></body></html>`,
  'console_warning.html': `<!doctype html><html><head>${icon}</head><body><script>console.warn('slow frame');</script></body></html>`,
};

function makeSite() {
  const site = web.tempDir('harness_site');
  for (const [name, text] of Object.entries(Pages)) fs.writeFileSync(path.join(site, name), text);
  fs.writeFileSync(path.join(site, 'x.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
  fs.writeFileSync(path.join(site, 'x.data'), Buffer.alloc(100, 1));
  return site;
}

function refuses(port) {
  return new Promise(resolve => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.on('connect', () => { socket.destroy(); resolve(false); });
    socket.on('error', () => resolve(true));
  });
}

test('the server: loopback, the page\'s types, every request noted, a clean stop that frees the port', async () => {
  const site = makeSite();
  const server = await web.serve(site);
  try {
    assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
    const cases = [
      { name: 'x.wasm', status: 200, type: 'application/wasm' },
      { name: 'x.data', status: 200, type: 'application/octet-stream' },
      { name: 'clean.html', status: 200, type: 'text/html; charset=utf-8' },
      { name: 'favicon.ico', status: 404 },
    ];
    for (const c of cases) {
      const response = await fetch(server.url + c.name);
      await response.arrayBuffer();
      assert.equal(response.status, c.status, c.name);
      if (c.type) assert.equal(response.headers.get('content-type'), c.type, c.name);
    }
    // The log comes through a pipe: give its last line a moment.
    for (let i = 0; i < 40 && server.requests.length < cases.length; i++) await web.sleep(50);
    assert.deepEqual(server.requests.map(r => `${r.path} ${r.status}`),
                     cases.map(c => `/${c.name} ${c.status}`));
    assert.deepEqual(server.messages, []);
  } finally {
    const port = Number(new URL(server.url).port);
    assert.equal(await server.stop(), 0);
    assert.ok(await refuses(port), 'the port still takes connections');
    fs.rmSync(site, { recursive: true, force: true });
  }
});

test('faults: a missing favicon or script and console errors are caught, a clean page has none', async () => {
  const site = makeSite();
  const server = await web.serve(site);
  const browser = await web.launchBrowser({ width: 320, height: 240 });
  try {
    const cases = [
      { page: 'clean.html', expect: null },
      // A warning that names no failed request is not a fault.
      { page: 'console_warning.html', expect: null },
      { page: 'no_icon.html', expect: /favicon\.ico/ },
      { page: 'missing_script.html', expect: /gone\.js/ },
      { page: 'console_error.html', expect: /console error: GL error 0x0502/ },
    ];
    for (const c of cases) {
      const before = server.requests.length;
      const { page, log } = await web.openPage(browser, server.url + c.page, { width: 320, height: 240 });
      // The browser asks for a favicon on its own time, after the load.
      await web.sleep(1000);
      const found = web.faults(log, server.requests.slice(before));
      if (c.expect === null) assert.deepEqual(found, [], c.page);
      else assert.ok(found.some(line => c.expect.test(line)), `${c.page}: ${JSON.stringify(found)}`);
      if (c.page === 'clean.html') {
        // The console's lines come through whole, accents and all.
        assert.ok(log.console.some(line => line.type === 'log' && line.text === 'Tárolók felszabadítása...'),
                  JSON.stringify(log.console));
      }
      await page.close();
    }
  } finally {
    await browser.close();
    await server.stop();
    fs.rmSync(site, { recursive: true, force: true });
  }
});

test('pictures: a drawn canvas tells from a black or flat one, SSIM tells alike from unlike', async () => {
  const site = makeSite();
  const folder = web.tempDir('harness_pictures');
  const server = await web.serve(site);
  const browser = await web.launchBrowser({ width: 320, height: 240 });
  try {
    const shots = {};
    for (const name of ['clean', 'black', 'flat']) {
      const { page } = await web.openPage(browser, `${server.url}${name}.html`, { width: 320, height: 240 });
      shots[name] = await web.canvasShot(page, path.join(folder, `${name}.png`));
      await page.close();
    }
    const measures = {};
    for (const [name, file] of Object.entries(shots)) measures[name] = await web.pictureMeasures(file);
    assert.deepEqual([measures.clean.width, measures.clean.height], [320, 240]);
    assert.equal(web.isDrawn(measures.clean), true, JSON.stringify(measures.clean));
    assert.equal(web.isDrawn(measures.black), false, JSON.stringify(measures.black));
    assert.equal(web.isDrawn(measures.flat), false, JSON.stringify(measures.flat));
    assert.ok(measures.flat.mean > 0.9, 'a white picture reads as white');

    assert.ok(await web.ssim(shots.clean, shots.clean) > 0.999);
    assert.ok(await web.ssim(shots.clean, shots.black) < 0.5);
    const pair = await web.sideBySide(shots.clean, shots.black, path.join(folder, 'pair.png'));
    const both = await web.pictureMeasures(pair);
    assert.ok(both.width >= 640 && both.height === 240, `${both.width}x${both.height}`);
  } finally {
    await browser.close();
    await server.stop();
    fs.rmSync(site, { recursive: true, force: true });
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test('the transcript\'s end is read line by line, whole lines only', () => {
  const closing = ['g_Int: Ablakok bezárása...', 'e_Int: Tárolók felszabadítása...', 'e_Int: Program lezárása...'];
  const cases = [
    { text: `banner\n${closing.join('\n')}\n`, ends: true },
    { text: `banner\n\x1b[1mg_Int: \x1b[0mAblakok bezárása...\n\ne_Int: Tárolók felszabadítása...\ne_Int: Program lezárása...\n\n`, ends: true },
    { text: `${closing.join('\n')}\nafter\n`, ends: false },
    { text: `${closing[0]}\n${closing[2]}\n`, ends: false },
    { text: closing.join('\n').replace('á', 'a'), ends: false },
    { text: `xg_Int: Ablakok bezárása...\n${closing[1]}\n${closing[2]}`, ends: false },
  ];
  for (const c of cases) assert.equal(web.endsWithLines(c.text, closing), c.ends, JSON.stringify(c.text));
});

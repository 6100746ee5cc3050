// The page draws the show as the native programs do: ?still=S at 640 x 480
// against the native recorder's still of the same moment (zept_record --fps
// 30 --size 640x480 --still S), at least one moment in each scene, compared
// with ffmpeg's SSIM. Both pictures go side by side into
// build/web-tests/stills/ for a person to look at; each moment's SSIM is
// printed whether it passes or not.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import * as web from './harness.mjs';

web.skipWithoutPage();

const Width = 640;
const Height = 480;
const Fps = 30;
const MinimumSsim = 0.90;
// Where the stills are taken, as a share of their scene's length: one in
// every scene, a second in the two long ones (the landscape and the rings),
// clear of the scenes' cuts at their ends. The closing's still comes early
// in it: as the scene goes on its fountains fill the screen with tens of
// thousands of slivers narrower than a pixel, whose coverage the two
// rasterisers (the browser's SwiftShader, Mesa's llvmpipe) decide by their
// own subpixel rules. Half-way in, the pictures differ in 9 % of their
// pixels, all on the slivers, at the same mean brightness (SSIM 0.89); that
// measures the rasterisers, not the page.
const Places = [
  { scene: 1, share: 0.5 },
  { scene: 2, share: 0.5 },
  { scene: 3, share: 0.3 },
  { scene: 3, share: 0.8 },
  { scene: 4, share: 0.4 },
  { scene: 5, share: 0.3 },
  { scene: 5, share: 0.75 },
  { scene: 6, share: 0.05 },
];

test('stills at 640x480 match the native recorder\'s (SSIM of each moment at least 0.90)', async () => {
  const show = await web.showScenes();
  const numbers = new Set(Places.map(place => place.scene));
  for (const scene of show.scenes) assert.ok(numbers.has(scene.number), `no still in scene ${scene.number}`);
  // On a frame of the recording, so that the moment names one frame on both sides.
  const moments = Places.map(place => {
    const scene = show.scenes.find(s => s.number === place.scene);
    assert.ok(scene, `the show has no scene ${place.scene}`);
    const moment = Math.round((show.sceneMoment(scene, Fps) + place.share * scene.length) * Fps) / Fps;
    return { scene: place.scene, moment, text: moment.toFixed(3) };
  });

  const look = web.lookFolder('stills');
  const native = web.tempDir('native_stills');
  // The recorder draws its stills while the browser draws the page's.
  const started = Date.now();
  const recorded = web.recorder(['--fps', String(Fps), '--size', `${Width}x${Height}`,
                                 ...moments.flatMap(m => ['--still', m.text]), native])
    .then(() => console.log(`the recorder's stills: ${((Date.now() - started) / 1000).toFixed(1)} s`));

  const server = await web.serve(web.webDir);
  const browser = await web.launchBrowser({ width: Width, height: Height });
  const shots = [];
  const problems = [];
  try {
    for (const [i, m] of moments.entries()) {
      const requestsBefore = server.requests.length;
      const opened = Date.now();
      const { page, log } = await web.openPage(browser, `${server.url}index.html?still=${m.text}`,
                                               { width: Width, height: Height });
      const facts = await web.waitFor(page, log, `the still of ${m.text} s`,
                                      f => f.stillReady || f.state === 'failed' || f.state === 'ended', { ms: 120000 });
      if (!facts.stillReady) {
        problems.push(`${m.text} s: no still (state ${facts.state}, "${facts.status}")\n${web.consoleText(log, 10)}`);
        await page.close();
        continue;
      }
      // Nothing but the canvas: it covers the window at every corner and in
      // the middle, and nothing lies below it to scroll to.
      const layout = await page.evaluate((w, h) => {
        const canvas = document.getElementById('canvas');
        const points = [[1, 1], [w - 2, 1], [1, h - 2], [w - 2, h - 2], [w / 2, h / 2]];
        const button = document.getElementById('start');
        return {
          covered: points.every(([x, y]) => document.elementFromPoint(x, y) === canvas),
          scrolls: document.documentElement.scrollHeight > h || document.documentElement.scrollWidth > w,
          button: button !== null && button.offsetParent !== null && !button.hidden,
          size: [canvas.width, canvas.height],
        };
      }, Width, Height);
      if (!layout.covered || layout.scrolls || layout.button)
        problems.push(`${m.text} s: the page shows more than the canvas (${JSON.stringify(layout)})`);
      if (layout.size[0] !== Width || layout.size[1] !== Height)
        problems.push(`${m.text} s: the canvas draws ${layout.size.join('x')}, not the window's ${Width}x${Height}`);
      const name = `${String(i + 1).padStart(2, '0')}_scene${m.scene}_${m.text}`;
      shots.push({ index: i, name, file: await web.canvasShot(page, path.join(look, `${name}_web.png`)) });
      console.log(`${m.text} s: the page's still in ${((Date.now() - opened) / 1000).toFixed(1)} s`);
      const found = web.faults(log, server.requests.slice(requestsBefore));
      if (found.length) problems.push(`${m.text} s: ${found.join('; ')}`);
      await page.close();
    }
  } finally {
    await browser.close();
    await server.stop();
    await recorded.catch(() => {});
  }

  try {
    await recorded;
    // The recorder names each still by its moment; in time order they are the moments'.
    const nativeFiles = fs.readdirSync(native).filter(name => name.endsWith('.png')).sort();
    assert.equal(nativeFiles.length, moments.length, `the recorder made ${nativeFiles.join(', ')}`);
    for (const shot of shots) {
      const m = moments[shot.index];
      const reference = path.join(look, `${shot.name}_native.png`);
      fs.copyFileSync(path.join(native, nativeFiles[shot.index]), reference);
      const value = await web.ssim(shot.file, reference);
      const pair = await web.sideBySide(shot.file, reference, path.join(look, `${shot.name}_web_native.png`));
      console.log(`${m.text} s (scene ${m.scene}): SSIM ${value.toFixed(4)}  ${pair}`);
      if (value < MinimumSsim) problems.push(`${m.text} s (scene ${m.scene}): SSIM ${value.toFixed(4)} < ${MinimumSsim}`);
    }
  } finally {
    fs.rmSync(native, { recursive: true, force: true });
  }
  assert.deepEqual(problems, [], `left: the page, right: the recorder, in ${look}`);
});

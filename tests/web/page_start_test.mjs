// The page as a visitor meets it: it downloads its data with a progress bar,
// offers the start button, and the click starts the show: the loading screen,
// then the first scene, on a clock that runs. Nothing on the way may fail: no
// console error, no failed request (the favicon's included), and with
// ?glcheck=1 no OpenGL error in any frame.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import * as web from './harness.mjs';

web.skipWithoutPage();

// How far into the first scene its picture is taken: past the loading
// screen's last frames, well before the scene's end.
const SecondsIntoTheScene = 3;

test('the start button starts the show: loading screen, first scene, a running clock, a clean console', async () => {
  const show = await web.showScenes();
  const first = show.scenes[0];
  assert.ok(first.length > SecondsIntoTheScene + 3, `the first scene is ${first.length} s long`);
  const folder = web.lookFolder('page_start');
  const server = await web.serve(web.webDir);
  const browser = await web.launchBrowser({ width: 800, height: 600 });
  try {
    const { page, log } = await web.openPage(browser, `${server.url}index.html?glcheck=1`);
    // Downloading: the progress bar is there from the first moment.
    const downloading = await page.evaluate(() => ({
      state: document.documentElement.dataset.state,
      progress: document.querySelector('progress#progress') !== null,
    }));
    assert.ok(downloading.progress, 'no <progress id="progress"> while the data downloads');
    assert.ok(['downloading', 'ready'].includes(downloading.state), `first state: ${downloading.state}`);
    await web.waitFor(page, log, 'the start button', facts => facts.state === 'ready' || facts.state === 'failed',
                      { ms: 90000 });
    const button = await page.$('#start');
    assert.ok(button, 'no <button id="start">');
    assert.ok(await button.isVisible(), `state "ready" but the start button is not shown\n${web.consoleText(log)}`);
    assert.equal((await web.pageFacts(page)).state, 'ready');

    // The canvas keeps 4:3 and fills the window (800 x 600 is 4:3 already).
    const box = await (await page.$('#canvas')).boundingBox();
    assert.deepEqual([box.x, box.y, box.width, box.height], [0, 0, 800, 600], 'the canvas does not fill the window');

    // The loading ends where the page asks for the sound track.
    await web.watchMusic(page);
    const frames = fs.mkdtempSync(path.join(folder, 'film-'));
    const film = await web.film(page, frames);
    const clicked = Date.now();
    await button.click();
    const loaded = await web.waitFor(page, log, 'the end of the loading (the page asking for its sound track)',
      facts => facts.state !== 'running' && facts.state !== 'ready' || facts.musicAsked !== null, { ms: 120000 });
    assert.equal(loaded.state, 'running', `the show is not running: ${loaded.status}\n${web.consoleText(log)}`);
    assert.notEqual(loaded.musicAskedSeconds, null, 'no demo clock (data-seconds) by the end of the loading');
    const loadingSeconds = (loaded.musicAsked - clicked) / 1000;
    // The clock runs through the loading: the scene's moment is the
    // clock's reading at the loading's end and on.
    const running = await web.waitFor(page, log, `the first scene ${SecondsIntoTheScene} s in`,
      facts => facts.state !== 'running' || facts.seconds >= loaded.musicAskedSeconds + SecondsIntoTheScene,
      { ms: 120000 });
    assert.equal(running.state, 'running', `the show is not running: ${running.status}\n${web.consoleText(log)}`);
    const scene = path.join(folder, 'first_scene.png');
    await web.canvasShot(page, scene);
    // The clock runs on: two readings a second and a half apart.
    const before = await web.pageFacts(page);
    const readAt = Date.now();
    await web.sleep(1500);
    const after = await web.pageFacts(page);
    const wall = (Date.now() - readAt) / 1000;
    await film.stop();

    // The loading screen: what the canvas showed from the click to the ask
    // for the track (the film's frames are the whole window, the canvas here).
    const loadingFrames = film.frames.filter(frame => frame.time > clicked && frame.time < loaded.musicAsked);
    const drawn = [];
    const flashes = [];
    for (const frame of loadingFrames) {
      const measures = await web.pictureMeasures(frame.file);
      if (web.isDrawn(measures)) drawn.push(frame);
      // Black is the canvas before its first frame; any other flat colour is
      // a flash a visitor sees.
      else if (measures.mean > 0.02) flashes.push(`${path.basename(frame.file)} (mean ${measures.mean.toFixed(3)})`);
    }
    console.log(`loading: ${loadingSeconds.toFixed(2)} s from the click, ${loadingFrames.length} frames painted, ` +
                `${drawn.length} of them drawn`);
    assert.ok(drawn.length > 0, `no loading screen: ${loadingFrames.length} frames painted between the click and ` +
              `the end of the loading, none drawn (film in ${frames})`);
    fs.copyFileSync(drawn[Math.floor(drawn.length / 2)].file, path.join(folder, 'loading_screen.png'));
    assert.deepEqual(flashes, [], `flat pictures between the click and the show (film in ${frames})`);

    const measures = await web.pictureMeasures(scene);
    console.log(`first scene at ${running.seconds} s: mean ${measures.mean.toFixed(3)}, ` +
                `lit ${(measures.lit * 100).toFixed(1)} %, picture ${scene}`);
    assert.ok(web.isDrawn(measures), `the first scene is black or flat at ${running.seconds} s (${scene})`);
    assert.equal(after.state, 'running');
    assert.ok(after.seconds - before.seconds >= wall / 1.5,
              `the clock went from ${before.seconds} to ${after.seconds} s in ${wall.toFixed(2)} s`);

    const found = web.faults(log, server.requests);
    assert.deepEqual(found, [], `the page reported faults:\n${found.join('\n')}\nconsole:\n${web.consoleText(log)}`);
    fs.rmSync(frames, { recursive: true, force: true });
  } finally {
    await browser.close();
    await server.stop();
  }
});

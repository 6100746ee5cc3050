// The page as a visitor meets it: it downloads its data with a progress bar,
// offers the start button, and the click starts the show: the loading screen,
// then the first scene, on a clock that runs. Nothing on the way may fail: no
// console error, no failed request (the favicon's included), and with
// ?glcheck=1 no OpenGL error in any frame. The transcript opens with the
// native program's banner, keeps the accents and goes to the browser's
// console line by line; the canvas keeps 4:3 in any window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import * as web from './harness.mjs';

web.skipWithoutPage();

// How far into the first scene its picture is taken: past the loading
// screen's last frames, well before the scene's end.
const SecondsIntoTheScene = 3;

// Windows of other shapes: the canvas is the largest 4:3 picture they hold.
const Windows = [
  { width: 1000, height: 600, canvas: [800, 600] },
  { width: 600, height: 800, canvas: [600, 450] },
];

// Text decoded as Latin-1 where it was UTF-8 shows these.
const Mojibake = /[\u00c3\u00c5\ufffd]/;

test('the start button starts the show: loading screen, first scene, a running clock, a clean console', async () => {
  const show = await web.showScenes();
  const first = show.scenes[0];
  assert.ok(first.length > SecondsIntoTheScene + 3, `the first scene is ${first.length} s long`);
  const banner = await web.bannerLines();
  const folder = web.lookFolder('page_start');
  const server = await web.serve(web.webDir);
  const browser = await web.launchBrowser({ width: 800, height: 600 });
  // Faults that leave the rest worth checking are gathered and told together.
  const problems = [];
  try {
    const { page, log } = await web.openPage(browser, `${server.url}index.html?glcheck=1`);
    // Downloading: the progress bar is there from the first moment.
    const downloading = await page.evaluate(() => ({
      state: document.documentElement.dataset.state,
      progress: document.querySelector('progress#progress') !== null,
    }));
    if (!downloading.progress) problems.push('no <progress id="progress"> while the data downloads');
    if (!['downloading', 'ready'].includes(downloading.state)) problems.push(`first state: ${downloading.state}`);
    const ready = await web.waitFor(page, log, 'the start button',
                                    facts => facts.state === 'ready' || facts.state === 'failed', { ms: 90000 });
    assert.equal(ready.state, 'ready', `${ready.status}\n${web.consoleText(log)}`);
    const button = await page.$('#start');
    assert.ok(button, 'no <button id="start">');
    assert.ok(await button.isVisible(), `state "ready" but the start button is not shown\n${web.consoleText(log)}`);

    // The canvas keeps 4:3 and fills the window (800 x 600 is 4:3 already).
    const box = await (await page.$('#canvas')).boundingBox();
    if ([box.x, box.y, box.width, box.height].join() !== '0,0,800,600')
      problems.push(`the canvas lies at ${JSON.stringify(box)} in an 800x600 window`);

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
      if (measures.deviation <= 0.01 && measures.mean > 0.02) flashes.push(`${path.basename(frame.file)} (mean ${measures.mean.toFixed(3)})`);
    }
    console.log(`loading: ${loadingSeconds.toFixed(2)} s from the click, ${loadingFrames.length} frames painted, ` +
                `${drawn.length} of them drawn`);
    if (drawn.length === 0)
      problems.push(`no loading screen: ${loadingFrames.length} frames painted between the click and the end of ` +
                    `the loading, none drawn (film in ${frames})`);
    else fs.copyFileSync(drawn[Math.floor(drawn.length / 2)].file, path.join(folder, 'loading_screen.png'));
    if (flashes.length)
      problems.push(`flat pictures between the click and the show: ${flashes.join(', ')} (film in ${frames})`);

    const measures = await web.pictureMeasures(scene);
    console.log(`first scene at ${running.seconds} s: mean ${measures.mean.toFixed(3)}, ` +
                `lit ${(measures.lit * 100).toFixed(1)} %, picture ${scene}`);
    if (!web.isDrawn(measures)) problems.push(`the first scene is black or flat at ${running.seconds} s (${scene})`);
    if (after.state !== 'running' || after.seconds - before.seconds < wall / 1.5)
      problems.push(`the clock went from ${before.seconds} to ${after.seconds} s in ${wall.toFixed(2)} s ` +
                    `(state ${after.state})`);

    // The transcript: the native banner first, accents whole, and every line
    // on the browser's console too.
    const lines = after.transcript.split('\n');
    if (lines.slice(0, banner.length).join('\n') !== banner.join('\n'))
      problems.push(`the transcript does not open with the native banner:\n${lines.slice(0, banner.length).join('\n')}`);
    if (Mojibake.test(after.transcript) || !/[áéíóöőúüű]/.test(after.transcript))
      problems.push(`the transcript's accents are not UTF-8 read as UTF-8:\n${after.transcript}`);
    const logged = new Set(log.console.filter(line => line.type === 'log').map(line => line.text.trimEnd()));
    const unlogged = lines.map(line => line.trimEnd()).filter(line => line !== '' && !logged.has(line));
    if (unlogged.length) problems.push(`transcript lines not on the browser's console:\n${unlogged.join('\n')}`);

    // Other windows: still 4:3, as large as the window allows.
    for (const w of Windows) {
      await page.setViewport({ width: w.width, height: w.height });
      await web.sleep(500);
      const canvas = await (await page.$('#canvas')).boundingBox();
      const size = [Math.round(canvas.width), Math.round(canvas.height)];
      if (size.join('x') !== w.canvas.join('x'))
        problems.push(`in a ${w.width}x${w.height} window the canvas is ${size.join('x')}, not ${w.canvas.join('x')}`);
    }

    problems.push(...web.faults(log, server.requests));

    // ?glcheck=1 is awake: an error put into the context by hand (an enum
    // WebGL does not know) is reported within a few frames.
    const errorsBefore = log.console.filter(line => line.type === 'error').length;
    await page.evaluate(() => document.getElementById('canvas').getContext('webgl2').enable(0x7fff));
    let reported = null;
    for (let i = 0; i < 100 && !reported; i++) {
      await web.sleep(100);
      reported = log.console.filter(line => line.type === 'error').slice(errorsBefore)
        .find(line => /GL error 0x0500/i.test(line.text));
    }
    if (!reported) problems.push('with ?glcheck=1 an OpenGL error (INVALID_ENUM) went unreported for 10 s');
    if (problems.length) problems.push(`console:\n${web.consoleText(log, 20)}`);
    else fs.rmSync(frames, { recursive: true, force: true });
  } finally {
    await browser.close();
    await server.stop();
  }
  assert.deepEqual(problems, []);
});

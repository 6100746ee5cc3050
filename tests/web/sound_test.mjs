// The sound track in the browser: it starts when the loading ends and plays
// in step with the show's clock, from the start and from a moment (#t=). The
// browser is let play sound without a gesture, as a visitor's click allows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as web from './harness.mjs';

web.skipWithoutPage();

// How far the track's place may lie from the show's: a frame of the page on
// this processor-drawn WebGL, where the clock is written once a frame.
const StepSeconds = 0.75;
const Readings = 6;

test('the sound track starts when the loading ends and keeps the show\'s time', async () => {
  const show = await web.showScenes();
  const cases = [
    // From the start the track's first moment is the clock at the loading's end.
    { name: 'from the start', hash: '', offset: facts => facts.musicAskedSeconds },
    // From a moment the track lies under the show as in the recorder's video,
    // which lays it from the end of the loading frames on.
    { name: 'from #t=60', hash: '#t=60', from: 60, offset: () => show.loadingFrames / 30 },
  ];
  const server = await web.serve(web.webDir);
  const browser = await web.launchBrowser({ sound: true });
  try {
    for (const c of cases) {
      const { page, log } = await web.openPage(browser, `${server.url}index.html${c.hash}`);
      await web.waitFor(page, log, `${c.name}: the start button`, f => f.state === 'ready' || f.state === 'failed',
                        { ms: 90000 });
      await web.watchMusic(page);
      const before = await web.pageFacts(page);
      assert.equal(before.state, 'ready', `${c.name}: ${before.status}`);
      await page.click('#start');
      const playing = await web.waitFor(page, log, `${c.name}: the sound track`,
        f => f.state !== 'running' && f.state !== 'ready' || f.musicPlaying !== null && !f.musicPaused, { ms: 120000 });
      assert.equal(playing.state, 'running', `${c.name}: ${playing.status}\n${web.consoleText(log)}`);
      assert.notEqual(playing.musicAsked, null, `${c.name}: the track plays, but no source was ever set`);
      if (c.from !== undefined)
        assert.ok(playing.seconds >= c.from - 1, `${c.name}: the track plays at ${playing.seconds} s, before the seek ended`);

      // The track's place against the show's clock, several readings apart.
      const readings = [];
      for (let i = 0; i < Readings; i++) {
        await web.sleep(400);
        const f = await web.pageFacts(page);
        readings.push({ at: Date.now(), seconds: f.seconds, music: f.musicTime, paused: f.musicPaused });
      }
      const first = readings[0];
      const last = readings[readings.length - 1];
      const wall = (last.at - first.at) / 1000;
      const offset = c.offset(playing);
      const gaps = readings.map(r => r.seconds - r.music).sort((a, b) => a - b);
      const gap = gaps[Math.floor(gaps.length / 2)];
      console.log(`${c.name}: track at ${first.music.toFixed(2)} to ${last.music.toFixed(2)} s over ` +
                  `${wall.toFixed(2)} s, clock minus track ${gap.toFixed(2)} s (the loading's end: ${offset.toFixed(2)} s)`);
      assert.ok(readings.every(r => !r.paused), `${c.name}: the track paused`);
      assert.ok(last.music - first.music >= wall * 0.75,
                `${c.name}: the track moved ${(last.music - first.music).toFixed(2)} s in ${wall.toFixed(2)} s`);
      assert.ok(Math.abs(gap - offset) <= StepSeconds,
                `${c.name}: the track lies ${gap.toFixed(2)} s behind the clock, not ${offset.toFixed(2)} s`);
      const found = web.faults(log);
      assert.deepEqual(found, [], `${c.name}: the page reported faults:\n${found.join('\n')}`);
      await page.close();
    }
  } finally {
    await browser.close();
    await server.stop();
  }
});

// The sound track in the browser: it starts when the loading ends and plays
// in step with the show's clock, from the start and from a moment (#t=). The
// browser is let play sound without a gesture, as a visitor's click allows.
// The clock and the track's place are read together as the page hands each
// frame over (watchMusic), not by polling.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as web from './harness.mjs';

web.skipWithoutPage();

// How long the track is followed once it plays.
const FollowSeconds = 3;
// How far the track may lie behind the show: a few hundredths are the
// browser's audio clock; a track started late stays that much behind.
const LateSeconds = 0.3;

test('the sound track starts when the loading ends and keeps the show\'s time', async () => {
  const show = await web.showScenes();
  const cases = [
    // From the start the show's first frame comes right after the loading's
    // end, where the track starts: the track is at most that frame's drawing
    // ahead of it, never behind.
    { name: 'from the start', hash: '', start: facts => facts.musicFirstSeconds, earlySeconds: 0.75 },
    // From a moment the track lies under the show as in the recorder's video,
    // which lays it from the end of the loading frames on.
    { name: 'from #t=60', hash: '#t=60', from: 60, start: () => show.loadingFrames / 30, earlySeconds: LateSeconds },
  ];
  const server = await web.serve(web.webDir);
  const browser = await web.launchBrowser({ sound: true });
  const problems = [];
  try {
    for (const c of cases) {
      const { page, log } = await web.openPage(browser, `${server.url}index.html${c.hash}`);
      const ready = await web.waitFor(page, log, `${c.name}: the start button`,
                                      f => f.state === 'ready' || f.state === 'failed', { ms: 90000 });
      assert.equal(ready.state, 'ready', `${c.name}: ${ready.status}`);
      await web.watchMusic(page);
      await page.click('#start');
      const playing = await web.waitFor(page, log, `${c.name}: the sound track`,
        f => f.state !== 'running' && f.state !== 'ready' || f.musicPlaying !== null && !f.musicPaused, { ms: 120000 });
      assert.equal(playing.state, 'running', `${c.name}: ${playing.status}\n${web.consoleText(log)}`);
      assert.notEqual(playing.musicAsked, null, `${c.name}: the track plays, but no source was ever set`);
      if (c.from !== undefined && playing.seconds < c.from - 1)
        problems.push(`${c.name}: the track plays at ${playing.seconds} s, before the seek ended`);

      await web.sleep(FollowSeconds * 1000);
      const facts = await web.pageFacts(page);
      const pairs = facts.musicPairs;
      assert.ok(pairs.length >= 3, `${c.name}: ${pairs.length} frames shown while the track played`);
      const [clock0, track0] = pairs[0];
      const [clock1, track1] = pairs[pairs.length - 1];
      const pace = (track1 - track0) / (clock1 - clock0);
      const gaps = pairs.map(([clock, track]) => clock - track).sort((a, b) => a - b);
      const gap = gaps[Math.floor(gaps.length / 2)];
      const start = c.start(facts);
      // Positive: the track lies behind the show.
      const late = gap - start;
      console.log(`${c.name}: track ${track0.toFixed(2)} to ${track1.toFixed(2)} s over the show's ` +
                  `${clock0.toFixed(2)} to ${clock1.toFixed(2)} s (${pairs.length} frames); the track starts at the ` +
                  `show's ${gap.toFixed(2)} s, the loading ends at ${start.toFixed(2)} s: ` +
                  `${Math.abs(late).toFixed(2)} s ${late > 0 ? 'late' : 'early'}`);
      if (facts.musicPaused) problems.push(`${c.name}: the track paused`);
      if (!(pace > 0.8 && pace < 1.25)) problems.push(`${c.name}: the track runs at ${pace.toFixed(2)} of the show's pace`);
      if (late > LateSeconds || -late > c.earlySeconds)
        problems.push(`${c.name}: the track lies ${gap.toFixed(2)} s behind the show's clock, where the loading ` +
                      `ended at ${start.toFixed(2)} s: ${Math.abs(late).toFixed(2)} s ${late > 0 ? 'late' : 'early'}`);
      problems.push(...web.faults(log).map(line => `${c.name}: ${line}`));
      await page.close();
    }
  } finally {
    await browser.close();
    await server.stop();
  }
  assert.deepEqual(problems, []);
});

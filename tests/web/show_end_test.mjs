// The show's end in the browser: played from #t=180 it runs to its end on
// the clock (not slowed by a page that draws slowly) and ends by itself with
// the program's closing lines in the transcript; Esc or q mid-show ends it the
// same way. The closing lines are the native recorder's, not typed here.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as web from './harness.mjs';

web.skipWithoutPage();

const From = 180;
// The page's own time before the show runs (the data, the program's start,
// the loading screen, the seek) is measured, not guessed; this is what is
// allowed on top of everything else for the browser to answer.
const MarginSeconds = 60;

// Opens the page at `hash`, waits for its button, clicks it and returns the
// click's time.
async function startShow(browser, server, hash) {
  const opened = await web.openPage(browser, `${server.url}index.html${hash}`);
  await web.waitFor(opened.page, opened.log, 'the start button',
                    facts => facts.state === 'ready' || facts.state === 'failed', { ms: 90000 });
  const ready = await web.pageFacts(opened.page);
  assert.equal(ready.state, 'ready', `${ready.status}\n${web.consoleText(opened.log)}`);
  const clicked = Date.now();
  await opened.page.click('#start');
  return { ...opened, clicked };
}

test(`played from #t=${From} the show runs to its end on the clock and ends with the closing lines`, async () => {
  const show = await web.showScenes();
  const remaining = show.endMoment(30) - From;
  assert.ok(remaining > 0, `the show ends at ${show.endMoment(30)} s`);
  const closing = await web.closingLines();
  const server = await web.serve(web.webDir);
  const browser = await web.launchBrowser();
  try {
    const { page, log, clicked } = await startShow(browser, server, `#t=${From}`);
    let arrived = null;
    let endedAt = null;
    const ended = await web.waitFor(page, log, 'the show\'s end',
      facts => facts.state === 'ended' || facts.state === 'failed', {
        ms: (remaining + MarginSeconds) * 1000,
        seen: (facts, at) => {
          if (!arrived && facts.state === 'running' && facts.seconds >= From) arrived = { at, seconds: facts.seconds };
          if (!endedAt && facts.state === 'ended') endedAt = at;
        },
      });
    assert.equal(ended.state, 'ended', `${ended.status}\n${web.consoleText(log)}`);
    assert.ok(arrived, `the clock never showed ${From} s while the show ran`);
    const loading = (arrived.at - clicked) / 1000;
    const wall = (endedAt - clicked) / 1000;
    console.log(`from the click: at ${From} s after ${loading.toFixed(1)} s, ended after ${wall.toFixed(1)} s ` +
                `(the show's remaining ${remaining.toFixed(1)} s)`);
    assert.ok(wall <= remaining * 1.5 + loading,
              `the show took ${(wall - loading).toFixed(1)} s for its last ${remaining.toFixed(1)} s: its clock is slowed`);
    assert.ok(web.endsWithLines(ended.transcript, closing),
              `the transcript does not end with\n${closing.join('\n')}\nbut with\n` +
              ended.transcript.trimEnd().split('\n').slice(-4).join('\n'));
    const found = web.faults(log, server.requests);
    assert.deepEqual(found, [], `the page reported faults:\n${found.join('\n')}`);
  } finally {
    await browser.close();
    await server.stop();
  }
});

const Keys = [
  { name: 'Esc', key: 'Escape' },
  { name: 'q', key: 'q' },
];

test('Esc and q mid-show end it with the closing lines', async () => {
  const show = await web.showScenes();
  // A second into the rings scene, far from the end.
  const rings = show.scenes[3];
  const from = Math.round(show.sceneMoment(rings, 30) + 1);
  const closing = await web.closingLines();
  const server = await web.serve(web.webDir);
  const browser = await web.launchBrowser();
  try {
    for (const k of Keys) {
      const { page, log } = await startShow(browser, server, `#t=${from}`);
      const running = await web.waitFor(page, log, `the show at ${from + 1} s`,
        facts => facts.state !== 'running' && facts.state !== 'ready' || facts.seconds >= from + 1, { ms: 120000 });
      assert.equal(running.state, 'running', `${k.name}: ${running.status}\n${web.consoleText(log)}`);
      await page.keyboard.press(k.key);
      const ended = await web.waitFor(page, log, `the end after ${k.name}`,
        facts => facts.state !== 'running', { ms: 20000 });
      assert.equal(ended.state, 'ended', `${k.name}: ${ended.status}`);
      assert.ok(ended.seconds < show.endMoment(30) - 5, `${k.name}: ended at ${ended.seconds} s, by itself`);
      assert.ok(web.endsWithLines(ended.transcript, closing),
                `${k.name}: the transcript ends with\n${ended.transcript.trimEnd().split('\n').slice(-4).join('\n')}`);
      // The show stays ended: its clock stands.
      await web.sleep(1000);
      const later = await web.pageFacts(page);
      assert.equal(later.state, 'ended', k.name);
      assert.equal(later.seconds, ended.seconds, `${k.name}: the clock runs on after the end`);
      const found = web.faults(log);
      assert.deepEqual(found, [], `${k.name}: the page reported faults:\n${found.join('\n')}`);
      await page.close();
    }
  } finally {
    await browser.close();
    await server.stop();
  }
});

// What the browser tests share: the page's folder, a loopback server of its
// own per test (scripts/web_server.py), Debian's chromium driven headless by
// puppeteer-core (installed by scripts/setup.sh into a cache outside the
// tree), the console and every failed request caught, pictures of the canvas
// and their measures (ImageMagick, ffmpeg's SSIM), and the native recorder's
// word on the show (its scenes, its stills, its closing lines).
import { spawn, execFile } from 'node:child_process';
import { createRequire } from 'node:module';
import { once } from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);

export const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const stageDir = process.env.ZEPT_STAGE || path.join(sourceDir, 'build/stage');
// ZEPT_WEB points the tests at another page folder (the stage's by default).
export const webDir = process.env.ZEPT_WEB || path.join(stageDir, 'web');
export const chromium = process.env.ZEPT_CHROMIUM || '/usr/bin/chromium';

// The tests of the page skip (ctest's SKIP_RETURN_CODE) where no page was
// built, with a line saying so; everything else they need must be there.
export const SkipStatus = 77;
export function skipWithoutPage() {
  if (!fs.existsSync(path.join(webDir, 'index.html'))) {
    console.log(`no web page at ${webDir}/index.html (bash scripts/build.sh builds it): skipped`);
    process.exit(SkipStatus);
  }
}

// Loaded when a browser is first wanted: the tests that need none run
// without it.
let puppeteer = null;
function loadPuppeteer() {
  if (puppeteer) return puppeteer;
  const cache = path.join(process.env.ZEPT_CACHE || '/var/cache/zept', 'web-test');
  try {
    puppeteer = createRequire(path.join(cache, 'package.json'))('puppeteer-core');
    return puppeteer;
  } catch (error) {
    throw new Error(`puppeteer-core is not in ${cache} (bash scripts/setup.sh installs it): ${error.message}`);
  }
}

export const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

export function tempDir(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `zept_web_${name}_`));
}

// The Python interpreter itself rather than a wrapper that starts it (pyenv's
// shims do): a stop sent to the server must reach the process on the port.
let python = null;
async function pythonInterpreter() {
  if (!python) python = (await run('python3', ['-c', 'import sys; print(sys.executable)'])).stdout.trim();
  return python;
}

// Serves `folder` on 127.0.0.1 at a port the server picks. `requests` fills
// with {method, path, status} as the server answers.
export async function serve(folder) {
  const child = spawn(await pythonInterpreter(), [path.join(sourceDir, 'scripts/web_server.py'), folder], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const requests = [];
  const other = [];
  let pending = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', chunk => {
    pending += chunk;
    const lines = pending.split('\n');
    pending = lines.pop();
    for (const line of lines) {
      const m = line.match(/^(\S+) (\S+) (\d{3})$/);
      if (m) requests.push({ method: m[1], path: m[2], status: Number(m[3]) });
      else if (line) other.push(line);
    }
  });
  child.stdout.setEncoding('utf8');
  const exited = once(child, 'exit');
  const url = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('the web server named no address within 20 s')), 20000);
    child.stdout.on('data', chunk => {
      text += chunk;
      const m = text.match(/^(http:\/\/127\.0\.0\.1:\d+\/)\n/);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    exited.then(() => { clearTimeout(timer); reject(new Error(`the web server ended: ${other.join(' ')}`)); });
  });
  return {
    url,
    requests,
    messages: other,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      const [code] = await exited;
      return code;
    },
  };
}

// Debian's chromium, headless, drawing WebGL on the processor (SwiftShader
// through ANGLE). `sound` lets the page start its music without a click.
export async function launchBrowser({ width = 800, height = 600, sound = false } = {}) {
  const args = [
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    `--window-size=${width},${height}`,
    '--no-default-browser-check',
  ];
  if (sound) args.push('--autoplay-policy=no-user-gesture-required');
  // Chromium refuses to run as root with its sandbox.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return loadPuppeteer().launch({
    executablePath: chromium,
    headless: true,
    pipe: true,
    args,
    defaultViewport: { width, height },
    protocolTimeout: 180000,
    timeout: 90000,
  });
}

// A new tab on `url` with everything the browser reports kept in `log`: the
// console's lines ({type, text}), the page's uncaught errors, requests that
// failed or were answered with 400 and over.
export async function openPage(browser, url, { width = 800, height = 600 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const log = { console: [], errors: [], failedRequests: [] };
  page.on('console', message => {
    const location = message.location();
    log.console.push({ type: message.type(), text: message.text(), url: location && location.url });
  });
  page.on('pageerror', error => log.errors.push(String(error && error.message || error)));
  page.on('requestfailed', request =>
    log.failedRequests.push(`${request.url()}: ${request.failure() ? request.failure().errorText : 'failed'}`));
  page.on('response', response => {
    if (response.status() >= 400) log.failedRequests.push(`${response.url()}: HTTP ${response.status()}`);
  });
  await page.goto(url, { waitUntil: 'load', timeout: 90000 });
  return { page, log };
}

// A console line that says a request failed, whatever its level: Chromium
// reports a missing file (a favicon too) as "Failed to load resource".
const failedRequestText = /Failed to load resource|net::ERR_|status of [45]\d\d|404|could not be loaded/i;

// Every fault the browser and the server saw, as readable lines: console
// errors, warnings about failed requests, uncaught errors, failed requests,
// and any answer of the server of 400 and over (the browser does not report
// its own favicon request to the page).
export function faults(log, requests = []) {
  const found = [];
  for (const line of log.console) {
    if (line.type === 'error') found.push(`console error: ${line.text}`);
    else if (line.type === 'warn' && failedRequestText.test(line.text)) found.push(`console warning: ${line.text}`);
  }
  for (const error of log.errors) found.push(`uncaught: ${error}`);
  for (const request of log.failedRequests) found.push(`request failed: ${request}`);
  for (const request of requests)
    if (request.status >= 400) found.push(`server answered ${request.status} to ${request.method} ${request.path}`);
  return found;
}

// The console's lines as one text, for a failure's message.
export function consoleText(log, last = 40) {
  const lines = log.console.map(line => `[${line.type}] ${line.text}`);
  lines.push(...log.errors.map(error => `[uncaught] ${error}`));
  return lines.slice(-last).join('\n');
}

// Notes in the page when it asks for its sound track (the first "play" of
// #music with a source: the page reads the track in early, and starts it as
// the loading ends) and when the track plays, in
// milliseconds since the epoch, with the demo's clock at the ask and the
// first clock the page writes after it (its first frame of the show). While
// the track plays, each new reading of the clock is paired with the track's
// place at that instant (the page writes the clock as it hands a frame over),
// so that the two compare without a poll's delay. pageFacts reports them as
// musicAsked, musicAskedSeconds, musicFirstSeconds, musicPlaying and
// musicPairs ([clock, track] in seconds).
export async function watchMusic(page) {
  await page.evaluate(() => {
    const root = document.documentElement;
    const music = document.getElementById('music');
    const notes = window.zeptTestMusic = {
      asked: null, askedSeconds: null, firstSeconds: null, playing: null, pairs: [],
    };
    if (!music) return;
    const now = () => performance.timeOrigin + performance.now();
    const clock = () => (root.dataset.seconds === undefined ? null : Number(root.dataset.seconds));
    music.addEventListener('play', () => {
      if (!music.currentSrc || notes.asked !== null) return;
      notes.asked = now();
      notes.askedSeconds = clock();
    });
    music.addEventListener('playing', () => {
      if (music.currentSrc && notes.playing === null) notes.playing = now();
    });
    new MutationObserver(() => {
      if (notes.asked === null) return;
      if (notes.firstSeconds === null && clock() !== notes.askedSeconds) notes.firstSeconds = clock();
      if (notes.playing !== null && !music.paused && notes.pairs.length < 1000)
        notes.pairs.push([clock(), music.currentTime]);
    }).observe(root, { attributes: true, attributeFilter: ['data-seconds'] });
  });
}

// The page's own word: its state, the demo's clock, the transcript, #status,
// whether the still is shown, and the sound track's place.
export async function pageFacts(page) {
  return page.evaluate(() => {
    const root = document.documentElement;
    const text = id => {
      const element = document.getElementById(id);
      return element ? element.textContent : null;
    };
    const canvas = document.getElementById('canvas');
    const music = document.getElementById('music');
    return {
      state: root.dataset.state || null,
      seconds: root.dataset.seconds === undefined ? null : Number(root.dataset.seconds),
      status: text('status'),
      transcript: text('transcript'),
      stillReady: canvas ? canvas.hasAttribute('data-ready') : false,
      musicTime: music ? music.currentTime : null,
      musicPaused: music ? music.paused : null,
      musicAsked: window.zeptTestMusic ? window.zeptTestMusic.asked : null,
      musicAskedSeconds: window.zeptTestMusic ? window.zeptTestMusic.askedSeconds : null,
      musicFirstSeconds: window.zeptTestMusic ? window.zeptTestMusic.firstSeconds : null,
      musicPlaying: window.zeptTestMusic ? window.zeptTestMusic.playing : null,
      musicPairs: window.zeptTestMusic ? window.zeptTestMusic.pairs : [],
    };
  });
}

// A call into the page that gives up after `ms`: a page busy drawing on the
// processor answers late, a hung one never.
export async function within(ms, promise, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms / 1000} s`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

// Polls the page until `done(facts)` holds, every `every` ms; `seen(facts)`
// gets each sample. Fails after `ms` with the last facts and the console.
export async function waitFor(page, log, what, done, { ms = 60000, every = 100, seen = () => {} } = {}) {
  const until = Date.now() + ms;
  let facts = null;
  for (;;) {
    facts = await within(Math.max(5000, until - Date.now() + 5000), pageFacts(page), `${what} (page state)`);
    seen(facts, Date.now());
    if (done(facts)) return facts;
    if (Date.now() > until) break;
    await sleep(every);
  }
  throw new Error(`${what}: not within ${ms / 1000} s; state ${facts.state}, seconds ${facts.seconds}, ` +
                  `status "${facts.status}"\nconsole:\n${consoleText(log)}`);
}

// The canvas as a PNG file (what is on the screen of it).
export async function canvasShot(page, file) {
  const canvas = await page.$('#canvas');
  if (!canvas) throw new Error('the page has no #canvas');
  await within(60000, canvas.screenshot({ path: file, type: 'png' }), 'a screenshot of the canvas');
  return file;
}

// ImageMagick's own convert: a wrapper of the same name may come first on the PATH.
const convertProgram = fs.existsSync('/usr/bin/convert') ? '/usr/bin/convert' : 'convert';

// Brightness of a picture in 0..1: its mean and standard deviation in grey,
// and the share of pixels brighter than black's noise (4 of 255).
export async function pictureMeasures(file) {
  const { stdout } = await run('identify', [
    '-format', '%[fx:mean] %[fx:standard_deviation] %w %h\n', file,
  ]);
  const [mean, deviation, width, height] = stdout.trim().split(/\s+/).map(Number);
  const lit = await run(convertProgram, [file, '-colorspace', 'Gray', '-threshold', '1.6%', '-format', '%[fx:mean]', 'info:']);
  return { mean, deviation, width, height, lit: Number(lit.stdout.trim()) };
}

// A picture counts as drawn when a fair part of it is lit and it is not one
// flat colour.
export function isDrawn(measures) {
  return measures.lit > 0.05 && measures.deviation > 0.01;
}

// ffmpeg's SSIM of two pictures of the same size (its "All" value, 0..1).
export async function ssim(a, b) {
  const { stderr } = await run('ffmpeg', ['-hide_banner', '-nostats', '-i', a, '-i', b, '-lavfi', 'ssim', '-f', 'null', '-']);
  const m = stderr.match(/SSIM .*All:([0-9.]+)/);
  if (!m) throw new Error(`ffmpeg gave no SSIM for ${a} and ${b}:\n${stderr}`);
  return Number(m[1]);
}

// Two pictures side by side in one file, for a person to look at.
export async function sideBySide(left, right, out) {
  await run('montage', [left, right, '-tile', '2x1', '-geometry', '+4+0', '-background', '#808080', out]);
  return out;
}

// The native recorder of the stage, run from its folder as the programs are.
export async function recorder(args, { timeoutMs = 600000 } = {}) {
  return run(path.join(stageDir, 'bin/zept_record'), args, {
    cwd: path.join(stageDir, 'bin'),
    env: { ...process.env, LC_ALL: 'C.UTF-8' },
    timeout: timeoutMs,
    maxBuffer: 64 * 1024 * 1024,
  });
}

// The show's scenes from the recorder (--print-scenes): the loading frames
// and each scene's start and length in the timeline's seconds. `at(fps)`
// turns a scene's start into a moment of a recording at that rate.
export async function showScenes() {
  const { stdout } = await recorder(['--print-scenes']);
  let loadingFrames = null;
  const scenes = [];
  for (const line of stdout.split('\n')) {
    const words = line.trim().split(/\s+/);
    if (words[0] === 'loading') loadingFrames = Number(words[1]);
    if (words[0] === 'scene') scenes.push({ number: Number(words[1]), start: Number(words[2]), length: Number(words[3]) });
  }
  if (loadingFrames === null || scenes.length === 0) throw new Error(`zept_record --print-scenes said:\n${stdout}`);
  const last = scenes[scenes.length - 1];
  return {
    loadingFrames,
    scenes,
    // Seconds from the start of a recording at `fps` to the scene's start, and to the show's end.
    sceneMoment: (scene, fps) => loadingFrames / fps + scene.start,
    endMoment: fps => loadingFrames / fps + last.start + last.length,
  };
}

export const stripColours = text => text.replace(/\x1b\[[0-9;]*m/g, '');

// What the native program writes on its console over a whole run, as the
// recorder writes it when it plays the show's last moments (UTF-8, colours
// taken out), one entry a line.
let nativeLines = null;
export async function nativeTranscript() {
  if (nativeLines) return nativeLines;
  const show = await showScenes();
  const end = show.endMoment(30);
  const folder = tempDir('closing');
  try {
    const { stdout } = await recorder(['--fps', '30', '--size', '64x48', '--from', (end - 0.2).toFixed(3), folder]);
    nativeLines = stripColours(stdout).split('\n');
    return nativeLines;
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The lines the program writes as it ends: the native run's last three.
export async function closingLines() {
  return (await nativeTranscript()).filter(line => line.trim() !== '').slice(-3);
}

// The banner the program opens its console with: the native run's lines
// before its first status line.
export async function bannerLines() {
  const lines = await nativeTranscript();
  const first = lines.findIndex(line => /^[eg]_Int: /.test(line));
  if (first <= 0) throw new Error(`no banner before the first status line:\n${lines.join('\n')}`);
  return lines.slice(0, first);
}

// Whether `transcript` ends with `lines` (each whole, in order, nothing but
// blank lines after them).
export function endsWithLines(transcript, lines) {
  const got = stripColours(transcript).split('\n').map(line => line.replace(/\s+$/, '')).filter(line => line !== '');
  const tail = got.slice(-lines.length);
  return tail.length === lines.length && tail.every((line, i) => line === lines[i].replace(/\s+$/, ''));
}

// A folder under build/ for pictures a person may want to look at.
export function lookFolder(name) {
  const folder = path.join(sourceDir, 'build', 'web-tests', name);
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  return folder;
}

// The page's frames as the compositor paints them (the DevTools screencast),
// each {time (ms since the epoch, when the browser painted it), file}: catches
// short stretches such as the loading screen that a screenshot now and then
// would miss.
export async function film(page, folder, { width = 800, height = 600 } = {}) {
  const session = await page.createCDPSession();
  const frames = [];
  let count = 0;
  session.on('Page.screencastFrame', event => {
    const file = path.join(folder, `frame-${String(count++).padStart(4, '0')}.png`);
    fs.writeFileSync(file, Buffer.from(event.data, 'base64'));
    const painted = event.metadata && event.metadata.timestamp;
    frames.push({ time: painted ? painted * 1000 : Date.now(), file });
    session.send('Page.screencastFrameAck', { sessionId: event.sessionId }).catch(() => {});
  });
  await session.send('Page.startScreencast', { format: 'png', maxWidth: width, maxHeight: height, everyNthFrame: 1 });
  return {
    frames,
    async stop() {
      await session.send('Page.stopScreencast').catch(() => {});
      await session.detach().catch(() => {});
    },
  };
}

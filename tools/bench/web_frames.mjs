// The page's frame times in headless Chromium (software WebGL): for each
// scene, the show started a second and a half into it (#t=), then the
// median and 90th percentile time between shown frames over the next
// SECONDS of the show, and the processor time the browser's GPU process
// (where WebGL is drawn) spent per frame. With --native, the native
// recorder's median cost of the same scenes at the same size
// (tools/bench/frame_costs.sh), and the ratios.
//
// Usage: node tools/bench/web_frames.mjs [--size WxH] [--seconds S] [--native]
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';
import { serve, launchBrowser, openPage, showScenes, webDir, sourceDir, sleep, skipWithoutPage } from '../../tests/web/harness.mjs';

const args = process.argv.slice(2);
let width = 640, height = 480, seconds = 8, native = false;
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--size') [width, height] = args[++i].split('x').map(Number);
  else if (args[i] === '--seconds') seconds = Number(args[++i]);
  else if (args[i] === '--native') native = true;
  else if (args[i] === '--help') { console.log('Usage: node tools/bench/web_frames.mjs [--size WxH] [--seconds S] [--native]'); process.exit(0); }
  else { console.error(`web_frames.mjs: unknown option '${args[i]}'`); process.exit(2); }
}
if (!(width > 0 && height > 0 && seconds > 0)) { console.error('web_frames.mjs: --size WxH and --seconds S take positive numbers'); process.exit(2); }
skipWithoutPage();

// Processor time (ms) of a process, and the browser's GPU process among its descendants.
const cpuMs = pid => { const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' '); return (Number(f[11]) + Number(f[12])) * 10; };
function gpuProcess(root) {
  const parents = new Map();
  for (const d of fs.readdirSync('/proc').filter(d => /^\d+$/.test(d))) {
    try { parents.set(d, fs.readFileSync(`/proc/${d}/stat`, 'utf8').split(') ')[1].split(' ')[1]); } catch { /* gone */ }
  }
  const below = [];
  const walk = p => { for (const [c, pp] of parents) if (pp === String(p)) { below.push(c); walk(c); } };
  walk(root);
  return below.find(p => { try { return fs.readFileSync(`/proc/${p}/cmdline`, 'utf8').includes('type=gpu-process'); } catch { return false; } });
}
const quantile = (values, q) => { const v = [...values].sort((a, b) => a - b); return v.length ? v[Math.min(v.length - 1, Math.floor(q * v.length))] : NaN; };

const show = await showScenes();
const server = await serve(webDir);
const browser = await launchBrowser({ width, height, sound: true });
const gpu = gpuProcess(browser.process().pid);
const rows = [];
try {
  for (const scene of show.scenes) {
    const from = show.sceneMoment(scene, 30) + 1.5;
    const until = Math.min(from + seconds, show.sceneMoment(scene, 30) + scene.length - 0.2);
    const { page } = await openPage(browser, `${server.url}index.html#t=${from.toFixed(2)}`, { width, height });
    await page.waitForSelector('#start:not([hidden])', { timeout: 90000 });
    await page.click('#start');
    await page.waitForFunction(f => Number(document.documentElement.dataset.seconds) >= f, { timeout: 120000, polling: 50 }, from + 0.3);
    const cpu0 = gpu ? cpuMs(gpu) : NaN;
    await page.waitForFunction(u => Number(document.documentElement.dataset.seconds) >= u || document.documentElement.dataset.state !== 'running',
      { timeout: 600000, polling: 100 }, until);
    const cpu1 = gpu ? cpuMs(gpu) : NaN;
    const log = await page.evaluate(() => window.zeptFrameLog);
    const inside = log.filter(([s]) => s >= from + 0.3 && s <= until);
    const gaps = inside.slice(1).map(([, t], i) => t - inside[i][1]);
    rows.push({ scene: scene.number, frames: inside.length, median: quantile(gaps, 0.5), p90: quantile(gaps, 0.9),
      gpu: (cpu1 - cpu0) / Math.max(1, inside.length) });
    await page.close();
  }
} finally {
  await browser.close();
  await server.stop();
}

let nativeMedians = new Map();
if (native) {
  const out = execFileSync('bash', [`${sourceDir}/tools/bench/frame_costs.sh`, '--size', `${width}x${height}`, '--fps', '30'],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 1 << 26 });
  for (const line of out.split('\n')) {
    // "N name  frames  median ..." per scene, as frame_costs.sh prints them.
    const m = line.match(/^(\d+)\s+\S+\s+\d+\s+([\d.]+)/);
    if (m) nativeMedians.set(Number(m[1]), Number(m[2]));
  }
}
console.log(`page at ${width}x${height}, ${seconds} s of each scene; load ${fs.readFileSync('/proc/loadavg', 'utf8').trim()}`);
console.log('scene  frames  median ms  p90 ms  GPU process ms/frame' + (native ? '  native median ms  ratio' : ''));
for (const r of rows) {
  const n = nativeMedians.get(r.scene);
  console.log(`${String(r.scene).padStart(5)}  ${String(r.frames).padStart(6)}  ${r.median.toFixed(1).padStart(9)}  ${r.p90.toFixed(1).padStart(6)}  ${r.gpu.toFixed(1).padStart(20)}` +
    (native ? `  ${n ? n.toFixed(1).padStart(17) : '?'.padStart(17)}  ${n ? (r.median / n).toFixed(1).padStart(5) : '?'}` : ''));
}

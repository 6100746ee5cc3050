// scripts/demo.sh --web in a tree of its own, with stand-ins for the set-up,
// the build and the browser opener: it serves build/stage/web on 127.0.0.1
// at a free port with the types a browser insists on, names the address,
// opens it where there is a display, and a stop (Ctrl-C to the whole group,
// or a TERM to the script alone) ends the server with status 0 and frees
// the port. Needs no page: the folder holds small files of its own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import * as web from './harness.mjs';

function writeScript(file, body) {
  fs.writeFileSync(file, `#!/bin/sh\n${body}`);
  fs.chmodSync(file, 0o755);
}

// The tree: the real demo.sh, options.sh and web_server.py; set-up and build
// that only note they ran; a page folder; on the PATH an xdg-open that notes
// its address and an xdpyinfo that answers as a display would.
function makeTree({ page = true } = {}) {
  const root = web.tempDir('demo_tree');
  fs.mkdirSync(path.join(root, 'scripts'));
  for (const name of ['demo.sh', 'options.sh', 'web_server.py'])
    fs.copyFileSync(path.join(web.sourceDir, 'scripts', name), path.join(root, 'scripts', name));
  const log = path.join(root, 'log');
  writeScript(path.join(root, 'scripts/setup.sh'), `echo setup >> '${log}'\n`);
  writeScript(path.join(root, 'scripts/build.sh'), `echo build >> '${log}'\n`);
  const site = path.join(root, 'build/stage/web');
  fs.mkdirSync(site, { recursive: true });
  if (page) {
    fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>page</title>');
    fs.writeFileSync(path.join(site, 'zept.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
    fs.writeFileSync(path.join(site, 'zept.data'), Buffer.alloc(4096, 7));
  }
  const tools = path.join(root, 'stand-ins');
  fs.mkdirSync(tools);
  writeScript(path.join(tools, 'xdg-open'), `echo "xdg-open $*" >> '${log}'\n`);
  writeScript(path.join(tools, 'xdpyinfo'), 'exit 0\n');
  return { root, log, site, tools };
}

function readLog(file) {
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
}

// Starts demo.sh --web as the leader of a process group of its own (as a
// terminal's foreground job is), collecting what it prints.
function startDemo(tree, { display, args = ['--web'] }) {
  const env = { ...process.env, PATH: `${tree.tools}:${process.env.PATH}` };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  if (display) env.DISPLAY = display;
  const child = spawn('bash', [path.join(tree.root, 'scripts/demo.sh'), ...args], {
    cwd: tree.root, env, detached: true, stdio: ['ignore', 'pipe', 'pipe'],
  });
  const run = { child, out: '', err: '', exited: once(child, 'exit') };
  child.stdout.setEncoding('utf8').on('data', text => { run.out += text; });
  child.stderr.setEncoding('utf8').on('data', text => { run.err += text; });
  return run;
}

async function waitForAddress(run, ms = 30000) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    const m = run.out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
    if (m) return { url: m[0], port: Number(m[1]) };
    if (run.child.exitCode !== null) break;
    await web.sleep(50);
  }
  throw new Error(`no address from demo.sh --web:\n${run.out}\n${run.err}`);
}

function refuses(port) {
  return new Promise(resolve => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.on('connect', () => { socket.destroy(); resolve(false); });
    socket.on('error', () => resolve(true));
  });
}

function groupAlive(pid) {
  try {
    process.kill(-pid, 0);
    return true;
  } catch {
    return false;
  }
}

const Stops = [
  { name: 'Ctrl-C to the whole group, no display', display: null, stop: run => process.kill(-run.child.pid, 'SIGINT') },
  { name: 'TERM to the script alone, with a display', display: ':97', stop: run => run.child.kill('SIGTERM') },
];

for (const c of Stops) {
  test(`demo.sh --web serves the page and stops cleanly: ${c.name}`, async () => {
    const tree = makeTree();
    const run = startDemo(tree, { display: c.display });
    try {
      const { url, port } = await waitForAddress(run);
      assert.match(run.out, new RegExp(`^The demo is served at ${url.replace(/[.]/g, '\\.')}`, 'm'));
      assert.equal(readLog(tree.log).split('\n').slice(0, 2).join(' '), 'setup build');
      const types = {};
      for (const name of ['', 'zept.wasm', 'zept.data']) {
        const response = await fetch(url + name);
        assert.equal(response.status, 200, name);
        types[name || 'index'] = response.headers.get('content-type');
        const body = Buffer.from(await response.arrayBuffer());
        assert.deepEqual(body, fs.readFileSync(path.join(tree.site, name || 'index.html')), name);
      }
      assert.match(types.index, /^text\/html/);
      assert.equal(types['zept.wasm'], 'application/wasm');
      assert.equal(types['zept.data'], 'application/octet-stream');
      // The browser is asked to open the page only where there is a display.
      const opened = readLog(tree.log).includes(`xdg-open ${url}`);
      if (c.display) {
        for (let i = 0; i < 100 && !readLog(tree.log).includes('xdg-open'); i++) await web.sleep(50);
        assert.ok(readLog(tree.log).includes(`xdg-open ${url}`), readLog(tree.log));
      } else {
        assert.ok(!opened, 'a browser was opened without a display');
        assert.match(run.out, /No display found/);
      }

      c.stop(run);
      const ended = await web.within(10000, run.exited, `demo.sh ending after the stop\n${run.out}\n${run.err}`);
      assert.deepEqual(ended, [0, null], `demo.sh ended with ${ended}\n${run.err}`);
      assert.match(run.out, /The server has stopped\./);
      assert.ok(await refuses(port), `port ${port} still takes connections`);
      for (let i = 0; i < 40 && groupAlive(run.child.pid); i++) await web.sleep(50);
      assert.ok(!groupAlive(run.child.pid), 'a process of the script outlived it');
    } finally {
      if (groupAlive(run.child.pid)) process.kill(-run.child.pid, 'SIGKILL');
      fs.rmSync(tree.root, { recursive: true, force: true });
    }
  });
}

test('demo.sh --web without a page built says so in one line and serves nothing', async () => {
  const tree = makeTree({ page: false });
  const run = startDemo(tree, { display: null });
  const [status] = await run.exited;
  assert.equal(status, 1);
  assert.equal(run.err.trim().split('\n').length, 1, run.err);
  assert.match(run.err, /^demo\.sh: no browser build in .*build\/stage\/web/);
  assert.doesNotMatch(run.out, /http:\/\//);
  fs.rmSync(tree.root, { recursive: true, force: true });
});

test('demo.sh --web goes with none of the other ways to show the demo', async () => {
  for (const args of [['--web', '--play'], ['--record', '--web'], ['--web', '--video', 'a.mp4']]) {
    const tree = makeTree();
    const run = startDemo(tree, { display: null, args });
    const [status] = await run.exited;
    assert.equal(status, 2, args.join(' '));
    assert.equal(run.out, '');
    assert.match(run.err, /^demo\.sh: --web .*\(see demo\.sh --help\)\n$/);
    assert.equal(readLog(tree.log), '', `went on to run: ${readLog(tree.log)}`);
    fs.rmSync(tree.root, { recursive: true, force: true });
  }
});

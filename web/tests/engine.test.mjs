// The WebAssembly engine under Node, as match runners and the UCI tests
// drive it: the same search node for node, lines on standard input and
// output, and a search that sees "isready" and "stop" while it runs.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Chess } from 'chess.js';

const checkout = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const engine = join(checkout, 'build-web', 'larkspur.js');
const missing = existsSync(engine) ? false : 'build-web/larkspur.js is missing: run bash tools/web.sh build';
// fastchess, as the native build's compliance test finds it.
const fastchess = process.env.FASTCHESS || join(checkout, '..', 'fastchess', 'fastchess');
const noFastchess = missing || (existsSync(fastchess) ? false
  : `no fastchess at ${fastchess} (set FASTCHESS, or build it with ../shared/tools/build-fastchess.sh ../fastchess)`);

// The engine as a process: send lines, and wait for the next line (after
// the last one waited for) that passes a test, be it already read or not.
function start() {
  const child = spawn(process.execPath, [engine], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = [];
  let next = 0; // the first line not yet looked at by a wait
  let waiting = null;
  let rest = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    rest += chunk;
    for (let i = rest.indexOf('\n'); i >= 0; i = rest.indexOf('\n')) {
      lines.push({ line: rest.slice(0, i), at: performance.now() });
      rest = rest.slice(i + 1);
    }
    if (waiting) waiting();
  });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return {
    lines,
    exited,
    send: (text) => child.stdin.write(text),
    end: () => child.stdin.end(),
    waitFor(test, ms = 10000) {
      return new Promise((resolve, reject) => {
        const look = () => {
          for (; next < lines.length; next++) {
            if (!test(lines[next].line)) continue;
            const found = lines[next++];
            clearTimeout(timer);
            waiting = null;
            resolve(found);
            return;
          }
        };
        const timer = setTimeout(() => {
          waiting = null;
          reject(new Error(`no line in ${ms} ms; last: ${lines.slice(-3).map((l) => l.line).join(' | ')}`));
        }, ms);
        waiting = look;
        look();
      });
    },
    kill: () => child.kill(),
  };
}

test('the bench searches the same nodes as the native build', { skip: missing }, () => {
  const run = spawnSync(process.execPath, [engine, 'bench', '3'], { encoding: 'utf8', timeout: 60000 });
  assert.equal(run.status, 0);
  // "bench" searches the default search, the full one: 6937 nodes at depth 3
  // natively, and the same here.
  assert.match(run.stdout, /^6937 nodes \d+ nps$/m);
  const bad = spawnSync(process.execPath, [engine, 'bench', '40'], { encoding: 'utf8', timeout: 60000 });
  assert.equal(bad.status, 2, 'a depth out of range is refused with status 2');
});

test('a search sees isready and stop while it runs, and quit ends the program', { skip: missing }, async () => {
  const e = start();
  try {
    e.send('uci\n');
    await e.waitFor((l) => l === 'uciok');
    e.send('position startpos moves e2e4\ngo infinite\n');
    await e.waitFor((l) => l.startsWith('info depth 5'));
    e.send('isready\n');
    await e.waitFor((l) => l === 'readyok', 2000);
    assert.ok(!e.lines.some((l) => l.line.startsWith('bestmove')), 'isready does not end an infinite search');
    const stopped = performance.now();
    e.send('stop\n');
    const best = await e.waitFor((l) => l.startsWith('bestmove'), 2000);
    assert.ok(best.at - stopped < 500, `bestmove ${Math.round(best.at - stopped)} ms after stop`);
    const move = best.line.split(' ')[1];
    const game = new Chess();
    game.move('e4');
    assert.doesNotThrow(() => game.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] }));
    e.send('quit\n');
    assert.equal(await e.exited, 0);
  } finally {
    e.kill();
  }
});

test('lines split as natively: CRLF, a line cut across writes, a last line without its end', { skip: missing }, async () => {
  const e = start();
  try {
    e.send('uci\r\nisre');
    await e.waitFor((l) => l === 'uciok');
    e.send('ady\r\nsetoption name MultiPV value 99\n');
    await e.waitFor((l) => l === 'readyok');
    await e.waitFor((l) => l.startsWith('info string MultiPV held at 64'));
    // The only legal move takes the checking queen.
    e.send('position fen 7k/8/8/8/8/8/6q1/7K w - - 0 1\ngo depth 3');
    e.end();
    assert.match((await e.waitFor((l) => l.startsWith('bestmove'))).line, /^bestmove h1g2( |$)/);
    assert.equal(await e.exited, 0, 'the end of input ends the program');
  } finally {
    e.kill();
  }
});

test('settings the browser cannot give are refused, and the program goes on', { skip: missing }, async () => {
  const e = start();
  try {
    // No threads in WebAssembly, and a table within its 2 GB of memory.
    e.send('uci\n');
    await e.waitFor((l) => l === 'option name Hash type spin default 24 min 1 max 2047');
    await e.waitFor((l) => l === 'uciok');
    e.send('setoption name Threads value 2\nisready\n');
    await e.waitFor((l) => l === 'info string Threads could not be set: not enough memory; it stays at 1');
    await e.waitFor((l) => l === 'readyok');
    e.send('position startpos\ngo depth 4\n');
    await e.waitFor((l) => l.startsWith('bestmove'));
  } finally {
    e.kill();
  }
});

test('a move on a clock is played in time', { skip: missing }, async () => {
  const e = start();
  try {
    e.send('uci\nucinewgame\nposition startpos\n');
    await e.waitFor((l) => l === 'uciok');
    const sent = performance.now();
    e.send('go wtime 1000 btime 1000 winc 10 binc 10\n');
    const best = await e.waitFor((l) => l.startsWith('bestmove'), 3000);
    assert.ok(best.at - sent < 600, `thought ${Math.round(best.at - sent)} ms of a 1 s clock`);
  } finally {
    e.kill();
  }
});

test('fastchess\'s UCI compliance check passes on the WebAssembly build', { skip: noFastchess, timeout: 320000 }, () => {
  // fastchess writes a config file where it runs.
  const dir = mkdtempSync(join(tmpdir(), 'larkspur-compliance-'));
  try {
    const run = spawnSync(fastchess, ['--compliance', process.execPath, engine], { cwd: dir, encoding: 'utf8', timeout: 300000 });
    const out = `${run.stdout}${run.stderr}`;
    assert.equal(run.status, 0, out.split('\n').filter((l) => !l.includes('Passed')).join('\n'));
    assert.match(out, /Engine passed all compliance checks/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

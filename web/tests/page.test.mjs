// The page in headless Chromium, served from build-web/ on localhost: it
// loads without a console error, answers a clicked move, plays a whole game
// at the lowest level with every move legal, shows analysis lines, charts a
// whole game, fits a phone and works offline. Screenshots and the figures
// measured go to build-web/test-results/.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';
import { Chess } from 'chess.js';
import { chromium } from 'playwright-core';
import { serve } from '../scripts/serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = join(here, '..', '..', 'build-web');
const results = join(site, 'test-results');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    return '';
  }
}
const browserPath = findChromium();
const skip = !existsSync(join(site, 'index.html'))
  ? 'build-web/ is missing: run bash tools/web.sh build'
  : !browserPath || !existsSync(browserPath)
    ? 'no Chromium: install Debian\'s chromium or name it in CHROMIUM'
    : false;

let server;
let browser;
let url;
const figures = {};

// A page with its console errors collected: every test ends with none.
async function openPage(options = {}) {
  const context = await browser.newContext({ viewport: { width: 1200, height: 860 }, ...options });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(e.message));
  page.setDefaultTimeout(30000);
  await page.goto(url);
  await page.waitForFunction(() => window.larkspur && window.larkspur.engine.options !== undefined);
  await page.evaluate(() => window.larkspur.engine.ready);
  return { page, context, errors };
}

async function close({ page, context, errors }, name) {
  if (name) await page.screenshot({ path: join(results, `${name}.png`) });
  await context.close();
  assert.deepEqual(errors, [], 'no console errors');
}

// A fixed sequence of choices, the same on every run.
function seeded(seed) {
  let x = seed >>> 0;
  return (n) => {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    return x % n;
  };
}

before(async () => {
  if (skip) return;
  mkdirSync(results, { recursive: true });
  server = await serve(site, 0);
  url = `http://127.0.0.1:${server.address().port}/`;
  // A fresh profile of its own (Playwright makes one for every launch);
  // the machine may have no network, so nothing in the browser reaches out.
  browser = await chromium.launch({
    executablePath: browserPath,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
    timeout: 60000,
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (Object.keys(figures).length > 0) writeFileSync(join(results, 'figures.json'), `${JSON.stringify(figures, null, 2)}\n`);
});

test('the page loads, and a clicked move is answered', { skip, timeout: 90000 }, async () => {
  const p = await openPage();
  const { page } = p;
  figures.engineReadyMs = Math.round(await page.evaluate(() => performance.now()));
  assert.equal(await page.title(), 'Larkspur Chess');
  // Full strength on a clock of one minute: about a second and a half a move.
  await page.selectOption('#play-clock', '60+0');
  await page.click('#play-new');
  // The person plays White by default: e2 to e4 with two clicks.
  for (const square of ['e2', 'e4']) await page.click(`#board [data-square="${square}"]`);
  await page.waitForFunction(() => window.larkspur.play.game.history().length === 2, null, { timeout: 20000 });
  const history = await page.evaluate(() => window.larkspur.play.game.history());
  assert.equal(history[0], 'e4');
  figures.firstEngineMoveMs = Math.round(await page.evaluate(() => window.larkspur.play.firstEngineMoveMs));
  assert.match(await page.textContent('#play-status'), /Your move/);
  assert.match(await page.textContent('#play-moves'), /e4 \S+/);
  // A clock that runs out ends the game on time, for the side that has time.
  await page.evaluate(() => {
    const play = window.larkspur.play;
    play.left.w = 300;
    play.turnStart = performance.now();
  });
  await page.waitForFunction(() => window.larkspur.play.result !== null, null, { timeout: 5000 });
  assert.equal(await page.textContent('#play-status'), 'Black wins on time (0-1)');
  assert.match(await page.textContent('#clock-bottom'), /White 0:00\.0/);
  await close(p);
});

test('a game against the lowest level at a fast clock runs to its end, every move legal', { skip, timeout: 240000 }, async () => {
  const p = await openPage();
  const { page } = p;
  await page.selectOption('#play-level', '800');
  await page.selectOption('#play-clock', '60+0');
  await page.click('#play-new');
  const choose = seeded(23);
  const deadline = Date.now() + 180000;
  for (let ply = 0; ply < 700 && Date.now() < deadline; ply++) {
    const state = await page.evaluate(() => ({
      over: window.larkspur.play.result !== null,
      turn: window.larkspur.play.game.turn(),
      moves: window.larkspur.play.game.moves(),
    }));
    if (state.over) break;
    if (state.turn !== 'w') {
      await page.waitForFunction(() => window.larkspur.play.result !== null || window.larkspur.play.game.turn() === 'w');
      continue;
    }
    // The person's side: a seeded choice among the legal moves, typed.
    await page.fill('#play-move', state.moves[choose(state.moves.length)]);
    await page.press('#play-move', 'Enter');
  }
  const end = await page.evaluate(() => ({ result: window.larkspur.play.result, pgn: window.larkspur.play.pgn() }));
  assert.ok(end.result, 'the game came to an end');
  const status = await page.textContent('#play-status');
  assert.match(status, /Checkmate|Draw|on time/);
  // Every move, the engine's among them, replays under the rules.
  const replay = new Chess();
  replay.loadPgn(end.pgn);
  assert.ok(replay.history().length >= 2);
  figures.lowestLevelGame = { plies: replay.history().length, result: end.result.text };
  writeFileSync(join(results, 'lowest-level-game.pgn'), `${end.pgn}\n`);
  await close(p, 'play');
});

test('analysis of a position shows lines, the bar and the best move', { skip, timeout: 90000 }, async () => {
  const p = await openPage();
  const { page } = p;
  await page.click('#tab-analyse');
  await page.selectOption('#analyse-lines', '3');
  await page.fill('#analyse-fen', 'r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4');
  await page.click('#analyse-setup');
  // White mates at once: the first line says so (and the search, having
  // found the mate, waits for its stop).
  await page.waitForFunction(() => document.querySelectorAll('#analyse-lines-body tr').length === 3, null,
    { timeout: 30000 });
  const rows = await page.$$eval('#analyse-lines-body tr', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
  assert.equal(rows[0][1], '#1');
  assert.match(rows[0][2], /^4\. Qxf7#/);
  for (const row of rows.slice(1)) assert.match(row[2], /^4\. \S+/);
  assert.equal(await page.textContent('#evalbar-text'), '#1');
  assert.ok(await page.$('#board .arrow, #board [class*="arrow"]'), 'the best move is drawn');
  // A move on the board starts a fresh analysis of the new position.
  await page.fill('#analyse-fen', 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1');
  await page.click('#analyse-setup');
  for (const square of ['d2', 'd4']) await page.click(`#board [data-square="${square}"]`);
  await page.waitForFunction(() => {
    const row = document.querySelector('#analyse-lines-body tr');
    return row && /^1… /.test(row.cells[2].textContent) && Number(row.cells[0].textContent) >= 6;
  }, null, { timeout: 30000 });
  await page.click('#analyse-toggle');
  await page.waitForFunction(() => document.getElementById('analyse-toggle').textContent === 'Go');
  await close(p, 'analysis');
});

test('a game of 48 moves is analysed, with a point on the curve for every move', { skip, timeout: 240000 }, async () => {
  const p = await openPage();
  const { page } = p;
  const pgn = readFileSync(join(here, 'data', 'game.pgn'), 'utf8');
  await page.click('#tab-game');
  await page.fill('#game-pgn', pgn);
  await page.selectOption('#game-budget', 'movetime 100');
  await page.click('#game-analyse');
  await page.waitForFunction(() => document.getElementById('game-status').textContent.startsWith('Analysed'), null,
    { timeout: 200000 });
  const points = Number(await page.getAttribute('#game-curve', 'data-points'));
  assert.equal(points, 97, 'the start and each of the 96 moves');
  assert.equal(await page.$eval('#game-progress', (e) => e.value / e.max), 1);
  // A click on the curve goes to that move.
  const box = await page.locator('#game-curve .u-over').boundingBox();
  await page.mouse.move(box.x + box.width * 0.5, box.y + box.height * 0.5);
  await page.mouse.click(box.x + box.width * 0.5, box.y + box.height * 0.5);
  const ply = await page.evaluate(() => window.larkspur.game.ply);
  assert.ok(ply > 30 && ply < 66, `the middle of the curve is the middle of the game (ply ${ply})`);
  assert.equal(await page.$eval('#game-moves span.current', (e) => Number(e.dataset.ply)), ply);
  // A strict drop marks fewer mistakes than a loose one.
  await page.selectOption('#game-drop', '0.5');
  const loose = Number(await page.getAttribute('#game-curve', 'data-mistakes'));
  await page.selectOption('#game-drop', '3');
  const strict = Number(await page.getAttribute('#game-curve', 'data-mistakes'));
  assert.ok(strict <= loose);
  assert.match(await page.textContent('#game-status'), new RegExp(`^Analysed 97 positions; ${strict} mistakes? of 3 pawns`));
  await page.selectOption('#game-drop', '1');
  const download = page.waitForEvent('download');
  await page.click('#game-export');
  await download;
  const exported = await page.inputValue('#game-export-text');
  assert.equal((exported.match(/\[%eval /g) || []).length, 96, 'every move has its score');
  const again = new Chess();
  again.loadPgn(exported);
  assert.equal(again.history().length, 96);
  // The picture shows the mistakes of half a pawn.
  await page.selectOption('#game-drop', '0.5');
  await close(p, 'game-curve');
});

test('the page fits a phone and works offline once loaded', { skip, timeout: 90000 }, async () => {
  const p = await openPage({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  const { page, context } = p;
  const fits = await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
  assert.ok(fits, 'no sideways scrolling on a phone');
  await page.screenshot({ path: join(results, 'phone.png') });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => window.larkspur && window.larkspur.engine);
  await page.evaluate(() => window.larkspur.engine.ready);
  const best = await page.evaluate(() => window.larkspur.engine.search({ position: 'startpos', go: 'depth 4' }));
  assert.match(best.move, /^[a-h][1-8][a-h][1-8]$/);
  await context.setOffline(false);
  await close(p);
});

// What the page reads from the engine and how it shows and exports it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { Chess } from 'chess.js';
import { sanLine } from '../src/analyse.js';
import { gameResult, uciPosition } from '../src/play.js';
import { annotatedPgn, gamePositions } from '../src/pgn.js';
import { barShare, findMistakes, formatClock, formatScore, parseBestMove, parseInfo, scorePawns, whiteScore } from '../src/uci.js';

test('info lines: depth, line number, score, bound and line', () => {
  const cases = [
    ['info depth 7 score cp 35 nodes 120 nps 9000 time 13 pv e2e4 e7e5',
      { depth: 7, multipv: 1, score: { cp: 35 }, bound: 'exact', pv: ['e2e4', 'e7e5'], nodes: 120 }],
    ['info depth 9 multipv 3 score mate -2 nodes 5 nps 5 time 1 pv h2h1q',
      { depth: 9, multipv: 3, score: { mate: -2 }, bound: 'exact', pv: ['h2h1q'] }],
    ['info depth 4 score cp -20 upperbound nodes 9 nps 9 time 1', { depth: 4, score: { cp: -20 }, bound: 'upper', pv: [] }],
    ['info depth 4 score cp 80 lowerbound nodes 9 nps 9 time 1', { bound: 'lower' }],
  ];
  for (const [line, want] of cases) {
    const info = parseInfo(line);
    for (const [key, value] of Object.entries(want)) assert.deepEqual(info[key], value, `${key} of "${line}"`);
  }
  for (const line of ['info string bad position: illegal move e2e5', 'bestmove e2e4', 'info nodes 5', 'readyok']) {
    assert.equal(parseInfo(line), null, line);
  }
});

test('bestmove lines', () => {
  assert.deepEqual(parseBestMove('bestmove e7e8q ponder a2a1'), { move: 'e7e8q', ponder: 'a2a1' });
  assert.deepEqual(parseBestMove('bestmove g1f3'), { move: 'g1f3', ponder: null });
  assert.deepEqual(parseBestMove('bestmove 0000'), { move: null, ponder: null });
  assert.equal(parseBestMove('info depth 1 score cp 0'), null);
});

test('scores from White\'s side, as text, on the curve and in the bar', () => {
  const cases = [
    // engine score, white to move, shown, pawns on the curve
    [{ cp: 35 }, true, '+0.35', 0.35],
    [{ cp: 35 }, false, '-0.35', -0.35],
    [{ cp: -1250 }, true, '-12.50', -10],
    [{ mate: 3 }, true, '#3', 10],
    [{ mate: 3 }, false, '#-3', -10],
    [{ mate: -1 }, false, '#1', 10],
    [{ mate: 0 }, true, '#', -10],
    [{ mate: 0 }, false, '#', 10],
  ];
  for (const [score, whiteToMove, text, pawns] of cases) {
    const white = whiteScore(score, whiteToMove);
    assert.equal(formatScore(white), text, JSON.stringify([score, whiteToMove]));
    assert.equal(scorePawns(white), pawns, JSON.stringify([score, whiteToMove]));
  }
  assert.equal(barShare(null), 0.5);
  assert.equal(barShare({ cp: 0 }), 0.5);
  assert.ok(barShare({ cp: 200 }) > 0.6 && barShare({ cp: 200 }) < 1);
  assert.ok(barShare({ cp: -200 }) < 0.4);
  assert.equal(barShare({ mate: -4 }), 0);
  assert.equal(barShare({ mate: 0, mated: 'b' }), 1);
});

test('mistakes: a drop of the set size for the side that moved', () => {
  const s = (cp) => ({ cp });
  // Ply 1 (White) loses 1.5, ply 2 (Black) loses 0.4, ply 3 (White) gains,
  // ply 4 (Black) loses 3 pawns, ply 5 (White) walks into a mate.
  const scores = [s(20), s(-130), s(-170), s(-100), s(200), { mate: -2 }];
  assert.deepEqual(findMistakes(scores, 1).map((m) => m.ply), [1, 4, 5]);
  assert.deepEqual(findMistakes(scores, 3).map((m) => m.ply), [4, 5]);
  assert.deepEqual(findMistakes(scores, 1.5).map((m) => m.ply), [1, 4, 5], 'a loss of exactly the drop counts');
  // With Black moving first the same numbers are the other side's.
  // (ply 2 is White's 0.4 lost, ply 3 Black's 0.7).
  assert.deepEqual(findMistakes(scores, 0.5, false).map((m) => m.ply), [3]);
  // A position without a score (a search cut off) marks nothing around it.
  assert.deepEqual(findMistakes([s(0), null, s(-500)], 1), []);
});

test('clocks', () => {
  const cases = [[300000, '5:00'], [61999, '1:01'], [10000, '0:10'], [9850, '0:09.8'], [400, '0:00.4'], [-30, '0:00.0']];
  for (const [ms, text] of cases) assert.equal(formatClock(ms), text, String(ms));
});

test('game ends and the position a game sends', () => {
  const cases = [
    ['rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3', 'Checkmate: Black wins', '0-1'],
    ['7k/5Q2/6K1/8/8/8/8/8 b - - 0 1', 'Draw by stalemate', '1/2-1/2'],
    ['8/8/4k3/8/8/3K4/8/8 w - - 0 1', 'Draw: neither side can mate', '1/2-1/2'],
    ['8/8/4k3/8/8/3K4/8/7R w - - 100 80', 'Draw by the fifty-move rule', '1/2-1/2'],
  ];
  for (const [fen, text, score] of cases) assert.deepEqual(gameResult(new Chess(fen)), { text, score }, fen);
  const game = new Chess();
  assert.equal(gameResult(game), null);
  for (const m of ['Nf3', 'Nf6', 'Ng1', 'Ng8', 'Nf3', 'Nf6', 'Ng1', 'Ng8']) game.move(m);
  assert.equal(gameResult(game).text, 'Draw by repetition');
  const start = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
  const played = new Chess();
  assert.equal(uciPosition(start, played), 'startpos');
  played.move('e4');
  assert.equal(uciPosition(start, played), 'startpos moves e2e4');
  const fen = '8/P7/8/8/8/8/8/k6K w - - 0 1';
  const promoting = new Chess(fen);
  promoting.move('a8=N');
  assert.equal(uciPosition(fen, promoting), `fen ${fen} moves a7a8n`);
});

test('engine lines in SAN, cut at the first move that does not fit', () => {
  const start = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
  assert.equal(sanLine(start, ['e2e4', 'e7e5', 'g1f3']), '1. e4 e5 2. Nf3');
  assert.equal(sanLine(start, ['e2e4', 'e2e4', 'g1f3']), '1. e4');
  const black = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';
  assert.equal(sanLine(black, ['c7c5', 'g1f3']), '1… c5 2. Nf3');
  assert.equal(sanLine(start, ['e2e4', 'e7e5', 'g1f3'], 2), '1. e4 e5');
});

test('a game out with its scores as comments, and back in', () => {
  const pgn = readFileSync(new URL('./data/game.pgn', import.meta.url), 'utf8');
  const loaded = gamePositions(pgn);
  assert.equal(loaded.moves.length, 96);
  assert.equal(loaded.fens.length, 97);
  assert.equal(loaded.fens[0], new Chess().fen());
  const scores = loaded.fens.map((_, i) => (i === 5 ? { mate: -3 } : { cp: i * 10 - 200 }));
  scores[7] = null;
  const out = annotatedPgn(loaded, scores);
  assert.match(out, /1\. e4 \{\[%eval -1\.90\]\} c5 \{\[%eval -1\.80\]\}/);
  assert.match(out, /3\. d4 \{\[%eval #-3\]\} cxd4/);
  assert.match(out, /4\. Nxd4 Nf6 \{\[%eval -1\.20\]\}/, 'a position without a score has no comment');
  assert.deepEqual(gamePositions(out).fens, loaded.fens);
  // A game from a set-up position keeps it.
  const setUp = '[SetUp "1"]\n[FEN "8/P7/8/8/8/8/8/k6K w - - 0 1"]\n\n1. a8=Q+ Kb2 *';
  const fromFen = gamePositions(setUp);
  assert.equal(fromFen.fens[0], '8/P7/8/8/8/8/8/k6K w - - 0 1');
  assert.match(annotatedPgn(fromFen, [null, { cp: 900 }, { cp: 880 }]), /\[FEN "8\/P7\/8\/8\/8\/8\/8\/k6K w - - 0 1"\]/);
  assert.throws(() => gamePositions('1. e4 e5 2. Ke3 *'));
});

// What the page reads from the engine's UCI lines and how it shows scores.
// Pure functions, without the browser, so that Node's test runner checks
// them as they are.

// An "info" line as an object, or null for a line that is no search line
// (an "info string", the "info depth 0" of a finished game). Scores are
// the engine's, from the side to move: { cp } or { mate }.
export function parseInfo(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== 'info') return null;
  const info = { multipv: 1, bound: 'exact', pv: [] };
  for (let i = 1; i < words.length; i++) {
    const w = words[i];
    if (w === 'string') return null;
    if (w === 'pv') {
      info.pv = words.slice(i + 1);
      break;
    }
    if (w === 'lowerbound' || w === 'upperbound') {
      info.bound = w === 'lowerbound' ? 'lower' : 'upper';
    } else if (w === 'score') {
      const kind = words[i + 1];
      const value = Number.parseInt(words[i + 2], 10);
      if ((kind === 'cp' || kind === 'mate') && Number.isFinite(value)) info.score = { [kind]: value };
      i += 2;
    } else if (['depth', 'seldepth', 'multipv', 'nodes', 'nps', 'time', 'hashfull'].includes(w)) {
      const value = Number.parseInt(words[i + 1], 10);
      if (Number.isFinite(value)) info[w] = value;
      i += 1;
    }
  }
  if (info.depth === undefined || info.score === undefined) return null;
  return info;
}

// "bestmove e2e4 ponder e7e5" -> { move: 'e2e4', ponder: 'e7e5' };
// "bestmove 0000" (no legal move) -> { move: null }.
export function parseBestMove(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== 'bestmove') return null;
  const move = words[1] && words[1] !== '0000' && words[1] !== '(none)' ? words[1] : null;
  const at = words.indexOf('ponder');
  return { move, ponder: at > 0 && words[at + 1] ? words[at + 1] : null };
}

// A score of the side to move turned to White's point of view. A mate on
// the board ("mate 0") says which side is mated.
export function whiteScore(score, whiteToMove) {
  if (score === undefined || score === null) return null;
  const sign = whiteToMove ? 1 : -1;
  if (score.mate === 0) return { mate: 0, mated: whiteToMove ? 'w' : 'b' };
  if (score.mate !== undefined) return { mate: sign * score.mate };
  return { cp: sign * score.cp };
}

// "+0.35", "-1.20", "#3" (White mates in 3), "#-2" (Black mates in 2),
// "#" for a side mated on the board.
export function formatScore(score) {
  if (score === null || score === undefined) return '';
  if (score.mate === 0) return '#';
  if (score.mate !== undefined) return score.mate > 0 ? `#${score.mate}` : `#-${-score.mate}`;
  const pawns = score.cp / 100;
  return `${pawns >= 0 ? '+' : '-'}${Math.abs(pawns).toFixed(2)}`;
}

// The score as pawns for the curve and the bar: mates and large scores are
// held at +-limit, so that one mate does not flatten the whole game.
export function scorePawns(score, limit = 10) {
  if (score === null || score === undefined) return null;
  if (score.mate !== undefined) {
    if (score.mate === 0) return score.mated === 'w' ? -limit : score.mated === 'b' ? limit : 0;
    return score.mate > 0 ? limit : -limit;
  }
  return Math.max(-limit, Math.min(limit, score.cp / 100));
}

// White's share of the evaluation bar, 0 to 1: 0.5 for an even game, and
// near the ends for a winning score.
export function barShare(score) {
  const pawns = scorePawns(score);
  if (pawns === null) return 0.5;
  if (score.mate !== undefined) return pawns > 0 ? 1 : pawns < 0 ? 0 : 0.5;
  return 1 / (1 + Math.exp(-0.5 * pawns));
}

// The score of a PGN comment as most programs read it: [%eval 0.35] or
// [%eval #-3].
export function pgnEval(score) {
  if (score.mate !== undefined) return `[%eval #${score.mate}]`;
  return `[%eval ${(score.cp / 100).toFixed(2)}]`;
}

// The mistakes of a game: the plies after which the side that moved lost at
// least `drop` pawns against the score before its move. `scores` holds
// White's scores of the positions: scores[0] the start, scores[i] after ply
// i; `whiteMovesFirst` tells who made ply 1. Scores are held at +-10 pawns
// first, so a mate missed in a won game still counts once.
export function findMistakes(scores, drop, whiteMovesFirst = true) {
  const mistakes = [];
  for (let ply = 1; ply < scores.length; ply++) {
    const before = scorePawns(scores[ply - 1]);
    const after = scorePawns(scores[ply]);
    if (before === null || after === null) continue;
    const whiteMoved = (ply % 2 === 1) === whiteMovesFirst;
    const loss = whiteMoved ? before - after : after - before;
    if (loss >= drop) mistakes.push({ ply, loss });
  }
  return mistakes;
}

// Milliseconds as a clock shows them: "4:59", "0:09.8" under ten seconds.
export function formatClock(ms) {
  const left = Math.max(0, ms);
  if (left < 10000) return `0:0${(Math.floor(left / 100) / 10).toFixed(1)}`;
  const seconds = Math.floor(left / 1000);
  const minutes = Math.floor(seconds / 60);
  return `${minutes}:${String(seconds % 60).padStart(2, '0')}`;
}

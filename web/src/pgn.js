// Games in and out as PGN, with the scores of an analysis as comments.
import { Chess } from 'chess.js';
import { pgnEval } from './uci.js';

// The positions of a game loaded from PGN: their FENs (the start first),
// the moves between them, and the game's headers.
export function gamePositions(pgn) {
  const game = new Chess();
  game.loadPgn(pgn);
  const headers = game.getHeaders();
  const moves = game.history({ verbose: true });
  const start = new Chess(headers.FEN || undefined);
  const fens = [start.fen()];
  for (const move of moves) {
    start.move(move.san);
    fens.push(start.fen());
  }
  return { headers, moves, fens };
}

// The game again as PGN, each move followed by the score of the position
// it leads to.
export function annotatedPgn({ headers, moves }, scores) {
  const game = new Chess(headers.FEN || undefined);
  for (const [name, value] of Object.entries(headers)) game.setHeader(name, value);
  moves.forEach((move, i) => {
    game.move(move.san);
    const score = scores[i + 1];
    if (score) game.setComment(pgnEval(score));
  });
  return game.pgn();
}

// Analysis of one position: the engine's lines as they come, in SAN, with
// the score as pawns or mate from White's side, the bar and the best move
// as an arrow. Moves made on the board start the analysis afresh.
import { Chess } from 'chess.js';
import { formatScore, whiteScore } from './uci.js';

// A line of UCI moves from `fen` in SAN, cut at `limit` moves (and at the
// first move that does not fit the position).
export function sanLine(fen, moves, limit = 14) {
  const game = new Chess(fen);
  const san = [];
  for (const move of moves.slice(0, limit)) {
    try {
      const made = game.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] });
      san.push(made.color === 'w' ? `${game.moveNumber()}. ${made.san}` : made.san);
    } catch {
      break;
    }
  }
  const first = new Chess(fen);
  if (san.length > 0 && first.turn() === 'b') san[0] = `${first.moveNumber()}… ${san[0]}`;
  return san.join(' ');
}

export class AnalyseView {
  constructor({ engine, board, elements, showEval }) {
    this.engine = engine;
    this.board = board;
    this.el = elements;
    this.showEval = showEval;
    this.game = new Chess();
    this.lines = [];
    this.running = false;
    this.active = false;
    this.search = 0;
    this.bind();
  }

  bind() {
    const el = this.el;
    el.lines.addEventListener('change', () => this.restart());
    el.toggle.addEventListener('click', () => (this.running ? this.stop() : this.restart()));
    el.undo.addEventListener('click', () => {
      if (this.game.undo()) this.restart();
    });
    el.setup.addEventListener('click', () => this.setFen(el.fen.value.trim()));
  }

  setFen(fen) {
    try {
      this.game = new Chess(fen);
    } catch (error) {
      this.el.status.textContent = `Not a position: ${error.message}`;
      return;
    }
    this.restart();
  }

  // Analyses a copy of `game` (a chess.js Chess) from its last position.
  setGame(game) {
    this.game = new Chess();
    this.game.loadPgn(game.pgn());
    if (this.active) this.restart();
  }

  setActive(active) {
    this.active = active;
    if (active) this.restart();
    else this.stop();
  }

  move(move) {
    try {
      this.game.move(move);
    } catch {
      return;
    }
    this.restart();
  }

  restart() {
    if (!this.active) return;
    this.engine.cancel();
    this.lines = [];
    this.running = true;
    this.el.toggle.textContent = 'Stop';
    this.el.fen.value = this.game.fen();
    const history = this.game.history({ verbose: true });
    this.board.show(this.game, 'both', (m) => this.move(m), history[history.length - 1] || null);
    this.board.arrow(null);
    this.render();
    const id = ++this.search;
    const fen = this.game.fen();
    const whiteToMove = this.game.turn() === 'w';
    if (this.game.isGameOver()) {
      this.running = false;
      this.el.toggle.textContent = 'Go';
      this.el.status.textContent = 'The game is over in this position';
      this.showEval(this.game.isCheckmate() ? whiteScore({ mate: 0 }, whiteToMove) : { cp: 0 });
      return;
    }
    this.el.status.textContent = 'Thinking…';
    this.engine
      .search({
        position: `fen ${fen}`,
        go: 'infinite',
        options: { MultiPV: Number(this.el.lines.value), UCI_LimitStrength: false, UCI_AnalyseMode: true },
        onInfo: (info) => {
          if (id !== this.search || info.bound !== 'exact') return;
          this.lines[info.multipv - 1] = { ...info, white: whiteScore(info.score, whiteToMove), san: sanLine(fen, info.pv) };
          if (info.multipv === 1) {
            this.showEval(this.lines[0].white);
            this.board.arrow(info.pv[0] || null);
          }
          this.render();
        },
      })
      .then(() => {
        if (id !== this.search) return;
        this.running = false;
        this.el.toggle.textContent = 'Go';
        this.el.status.textContent = 'Stopped';
      });
  }

  stop() {
    if (!this.running) return;
    this.search++;
    this.running = false;
    this.el.toggle.textContent = 'Go';
    this.el.status.textContent = 'Stopped';
    this.engine.cancel();
  }

  render() {
    const body = this.el.body;
    body.textContent = '';
    for (const line of this.lines) {
      if (!line) continue;
      const row = document.createElement('tr');
      for (const text of [String(line.depth), formatScore(line.white), line.san]) {
        const cell = document.createElement('td');
        cell.textContent = text;
        row.append(cell);
      }
      body.append(row);
    }
  }
}

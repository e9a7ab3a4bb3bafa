// A game against the engine: a side, a level, a clock that runs, take
// back, new game and set-up from FEN; the result at the end.
import { Chess } from 'chess.js';
import { formatClock } from './uci.js';

const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const NAMES = { w: 'White', b: 'Black' };

// The result of a finished game as the page shows it, or null.
export function gameResult(game) {
  if (game.isCheckmate()) {
    const winner = game.turn() === 'w' ? 'b' : 'w';
    return { text: `Checkmate: ${NAMES[winner]} wins`, score: winner === 'w' ? '1-0' : '0-1' };
  }
  if (game.isStalemate()) return { text: 'Draw by stalemate', score: '1/2-1/2' };
  if (game.isInsufficientMaterial()) return { text: 'Draw: neither side can mate', score: '1/2-1/2' };
  if (game.isThreefoldRepetition()) return { text: 'Draw by repetition', score: '1/2-1/2' };
  if (game.isDrawByFiftyMoves()) return { text: 'Draw by the fifty-move rule', score: '1/2-1/2' };
  return null;
}

// The UCI "position" of a game: where it started and its moves.
export function uciPosition(startFen, game) {
  const moves = game.history({ verbose: true }).map((m) => m.from + m.to + (m.promotion || ''));
  const base = startFen === START ? 'startpos' : `fen ${startFen}`;
  return moves.length > 0 ? `${base} moves ${moves.join(' ')}` : base;
}

export class PlayView {
  constructor({ engine, board, elements, onGameChange }) {
    this.engine = engine;
    this.board = board;
    this.el = elements;
    this.onGameChange = onGameChange;
    this.startFen = START;
    this.game = new Chess();
    this.human = 'w';
    this.result = null;
    this.clock = { base: 300000, increment: 3000 };
    this.left = { w: 300000, b: 300000 };
    this.turnStart = null; // when the side to move's clock started; null while stopped
    this.active = true; // the view is shown: its clocks run
    this.thinking = 0; // the generation of the engine's move being searched, 0 for none
    this.generation = 0;
    this.firstEngineMoveMs = null;
    setInterval(() => this.tick(), 100);
    this.bind();
  }

  bind() {
    const el = this.el;
    el.newGame.addEventListener('click', () => this.newGame());
    el.takeBack.addEventListener('click', () => this.takeBack());
    el.flip.addEventListener('click', () => this.board.flip());
    el.setup.addEventListener('click', () => this.setUp(el.fen.value.trim()));
    el.move.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter') return;
      this.typedMove(el.move.value.trim());
    });
  }

  settings() {
    const [base, increment] = this.el.clock.value.split('+').map(Number);
    return { side: this.el.side.value, level: Number(this.el.level.value), base: base * 1000, increment: increment * 1000 };
  }

  newGame(fen = START) {
    const s = this.settings();
    this.generation++;
    this.engine.newGame();
    this.startFen = fen;
    this.game = new Chess(fen);
    this.human = s.side;
    this.level = s.level;
    this.clock = { base: s.base, increment: s.increment };
    this.left = { w: s.base, b: s.base };
    this.result = null;
    this.thinking = 0;
    this.board.orient(this.human);
    this.turnStart = performance.now();
    this.update();
    this.onGameChange();
  }

  setUp(fen) {
    try {
      new Chess(fen);
    } catch (error) {
      this.status(`Not a position: ${error.message}`);
      return;
    }
    this.newGame(fen);
  }

  // The clock of the side to move, as it stands now.
  timeLeft(side) {
    if (side !== this.game.turn() || this.turnStart === null) return this.left[side];
    return this.left[side] - (performance.now() - this.turnStart);
  }

  // Stops the side to move's clock and gives it its increment.
  pressClock() {
    const side = this.game.turn();
    this.left[side] = this.timeLeft(side) + this.clock.increment;
    this.turnStart = performance.now();
  }

  tick() {
    if (this.result === null && this.active && this.turnStart !== null) {
      const side = this.game.turn();
      if (this.timeLeft(side) <= 0) {
        this.left[side] = 0;
        this.finish({ text: `${NAMES[side === 'w' ? 'b' : 'w']} wins on time`, score: side === 'w' ? '0-1' : '1-0' });
      }
    }
    this.showClocks();
  }

  showClocks() {
    const bottom = this.board.bottomSide();
    const top = bottom === 'w' ? 'b' : 'w';
    for (const [element, side] of [[this.el.clockTop, top], [this.el.clockBottom, bottom]]) {
      const ms = this.timeLeft(side);
      element.textContent = `${NAMES[side]} ${formatClock(ms)}`;
      element.classList.toggle('running', this.result === null && side === this.game.turn() && this.active);
      element.classList.toggle('low', ms < 10000);
    }
  }

  // A move of either side through the rules; false when it is illegal.
  play(move) {
    let made;
    try {
      made = this.game.move(move);
    } catch {
      return false;
    }
    this.pressClock();
    const result = gameResult(this.game);
    if (result) this.finish(result);
    this.update(made);
    this.onGameChange();
    return true;
  }

  humanMove(move) {
    if (this.result !== null || this.game.turn() !== this.human || !this.active) return false;
    if (!this.play(move)) {
      this.status('That move is not legal here');
      this.update();
      return false;
    }
    return true;
  }

  typedMove(text) {
    if (text === '') return;
    let move = text;
    const coordinates = /^([a-h][1-8])([a-h][1-8])([qrbn])?$/i.exec(text);
    if (coordinates) move = { from: coordinates[1].toLowerCase(), to: coordinates[2].toLowerCase(), promotion: coordinates[3]?.toLowerCase() };
    if (this.humanMove(move)) this.el.move.value = '';
  }

  async engineMove() {
    const generation = this.generation;
    if (this.thinking === generation) return;
    this.thinking = generation;
    const w = Math.max(1, Math.round(this.timeLeft('w')));
    const b = Math.max(1, Math.round(this.timeLeft('b')));
    const inc = this.clock.increment;
    const best = await this.engine.search({
      position: uciPosition(this.startFen, this.game),
      go: `wtime ${w} btime ${b} winc ${inc} binc ${inc}`,
      options: {
        MultiPV: 1,
        UCI_AnalyseMode: false,
        UCI_LimitStrength: this.level > 0,
        UCI_Elo: this.level > 0 ? this.level : 2100,
      },
    });
    if (this.thinking === generation) this.thinking = 0;
    // A take back, a new game or a finished game came first.
    if (best === null || generation !== this.generation || this.result !== null || !this.active) return;
    if (best.move === null || !this.play({ from: best.move.slice(0, 2), to: best.move.slice(2, 4), promotion: best.move[4] })) {
      console.error(`engine: no legal move in "${best.move}"`);
      this.finish({ text: 'The engine gave no legal move', score: '*' });
      return;
    }
    if (this.firstEngineMoveMs === null) this.firstEngineMoveMs = performance.now();
  }

  takeBack() {
    if (this.game.history().length === 0) return;
    this.generation++;
    this.engine.cancel();
    this.thinking = 0;
    this.game.undo();
    while (this.game.turn() !== this.human && this.game.history().length > 0) this.game.undo();
    this.result = null;
    this.turnStart = performance.now();
    this.update();
    this.onGameChange();
  }

  finish(result) {
    this.result = result;
    this.generation++;
    this.engine.cancel();
    this.thinking = 0;
    this.turnStart = null;
    this.update();
  }

  // Shown again, or hidden for another view: the clocks stop while hidden,
  // and the engine's move is searched again when it comes back.
  setActive(active) {
    if (active === this.active) return;
    if (!active && this.turnStart !== null) {
      const side = this.game.turn();
      this.left[side] = this.timeLeft(side);
      this.turnStart = null;
    }
    if (!active) {
      this.generation++;
      this.thinking = 0;
      this.engine.cancel();
    }
    this.active = active;
    if (active && this.result === null) this.turnStart = performance.now();
    if (active) this.update();
  }

  status(text) {
    this.el.status.textContent = text;
  }

  update(lastMove = null) {
    const game = this.game;
    const over = this.result !== null;
    const myTurn = !over && game.turn() === this.human;
    if (this.active) this.board.show(game, myTurn ? this.human : null, (m) => this.humanMove(m), lastMove);
    this.el.status.classList.toggle('over', over);
    if (over) this.status(`${this.result.text} (${this.result.score})`);
    else this.status(myTurn ? `Your move (${NAMES[this.human]})` : 'Larkspur is thinking…');
    this.showMoves();
    this.showClocks();
    if (!over && !myTurn && this.active) this.engineMove();
  }

  showMoves() {
    const list = this.el.moves;
    list.textContent = '';
    const history = this.game.history();
    const firstBlack = this.game.history().length > 0 && new Chess(this.startFen).turn() === 'b';
    const plies = firstBlack ? ['…', ...history] : history;
    for (let i = 0; i < plies.length; i += 2) {
      const item = document.createElement('li');
      item.textContent = plies.slice(i, i + 2).join(' ');
      list.append(item);
    }
    list.scrollTop = list.scrollHeight;
  }

  // The game so far as PGN, with its result once it is over.
  pgn() {
    const copy = new Chess(this.startFen);
    if (this.startFen !== START) {
      copy.setHeader('SetUp', '1');
      copy.setHeader('FEN', this.startFen);
    }
    const engineName = this.level > 0 ? `Larkspur ${this.level}` : 'Larkspur';
    copy.setHeader('White', this.human === 'w' ? 'You' : engineName);
    copy.setHeader('Black', this.human === 'b' ? 'You' : engineName);
    for (const move of this.game.history()) copy.move(move);
    copy.setHeader('Result', this.result ? this.result.score : '*');
    return copy.pgn();
  }
}

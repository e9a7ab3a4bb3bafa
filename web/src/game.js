// A whole game: loaded from PGN, every position analysed at a chosen time
// or depth, the evaluation drawn across the game with the mistakes marked,
// a click on the curve goes to the move, and the PGN goes out again with
// the scores as comments.
import { Chess } from 'chess.js';
import uPlot from 'uplot';
import 'uplot/dist/uPlot.min.css';
import { annotatedPgn, gamePositions } from './pgn.js';
import { findMistakes, scorePawns, whiteScore } from './uci.js';

export class GameView {
  constructor({ engine, board, elements, showEval, playPgn }) {
    this.engine = engine;
    this.board = board;
    this.el = elements;
    this.showEval = showEval;
    this.playPgn = playPgn;
    this.loaded = null;
    this.analysed = false;
    this.scores = [];
    this.mistakes = [];
    this.ply = 0;
    this.run = 0;
    this.chart = null;
    this.active = false;
    this.bind();
  }

  bind() {
    const el = this.el;
    el.analyse.addEventListener('click', () => this.analyse());
    el.fromPlay.addEventListener('click', () => {
      el.pgn.value = this.playPgn();
    });
    el.file.addEventListener('change', async () => {
      const file = el.file.files[0];
      if (file) el.pgn.value = await file.text();
    });
    el.drop.addEventListener('change', () => this.markMistakes());
    el.first.addEventListener('click', () => this.go(0));
    el.prev.addEventListener('click', () => this.go(this.ply - 1));
    el.next.addEventListener('click', () => this.go(this.ply + 1));
    el.last.addEventListener('click', () => this.go(this.loaded ? this.loaded.moves.length : 0));
    el.exportButton.addEventListener('click', () => this.exportPgn());
    document.addEventListener('keydown', (event) => {
      if (!this.active || event.target.closest('input, textarea, select, svg')) return;
      if (event.key === 'ArrowLeft') this.go(this.ply - 1);
      else if (event.key === 'ArrowRight') this.go(this.ply + 1);
      else if (event.key === 'Home') this.go(0);
      else if (event.key === 'End') this.go(this.loaded ? this.loaded.moves.length : 0);
    });
    window.addEventListener('resize', () => this.resizeChart());
  }

  setActive(active) {
    this.active = active;
    if (!active) {
      this.run++;
      this.engine.cancel();
      return;
    }
    if (this.loaded) this.go(this.ply);
    this.resizeChart();
  }

  load() {
    try {
      this.loaded = gamePositions(this.el.pgn.value);
    } catch (error) {
      this.el.status.textContent = `The PGN does not read: ${error.message}`;
      return false;
    }
    if (this.loaded.moves.length === 0) {
      this.el.status.textContent = 'The PGN has no moves';
      this.loaded = null;
      return false;
    }
    this.scores = new Array(this.loaded.fens.length).fill(null);
    this.mistakes = [];
    this.analysed = false;
    this.showMoves();
    this.drawChart();
    this.go(0);
    return true;
  }

  // Searches every position in turn with the chosen budget; a position
  // that is mate or stalemate on the board needs no search.
  async analyse() {
    this.run++;
    const run = this.run;
    this.engine.cancel();
    if (!this.load()) return;
    const { fens } = this.loaded;
    const go = this.el.budget.value;
    this.el.progress.max = fens.length;
    this.el.progress.value = 0;
    await this.engine.newGame();
    for (let i = 0; i < fens.length; i++) {
      if (run !== this.run) return;
      this.el.status.textContent = `Analysing position ${i + 1} of ${fens.length}…`;
      this.scores[i] = await this.scorePosition(fens[i], go);
      if (run !== this.run) return;
      this.el.progress.value = i + 1;
      this.updateChart();
    }
    this.analysed = true;
    this.markMistakes();
  }

  async scorePosition(fen, go) {
    const position = new Chess(fen);
    const whiteToMove = position.turn() === 'w';
    if (position.isCheckmate()) return whiteScore({ mate: 0 }, whiteToMove);
    if (position.isStalemate() || position.isInsufficientMaterial()) return { cp: 0 };
    let last = null;
    const best = await this.engine.search({
      position: `fen ${fen}`,
      go,
      options: { MultiPV: 1, UCI_LimitStrength: false, UCI_AnalyseMode: false },
      onInfo: (info) => {
        if (info.bound === 'exact' && info.multipv === 1) last = info;
      },
    });
    if (best === null || last === null) return null;
    return whiteScore(last.score, whiteToMove);
  }

  markMistakes() {
    if (!this.loaded) return;
    const whiteFirst = new Chess(this.loaded.fens[0]).turn() === 'w';
    this.mistakes = findMistakes(this.scores, Number(this.el.drop.value), whiteFirst);
    const list = this.el.mistakes;
    list.textContent = '';
    for (const { ply, loss } of this.mistakes) {
      const item = document.createElement('li');
      const move = this.loaded.moves[ply - 1];
      item.textContent = `${this.moveLabel(ply)} ${move.san}: ${loss.toFixed(1)} pawns lost`;
      item.addEventListener('click', () => this.go(ply));
      list.append(item);
    }
    this.showMoves();
    this.updateChart();
    if (this.analysed) {
      const count = this.mistakes.length === 1 ? '1 mistake' : `${this.mistakes.length} mistakes`;
      this.el.status.textContent = `Analysed ${this.scores.length} positions; ${count} of ${this.el.drop.value} pawns or more`;
    }
  }

  moveLabel(ply) {
    const fen = this.loaded.fens[ply - 1];
    const [, side, , , , number] = fen.split(' ');
    return side === 'w' ? `${number}.` : `${number}…`;
  }

  go(ply) {
    if (!this.loaded) return;
    this.ply = Math.max(0, Math.min(this.loaded.moves.length, ply));
    const game = new Chess(this.loaded.fens[this.ply]);
    this.board.show(game, null, null, this.ply > 0 ? this.loaded.moves[this.ply - 1] : null);
    this.board.arrow(null);
    this.showEval(this.scores[this.ply]);
    for (const span of this.el.moves.querySelectorAll('span')) {
      span.classList.toggle('current', Number(span.dataset.ply) === this.ply);
    }
    if (this.chart) this.chart.setCursor({ left: this.chart.valToPos(this.ply, 'x'), top: 10 });
  }

  showMoves() {
    const list = this.el.moves;
    list.textContent = '';
    const bad = new Set(this.mistakes.map((m) => m.ply));
    let item = null;
    this.loaded.moves.forEach((move, i) => {
      const ply = i + 1;
      if (item === null || move.color === 'w') {
        item = document.createElement('li');
        list.append(item);
      }
      const span = document.createElement('span');
      span.textContent = move.color === 'b' && item.childElementCount === 0 ? `… ${move.san}` : move.san;
      span.dataset.ply = String(ply);
      if (bad.has(ply)) span.classList.add('mistake');
      span.addEventListener('click', () => this.go(ply));
      item.append(span, ' ');
    });
  }

  chartData() {
    const xs = this.scores.map((_, i) => i);
    const ys = this.scores.map((s) => scorePawns(s));
    const bad = new Set(this.mistakes.map((m) => m.ply));
    const marks = ys.map((y, i) => (bad.has(i) ? y : null));
    return [xs, ys, marks];
  }

  drawChart() {
    if (this.chart) this.chart.destroy();
    const element = this.el.curve;
    const options = {
      width: Math.max(200, element.clientWidth),
      height: 200,
      legend: { show: false },
      cursor: { drag: { x: false, y: false } },
      scales: { x: { time: false }, y: { range: [-10, 10] } },
      axes: [
        { label: 'ply' },
        { label: 'pawns (White)', values: (u, ticks) => ticks.map((t) => (t > 0 ? `+${t}` : String(t))) },
      ],
      series: [
        {},
        { label: 'evaluation', stroke: '#5a4fcf', width: 2, fill: 'rgba(90,79,207,0.12)', spanGaps: false },
        { label: 'mistakes', stroke: '#c0392b', width: 0, points: { show: true, size: 9, fill: '#c0392b' } },
      ],
    };
    this.chart = new uPlot(options, this.chartData(), element);
    this.chart.over.addEventListener('click', () => {
      const index = this.chart.cursor.idx;
      if (index !== null && index !== undefined) this.go(index);
    });
    element.dataset.points = '0';
  }

  updateChart() {
    if (!this.chart) return;
    this.chart.setData(this.chartData());
    this.el.curve.dataset.points = String(this.scores.filter((s) => s !== null).length);
    this.el.curve.dataset.mistakes = String(this.mistakes.length);
  }

  resizeChart() {
    if (this.chart) this.chart.setSize({ width: Math.max(200, this.el.curve.clientWidth), height: 200 });
  }

  exportPgn() {
    if (!this.loaded) return;
    const text = annotatedPgn(this.loaded, this.scores);
    const out = this.el.exportText;
    out.hidden = false;
    out.value = text;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'application/x-chess-pgn' }));
    link.download = 'larkspur-analysis.pgn';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }
}

// The page: three views over one board and one engine.
import './style.css';
import { AnalyseView } from './analyse.js';
import { Board } from './board.js';
import { Engine } from './engine.js';
import { GameView } from './game.js';
import { PlayView } from './play.js';
import { barShare, formatScore } from './uci.js';

const $ = (id) => document.getElementById(id);

const engine = new Engine('larkspur.js');
const board = new Board($('board'), 'board/');

function showEval(score) {
  $('evalbar-fill').style.height = `${(barShare(score) * 100).toFixed(1)}%`;
  $('evalbar-text').textContent = formatScore(score);
}

const play = new PlayView({
  engine,
  board,
  elements: {
    side: $('play-side'), level: $('play-level'), clock: $('play-clock'),
    newGame: $('play-new'), takeBack: $('play-takeback'), flip: $('play-flip'),
    move: $('play-move'), status: $('play-status'), moves: $('play-moves'),
    fen: $('play-fen'), setup: $('play-setup'),
    clockTop: $('clock-top'), clockBottom: $('clock-bottom'),
  },
  onGameChange: () => {},
});

const analyse = new AnalyseView({
  engine,
  board,
  showEval,
  elements: {
    lines: $('analyse-lines'), toggle: $('analyse-toggle'), undo: $('analyse-undo'),
    body: $('analyse-lines-body'), status: $('analyse-status'),
    fen: $('analyse-fen'), setup: $('analyse-setup'),
  },
});
$('analyse-from-play').addEventListener('click', () => analyse.setGame(play.game));

const game = new GameView({
  engine,
  board,
  showEval,
  playPgn: () => play.pgn(),
  elements: {
    pgn: $('game-pgn'), file: $('game-file'), fromPlay: $('game-from-play'),
    budget: $('game-budget'), drop: $('game-drop'), analyse: $('game-analyse'),
    progress: $('game-progress'), status: $('game-status'), curve: $('game-curve'),
    first: $('game-first'), prev: $('game-prev'), next: $('game-next'), last: $('game-last'),
    exportButton: $('game-export'), moves: $('game-moves'), mistakes: $('game-mistakes'),
    exportText: $('game-export-text'),
  },
});

const views = { play, analyse, game };
let current = 'play';
let analysedOnce = false;

function showView(name) {
  if (name === current) return;
  views[current].setActive(false);
  for (const tab of document.querySelectorAll('nav [role=tab]')) {
    tab.setAttribute('aria-selected', String(tab.dataset.view === name));
  }
  for (const key of Object.keys(views)) $(`view-${key}`).hidden = key !== name;
  document.body.dataset.view = name;
  $('clock-top').hidden = name !== 'play';
  $('clock-bottom').hidden = name !== 'play';
  board.arrow(null);
  if (name === 'play') showEval(null);
  // The first analysis starts from the game on the board.
  if (name === 'analyse' && !analysedOnce) {
    analysedOnce = true;
    analyse.setGame(play.game);
  }
  current = name;
  views[name].setActive(true);
}

for (const tab of document.querySelectorAll('nav [role=tab]')) {
  tab.addEventListener('click', () => showView(tab.dataset.view));
}
$('show-notices').addEventListener('click', () => $('notices').showModal());
document.body.dataset.view = 'play';
analyse.active = false;
game.active = false;
play.newGame();

// Works offline once loaded: the service worker keeps every file.
if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('sw.js').catch((error) => console.warn('offline cache:', error.message));
}

// For the page's tests and for anyone curious, from the console.
window.larkspur = { engine, play, analyse, game, showView };

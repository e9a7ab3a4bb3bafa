// The one board of the page, shown by each view in turn. A view hands it a
// position and, when a person may move, the side that may and a function
// that takes the move; the board asks chess.js which moves are legal.
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from 'cm-chessboard/src/Chessboard.js';
import { Arrows, ARROW_TYPE } from 'cm-chessboard/src/extensions/arrows/Arrows.js';
import { Markers, MARKER_TYPE } from 'cm-chessboard/src/extensions/markers/Markers.js';
import { PromotionDialog } from 'cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';
import { Accessibility } from 'cm-chessboard/src/extensions/accessibility/Accessibility.js';
import 'cm-chessboard/assets/chessboard.css';
import 'cm-chessboard/assets/extensions/arrows/arrows.css';
import 'cm-chessboard/assets/extensions/markers/markers.css';
import 'cm-chessboard/assets/extensions/promotion-dialog/promotion-dialog.css';

export class Board {
  constructor(element, assetsUrl) {
    this.board = new Chessboard(element, {
      position: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR',
      assetsUrl,
      style: { pieces: { file: 'pieces/standard.svg' }, animationDuration: 150 },
      extensions: [
        { class: Markers, props: { autoMarkers: MARKER_TYPE.frame } },
        { class: Arrows },
        { class: PromotionDialog },
        { class: Accessibility, props: { keyboardMoveInput: true, brailleNotationInAlt: false } },
      ],
    });
    this.game = null; // the chess.js game whose moves are legal
    this.onMove = null;
  }

  // Shows `game` (a chess.js Chess); `side` ('w', 'b', 'both' or null)
  // may move, and onMove({from, to, promotion}) gets each legal move.
  show(game, side, onMove, lastMove = null) {
    this.game = game;
    this.onMove = onMove;
    this.board.disableMoveInput();
    this.board.setPosition(game.fen(), true);
    this.board.removeMarkers(MARKER_TYPE.square);
    if (lastMove) {
      this.board.addMarker(MARKER_TYPE.square, lastMove.from);
      this.board.addMarker(MARKER_TYPE.square, lastMove.to);
    }
    if (side === null || game.isGameOver()) return;
    const color = side === 'both' ? undefined : side === 'w' ? COLOR.white : COLOR.black;
    this.board.enableMoveInput((event) => this.input(event), color);
  }

  input(event) {
    const game = this.game;
    if (event.type === INPUT_EVENT_TYPE.moveInputStarted) {
      return game.moves({ square: event.squareFrom }).length > 0;
    }
    if (event.type !== INPUT_EVENT_TYPE.validateMoveInput) return true;
    const moves = game.moves({ square: event.squareFrom, verbose: true }).filter((m) => m.to === event.squareTo);
    if (moves.length === 0) return false;
    if (moves[0].promotion) {
      const color = moves[0].color === 'w' ? COLOR.white : COLOR.black;
      this.board.showPromotionDialog(event.squareTo, color, (result) => {
        if (result && result.piece) {
          this.onMove({ from: event.squareFrom, to: event.squareTo, promotion: result.piece.charAt(1) });
        } else {
          this.board.setPosition(game.fen(), false);
        }
      });
      return true;
    }
    // After the board has finished its own move of the piece.
    setTimeout(() => this.onMove({ from: event.squareFrom, to: event.squareTo }), 0);
    return true;
  }

  arrow(move) {
    this.board.removeArrows();
    if (move) this.board.addArrow(ARROW_TYPE.default, move.slice(0, 2), move.slice(2, 4));
  }

  flip() {
    const next = this.board.getOrientation() === COLOR.white ? COLOR.black : COLOR.white;
    this.board.setOrientation(next, true);
  }

  orient(side) {
    this.board.setOrientation(side === 'b' ? COLOR.black : COLOR.white, false);
  }

  bottomSide() {
    return this.board.getOrientation() === COLOR.white ? 'w' : 'b';
  }
}

// Judges a game the program played against itself, move by move, with the
// separate reference rules rather than the engine's own move generator.
//
//   larkspur-selfplay-check TRANSCRIPT [OPENING_MOVE...]
//       TRANSCRIPT is the program's standard output; the opening moves are
//       the ones typed in force mode before "go". Prints one summary line and
//       exits 0 when the game is sound, 1 when it is not.
//   larkspur-selfplay-check --opening PLIES SEED
//       Prints PLIES random legal moves from the initial position (fewer if
//       the game ends first), to vary the games of a soak.
//   larkspur-selfplay-check --moves FILE [PONDER]
//       FILE holds the moves of a game from the initial position, separated
//       by blanks or line ends, as a UCI front end sends them; PONDER is the
//       reply the program offered to the last one. Prints one line: "ok
//       plies=N result=R" and exits 0 when every move is legal and the last
//       one ends the game; "ongoing plies=N" and exits 3 when every move is
//       legal and the game goes on; "FAILED ..." and exits 1 otherwise. A
//       program that keeps no game of its own is judged ply by ply this way.
//
// Sound means: every "move" line is legal where it stands, no move follows
// the end of the game, the game reaches an end, and each verdict is true:
// "computer mates" only on a mate, a lone "draw" only on a stalemate, and a
// mate or stalemate is never passed over. Draw claims ("Claim a draw!") are
// compared with the fifty-move count and the repetitions of the placement;
// the program compares additive placement keys, so a claim that the rules
// do not back is reported as a disagreement without failing the game.
//
// In a list of moves the game ends on a mate, a stalemate, the fiftieth
// quiet move, the third occurrence of a position (castling rights and en
// passant compared too) or when neither side has the men left to mate.
//
// The reference rules are compiled into this tool directly: tools are built
// against the engine alone.
#include "../tests/support/reference_rules.cpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using reference::Color;
using reference::GameStatus;
using reference::Outcome;
using reference::RefGame;

namespace {

int printOpening(const char* pliesText, const char* seedText) {
    char* end = nullptr;
    long plies = std::strtol(pliesText, &end, 10);
    if (*end || plies < 0 || plies > 200) {
        std::cerr << "opening length must be 0..200\n";
        return 2;
    }
    unsigned long long seed = std::strtoull(seedText, &end, 10);
    if (*end) {
        std::cerr << "bad seed\n";
        return 2;
    }
    uint64_t x = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    RefGame game;
    std::string line;
    for (long i = 0; i < plies; ++i) {
        std::vector<reference::RefMove> moves = game.board().legalMoves();
        if (moves.empty()) break;
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        const reference::RefMove m = moves[(x >> 33) % moves.size()];
        game.play(m);
        if (game.status().outcome != Outcome::Ongoing) {
            // An opening that ends the game leaves nothing to soak.
            break;
        }
        if (!line.empty()) line += ' ';
        line += reference::moveText(m);
    }
    std::cout << line << "\n";
    return 0;
}

struct Judge {
    RefGame game;
    bool over = false;
    std::string result = "unfinished";
    std::vector<std::string> errors;
    std::vector<std::string> disagreements;
    // Verdict lines seen since the last move.
    bool sawMate = false, sawClaim = false, sawDraw = false;

    std::string where() const { return "after " + std::to_string(game.plies()) + " plies"; }

    // Checks the verdicts printed after the last move against the position.
    void judgeVerdicts() {
        const GameStatus st = game.status();
        const bool mate = st.outcome == Outcome::Checkmate;
        const bool stalemate = st.outcome == Outcome::Stalemate;
        const bool fifty = st.halfmoveClock >= 100;
        const bool repeated = st.placementRepetitions >= 3;
        const bool loneDraw = sawDraw && !sawClaim;

        if (sawMate && !mate) errors.push_back("\"computer mates\" without a mate " + where());
        if (mate && !sawMate) errors.push_back("a mate passed over " + where());
        if (loneDraw && !stalemate) errors.push_back("\"draw\" without a stalemate or a claim " + where());
        if (stalemate && !sawDraw) errors.push_back("a stalemate passed over " + where());
        if (sawClaim && !sawDraw) errors.push_back("\"Claim a draw!\" without \"draw\" " + where());
        if (sawClaim && !fifty && !repeated)
            disagreements.push_back("draw claimed, rules count " + std::to_string(st.placementRepetitions) +
                                    " repetitions and " + std::to_string(st.halfmoveClock) + " quiet plies " +
                                    where());
        if (!sawClaim && fifty && !mate && !stalemate) errors.push_back("fifty quiet moves passed over " + where());
        if (!sawClaim && repeated && !mate && !stalemate)
            disagreements.push_back("third repetition of the placement not claimed " + where());

        if (sawMate || sawDraw) {
            over = true;
            if (mate)
                result = game.board().sideToMove() == Color::White ? "0-1 mate" : "1-0 mate";
            else if (stalemate)
                result = "1/2 stalemate";
            else if (fifty)
                result = "1/2 fifty-moves";
            else if (repeated)
                result = "1/2 repetition";
            else
                result = "1/2 claimed";
        }
        sawMate = sawClaim = sawDraw = false;
    }
};

// Neither side can mate: bare kings, or one knight or bishop beside them.
bool mateImpossible(const reference::RefBoard& board) {
    int minors = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const char c = board.at(sq);
        if (c == '.' || c == 'K' || c == 'k') continue;
        if (c != 'N' && c != 'n' && c != 'B' && c != 'b') return false;
        ++minors;
    }
    return minors <= 1;
}

// How the game of a move list stands after its last move: empty while it
// goes on.
std::string endOf(const RefGame& game) {
    const GameStatus st = game.status();
    if (st.outcome == Outcome::Checkmate)
        return game.board().sideToMove() == Color::White ? "0-1 mate" : "1-0 mate";
    if (st.outcome == Outcome::Stalemate) return "1/2 stalemate";
    if (st.halfmoveClock >= 100) return "1/2 fifty-moves";
    if (st.strictRepetitions >= 3) return "1/2 repetition";
    if (mateImpossible(game.board())) return "1/2 material";
    return "";
}

int judgeMoveList(const char* path, const char* ponder) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "cannot read " << path << "\n";
        return 2;
    }
    RefGame game;
    std::string result;
    std::string text;
    while (in >> text) {
        const std::string where = " after " + std::to_string(game.plies()) + " plies";
        if (!result.empty()) {
            std::cout << "FAILED move " << text << " after the end of the game (" << result << ")" << where << "\n";
            return 1;
        }
        if (!game.playText(text)) {
            std::cout << "FAILED illegal move " << text << where << ", position " << game.board().fen() << "\n";
            return 1;
        }
        result = endOf(game);
    }
    if (ponder != nullptr && result.empty() && !game.board().findMove(ponder)) {
        std::cout << "FAILED illegal ponder move " << ponder << " after " << game.plies() << " plies, position "
                  << game.board().fen() << "\n";
        return 1;
    }
    if (result.empty()) {
        std::cout << "ongoing plies=" << game.plies() << "\n";
        return 3;
    }
    std::cout << "ok plies=" << game.plies() << " result=" << result << "\n";
    return 0;
}

std::string trimmed(const std::string& line) {
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == ' ')) --end;
    return line.substr(0, end);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--opening") == 0) return printOpening(argv[2], argv[3]);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--moves") == 0)
        return judgeMoveList(argv[2], argc == 4 ? argv[3] : nullptr);
    if (argc < 2) {
        std::cerr << "usage: larkspur-selfplay-check TRANSCRIPT [OPENING_MOVE...]\n"
                     "       larkspur-selfplay-check --opening PLIES SEED\n"
                     "       larkspur-selfplay-check --moves FILE [PONDER]\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 2;
    }

    Judge judge;
    for (int i = 2; i < argc; ++i) {
        if (!judge.game.playText(argv[i])) {
            std::cerr << "opening move " << argv[i] << " is illegal\n";
            return 2;
        }
    }

    std::string line;
    int engineMoves = 0;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.rfind("move ", 0) == 0) {
            judge.judgeVerdicts();
            const std::string text = line.substr(5);
            if (judge.over) {
                judge.errors.push_back("move " + text + " after the end of the game " + judge.where());
                break;
            }
            if (!judge.game.playText(text)) {
                judge.errors.push_back("illegal move " + text + " " + judge.where() + ", position " +
                                       judge.game.board().fen());
                break;
            }
            ++engineMoves;
        } else if (line == "computer mates") {
            judge.sawMate = true;
        } else if (line == "Claim a draw!") {
            judge.sawClaim = true;
        } else if (line == "draw") {
            judge.sawDraw = true;
        } else if (line.rfind("Error", 0) == 0) {
            // An opening move the program refused: the game went on from
            // another position than the one judged here.
            judge.errors.push_back("the program refused input: " + line);
            break;
        } else if (line == "resign" || line == "LarkspurChess resigns") {
            judge.over = true;
            judge.result = "resigned";
        }
    }
    if (judge.errors.empty()) {
        if (!judge.over) judge.judgeVerdicts();
        if (!judge.over) judge.errors.push_back("the game did not reach an end " + judge.where());
    }

    for (const std::string& d : judge.disagreements) std::cout << "disagreement: " << d << "\n";
    for (const std::string& e : judge.errors) std::cout << "error: " << e << "\n";
    std::cout << (judge.errors.empty() ? "ok" : "FAILED") << " plies=" << judge.game.plies()
              << " engine-moves=" << engineMoves << " result=" << judge.result
              << " disagreements=" << judge.disagreements.size() << "\n";
    return judge.errors.empty() ? 0 : 1;
}

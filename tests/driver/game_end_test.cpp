// The game-end check after each game move: mates, stalemate, the fifty-move
// claim and the third repetition, with the console's verdicts and the result
// claims a front end reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/driver_support.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"

namespace {

using drivertest::captureOutput;

class GameEnd : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override {
        savedSeed_ = fixedRandomSeed;
        fixedRandomSeed = 4242;
        resetSettings();
        setUpTables();
        gamePosition().state.ply = 0;
        std::memset(gamePosition().plyHistory, 0, sizeof gamePosition().plyHistory);
    }
    void TearDown() override { fixedRandomSeed = savedSeed_; }

    void startFrom(const char* fen) {
        char error[128];
        int32_t side = 0;
        ASSERT_TRUE(setupFromFen(gamePosition(), fen, &side, error, sizeof error)) << error;
        toMove_ = side;
    }

    // Plays the moves as the game loop does and returns what the check said
    // after each of them.
    std::vector<std::string> play(const std::vector<const char*>& moves) {
        std::vector<std::string> verdicts;
        for (const char* text : moves) {
            MoveList list;
            list.last = -1;
            generateMoves(gamePosition(), toMove_, list);
            const Move* found = nullptr;
            for (int32_t i = 0; i <= list.last; i++) {
                char buf[8];
                formatMove(list.moves[i], buf);
                if (std::strcmp(buf, text) == 0) found = &list.moves[i];
            }
            if (found == nullptr) {
                ADD_FAILURE() << "no legal move " << text;
                return verdicts;
            }
            gamePosition().record[gamePosition().state.ply] = *found;
            gamePosition().plyHistory[gamePosition().state.ply] = gamePosition().state;
            makeMove(gamePosition(), toMove_, *found);
            const int32_t mover = toMove_;
            verdicts.push_back(captureOutput([&] {
                if (xboard()) announceXboardResult(mover);
                else announceGameEnd(mover);
            }));
            toMove_ = otherSide[toMove_];
        }
        return verdicts;
    }

    bool xboard() const { return GetParam() == 1; }

    int32_t toMove_ = WHITE;
    int64_t savedSeed_ = -1;
};

TEST_P(GameEnd, FoolsMateIsAnnouncedAfterTheMatingMoveOnly) {
    std::vector<std::string> v = play({"f2f3", "e7e5", "g2g4"});
    EXPECT_EQ(v, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(currentGame.over, 0);
    v = play({"d8h4"});
    EXPECT_EQ(v[0], xboard() ? "0-1 {Black mates}\n" : "computer mates\n");
    EXPECT_EQ(currentGame.over, 1);
}

TEST_P(GameEnd, WhiteMateNamesWhite) {
    std::vector<std::string> v =
        play({"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6", "h5f7"});
    EXPECT_EQ(v.back(), xboard() ? "1-0 {White mates}\n" : "computer mates\n");
    EXPECT_EQ(currentGame.over, 1);
}

TEST_P(GameEnd, Stalemate) {
    startFrom("7k/8/6K1/8/8/8/8/5Q2 w - - 0 1");
    std::vector<std::string> v = play({"f1f7"});
    EXPECT_EQ(v[0], xboard() ? "1/2-1/2 {Stalemate}\n" : "draw\n");
    EXPECT_EQ(currentGame.over, 1);
}

TEST_P(GameEnd, FiftyMoveClaimAtOneHundredPliesNotAtNinetyNine) {
    // 98 quiet plies already behind the position.
    startFrom("4k3/8/8/8/8/8/8/1N2K1N1 w - - 98 60");
    std::vector<std::string> v = play({"b1c3"});
    EXPECT_EQ(gamePosition().state.ply - gamePosition().state.lastIrreversiblePly, 99);
    EXPECT_EQ(v[0], "");
    EXPECT_EQ(currentGame.over, 0);
    v = play({"e8d8"});
    EXPECT_EQ(gamePosition().state.ply - gamePosition().state.lastIrreversiblePly, 100);
    EXPECT_EQ(v[0], xboard() ? "1/2-1/2 {Draw by fifty move rule}\n" : "Claim a draw!\ndraw\n");
    EXPECT_EQ(currentGame.over, 1);
}

TEST_P(GameEnd, KnightShuffleIsClaimedWhenAPositionStandsTheThirdTime) {
    // The start position stood at plies 0, 4 and 8, but ply 0 lies below
    // lastIrreversiblePly; the position after Nf3 stands the third time at ply 9.
    std::vector<std::string> v =
        play({"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_EQ(v, std::vector<std::string>(8, ""));
    EXPECT_EQ(currentGame.over, 0);
    v = play({"g1f3"});
    EXPECT_EQ(gamePosition().state.ply, 9);
    EXPECT_EQ(v[0], xboard() ? "1/2-1/2 {Draw by repetition}\n" : "Claim a draw!\ndraw\n");
    EXPECT_EQ(currentGame.over, 1);
}

TEST_P(GameEnd, APositionThatOnlySharesTheFirstKeyIsNoRepetition) {
    play({"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"});
    // Let the position after the second Nf3 be another placement whose first
    // key happens to be the same: the second key tells them apart.
    gamePosition().plyHistory[5].boardHash = (gamePosition().plyHistory[5].boardHash + 1) % KEY_MODULUS;
    std::vector<std::string> v = play({"g1f3"});
    EXPECT_EQ(v[0], "");
    EXPECT_EQ(currentGame.over, 0);
}

TEST_P(GameEnd, AMateOnTheHundredthQuietPly) {
    // Black is mated by a quiet move that also makes the hundredth ply: the
    // console hears both verdicts, a front end only the mate.
    startFrom("k7/8/1K6/8/8/8/8/7R w - - 99 80");
    std::vector<std::string> v = play({"h1h8"});
    EXPECT_EQ(v[0], xboard() ? "1-0 {White mates}\n" : "computer mates\nClaim a draw!\ndraw\n");
}

INSTANTIATE_TEST_SUITE_P(BothModes, GameEnd, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return info.param ? std::string("Xboard") : std::string("Console");
                         });

}  // namespace

/*
 * Compares the precomputed attack tables with slow, plain ray walks and with entries worked out by
 * hand. walk and xwalk step square by square over the real occupancy and share no code with the
 * lookups, so an error in building or indexing a table shows as a difference. The random test
 * covers the sliding and x-ray lookups in all four line directions; the other tests pin board
 * edges, pawn, king and knight tables, masks and unused indexes.
 */
#include <gtest/gtest.h>
#include "position/board_support.h"

namespace {

// Reference walk of one ray set on a real occupancy.
Bitboard walk(int s, Bitboard occ, int df, int dr) {
    // The walk begins one step away from s, so s is not in the result and a piece standing on it
    // has no effect.
    Bitboard b = 0;
    for (int f = (s & 7) + df, r = (s >> 3) + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
        // Added before the blocker test, so the first occupied square belongs to the set,
        // whichever side owns it.
        b |= Bitboard(1) << (r * 8 + f);
        if (occ & (Bitboard(1) << (r * 8 + f))) break;
    }
    return b;
}

// The square behind the first blocker; the line's end squares on the a/h files (ranks 1/8
// for a file) count as occupied.
Bitboard xwalk(int s, Bitboard occ, int df, int dr) {
    int f = (s & 7) + df, r = (s >> 3) + dr;
    // A diagonal that leaves the board over rank 1 or 8 has no end square there. From c5 with a
    // blocker on d6 the walk passes e7 and f8 and finds nothing.
    auto endSquare = [&](int ff, int rr) { return df == 0 ? (rr == 0 || rr == 7) : (ff == 0 || ff == 7); };
    for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr)
        if (occ & (Bitboard(1) << (r * 8 + f)) || endSquare(f, r)) break;
    // Goes on from the square after the first stop. From e1 with only e4 occupied, the first loop
    // stops on e4 and this one returns e8, the end of the file. If the first loop stopped on the
    // edge, the result is empty.
    for (f += df, r += dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr)
        if (occ & (Bitboard(1) << (r * 8 + f)) || endSquare(f, r)) return Bitboard(1) << (r * 8 + f);
    return 0;
}

} // namespace

TEST(Tables, SlidingAndXrayLookupsMatchARayWalkOnRandomBoards) {
    initEngineTables();
    // A fixed seed makes each run test the same boards. It must not be 0, because the shifts and
    // xors below would then yield 0 for ever.
    uint64_t x = 88172645463325252ULL;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        // Keeping a bit only where the bit three places higher is also set thins the board to
        // roughly a quarter full.
        Bitboard occ = x & (x >> 3);
        // The top six bits give a square from 0 to 63.
        int s = int(x >> 58);
        ASSERT_EQ(rankAttacks(s, occ), walk(s, occ, 1, 0) | walk(s, occ, -1, 0));
        ASSERT_EQ(fileAttacks(s, occ), walk(s, occ, 0, 1) | walk(s, occ, 0, -1));
        ASSERT_EQ(diagAttacks(s, occ), walk(s, occ, 1, 1) | walk(s, occ, -1, -1));
        ASSERT_EQ(antiAttacks(s, occ), walk(s, occ, -1, 1) | walk(s, occ, 1, -1));
        ASSERT_EQ(rankXray(s, occ), xwalk(s, occ, 1, 0) | xwalk(s, occ, -1, 0)) << s << " " << occ;
        ASSERT_EQ(fileXray(s, occ), xwalk(s, occ, 0, 1) | xwalk(s, occ, 0, -1)) << s << " " << occ;
        ASSERT_EQ(diagXray(s, occ), xwalk(s, occ, 1, 1) | xwalk(s, occ, -1, -1)) << s << " " << occ;
        ASSERT_EQ(antiXray(s, occ), xwalk(s, occ, -1, 1) | xwalk(s, occ, 1, -1)) << s << " " << occ;
    }
}

TEST(Tables, EdgeEntries) {
    initEngineTables();
    struct Case {
        const char* what;
        // The lookups run while the array is being filled, so the tables must be built before it.
        Bitboard got, want;
    } cases[] = {
        {"file d1 {d1,d2}", fileAttacks(sq("d1"), squares({"d1", "d2"})), squares({"d2"})},
        {"rank a1 {a1}", rankAttacks(sq("a1"), squares({"a1"})), squares({"b1", "c1", "d1", "e1", "f1", "g1", "h1"})},
        {"rank xray a1 {a1,c1}", rankXray(sq("a1"), squares({"a1", "c1"})), squares({"h1"})},
        {"rank xray a1 {a1,c1,e1}", rankXray(sq("a1"), squares({"a1", "c1", "e1"})), squares({"e1"})},
        {"rank xray a1 {a1,h1}", rankXray(sq("a1"), squares({"a1", "h1"})), 0},
        {"file xray e1 {e4}", fileXray(sq("e1"), squares({"e4"})), squares({"e8"})},
        {"file xray e4 {e2,e6,e7}", fileXray(sq("e4"), squares({"e2", "e6", "e7"})), squares({"e1", "e7"})},
        {"diag c1 {c1}", diagAttacks(sq("c1"), squares({"c1"})), squares({"d2", "e3", "f4", "g5", "h6"})},
        {"anti xray e4 {f3,c6,b7}", antiXray(sq("e4"), squares({"f3", "c6", "b7"})), squares({"h1", "b7"})},
        {"lineMask[0][d4]", lineMask[0][sq("d4")], 0x8040201008040201ULL},
        {"lineMask[1][a1]", lineMask[1][sq("a1")], squares({"a1"})},
        {"lineMask[1][e4]", lineMask[1][sq("e4")], 0x0102040810204080ULL},
        {"knight a1", knightAttacks[sq("a1")], squares({"b3", "c2"})},
        {"king h8", kingAttacks[sq("h8")], squares({"g7", "g8", "h7"})},
        {"white pawn a2 both", pawnAttacks[WHITE][0][sq("a2")], squares({"b3"})},
        {"white pawn a2 +9", pawnAttacks[WHITE][1][sq("a2")], squares({"b3"})},
        {"white pawn a2 +7", pawnAttacks[WHITE][2][sq("a2")], 0},
        {"black pawn e2 -9", pawnAttacks[BLACK][1][sq("e2")], squares({"d1"})},
        {"black pawn e2 -7", pawnAttacks[BLACK][2][sq("e2")], squares({"f1"})},
        {"white pawn a1", pawnAttacks[WHITE][0][sq("a1")] | pawnPush[WHITE][sq("a1")], squares({"a2", "b2"})},
        {"black pawn a1", pawnAttacks[BLACK][0][sq("a1")] | pawnPush[BLACK][sq("a1")], 0},
        {"white pawn h8", pawnAttacks[WHITE][0][sq("h8")] | pawnPush[WHITE][sq("h8")], 0},
        {"passed white e7", passedMask[WHITE][sq("e7")], squares({"d8", "e8", "f8"})},
        {"passed black a2", passedMask[BLACK][sq("a2")], squares({"a1", "b1"})},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    // Ranks count from 1 on the side's own back rank, so e7 is 7 for White and 2 for Black.
    EXPECT_EQ(relativeRank[BLACK][sq("e7")], 2u);
    EXPECT_EQ(relativeRank[WHITE][sq("e7")], 7u);
    // Each corner's mask clears the one right tied to its rook: 1023 - 767 = 256 is White's long
    // castling, and the corners below clear 64, 512 and 128. The mask for e1 clears nothing.
    EXPECT_EQ(castleMask[sq("a1")], 767);
    EXPECT_EQ(castleMask[sq("h1")], 959);
    EXPECT_EQ(castleMask[sq("a8")], 511);
    EXPECT_EQ(castleMask[sq("h8")], 895);
    EXPECT_EQ(castleMask[sq("e1")], 1023);
}

// Indexes that no occupancy of a short diagonal produces hold nothing.
TEST(Tables, UnreachableDiagonalIndexesAreEmpty) {
    initEngineTables();
    // The a1-h8 diagonal through g1 is g1-h2: occ6 bits for files b..f never arise.
    for (int v = 1; v < 64; ++v) {
        // The low five bits stand for files b to f. Of the values 1 to 63 this passes over 32
        // alone, the bit for the g-file, where g1 itself lies.
        if (v & 31) {
            // The index is the line direction, then six bits of square, then six bits of
            // occupancy.
            EXPECT_EQ(slideTable[2 << 12 | sq("g1") << 6 | v], 0u) << v;
        }
    }
}

// The network: incremental accumulators against refreshed ones over random games, the SIMD
// paths against the plain one, colour symmetry, the evaluation cache, and damaged files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "eval/board_setup.h"
#include "eval/nnue.h"
#include "movegen/attacks.h"
#include "movegen/generate.h"
#include "position/fen.h"
#include "position/init.h"
#include "position/makemove.h"
#include "search/search.h"
#include "search/searchthread.h"
#include "support/scratch_dir.h"

namespace {

struct Rng {
    uint64_t s;
    uint64_t next() {
        s += 0x9E3779B97F4A7C15ULL;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int uniform(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); }
};

void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}
void putI16(std::vector<uint8_t>& b, size_t at, int v) {
    b[at] = uint8_t(v & 0xFF);
    b[at + 1] = uint8_t((v >> 8) & 0xFF);
}

constexpr size_t BIAS_AT = NET_HEADER_BYTES + 2 * NET_INPUTS * NET_HIDDEN;
constexpr size_t OUT_AT = BIAS_AT + 2 * NET_HIDDEN;
constexpr uint32_t VERSIONS[] = {NET_VERSION_1, NET_VERSION_2};

int bucketsOf(uint32_t version) { return version == NET_VERSION_1 ? 1 : NET_OUTPUT_BUCKETS; }

void sealChecksum(std::vector<uint8_t>& b) { putU32(b, 40, netChecksum(b.data() + NET_HEADER_BYTES, b.size() - NET_HEADER_BYTES)); }

// A network with no structure at all, large enough that the accumulators leave [0, QA] on
// both sides, so that the clipping and every term count.
std::vector<uint8_t> fixtureImage(uint64_t seed, uint32_t version = NET_VERSION_1) {
    Rng rng{seed};
    const int buckets = bucketsOf(version);
    const size_t payload = netPayloadBytes(NET_HIDDEN, buckets);
    std::vector<uint8_t> b(NET_HEADER_BYTES + payload);
    std::memcpy(b.data(), NET_MAGIC, sizeof NET_MAGIC);
    const uint32_t fields[] = {version, version == NET_VERSION_1 ? NET_ARCH_SCRELU : NET_ARCH_MIRRORED_BUCKETS,
                               NET_INPUTS, uint32_t(NET_HIDDEN), NET_QA, NET_QB, 400, uint32_t(payload)};
    for (int i = 0; i < 8; i++) putU32(b, 8 + 4 * i, fields[i]);
    for (size_t i = 0; i < NET_INPUTS * NET_HIDDEN; i++) putI16(b, NET_HEADER_BYTES + 2 * i, rng.uniform(-60, 60));
    for (int i = 0; i < NET_HIDDEN; i++) putI16(b, BIAS_AT + 2 * i, rng.uniform(-100, 200));
    for (int i = 0; i < 2 * NET_HIDDEN * buckets; i++) putI16(b, OUT_AT + 2 * i, rng.uniform(-100, 100));
    for (int k = 0; k < buckets; k++) putI16(b, OUT_AT + 4 * NET_HIDDEN * buckets + 2 * k, rng.uniform(-3000, 3000));
    sealChecksum(b);
    return b;
}

void loadFixture(uint64_t seed, uint32_t version = NET_VERSION_1) {
    initEngineTables();
    const std::vector<uint8_t> image = fixtureImage(seed, version);
    char reason[256] = "";
    ASSERT_TRUE(loadNetwork(image.data(), image.size(), reason, sizeof reason)) << reason;
}

Position positionOf(const char* fen, bool chess960 = false) {
    Position p{};
    EXPECT_TRUE(setupPosition(p, fen, chess960)) << fen;
    return p;
}

bool sameAccumulators(const NetAccumulator& a, const NetAccumulator& b) { return std::memcmp(a, b, sizeof(NetAccumulator)) == 0; }

class Nnue : public ::testing::Test {
protected:
    void SetUp() override { loadFixture(1); }
    void TearDown() override { nnueEnabled = false; }
};

enum Kind { QUIET, CAPTURE, EN_PASSANT, CASTLE, CASTLE_960, PROMOTION, NULL_MOVE, UNDO, KIND_COUNT };

Kind kindOf(Move m) {
    if (moveIsCastle960(m)) return CASTLE_960;
    if (movePiece(m) == KING && ((moveFrom(m) ^ moveTo(m)) & 3) == 2) return CASTLE;
    if (movePromotion(m)) return PROMOTION;
    if (moveCaptured(m) == ENP) return EN_PASSANT;
    return moveCaptured(m) ? CAPTURE : QUIET;
}

} // namespace

// Random walks through games that favour the rare moves, with null moves and take-backs, the
// accumulators brought up lazily at random moments: each time they must equal a refresh.
TEST_F(Nnue, IncrementalAccumulatorsEqualRefreshedOnes) {
    struct Case { const char* fen; bool chess960; };
    const Case cases[] = {
        {"r3k2r/pP1pqpb1/bn2pnp1/2pPN3/1p2P3/2N2Q2/PPPBBPpP/R3K2R w KQkq c6 0 1", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        // The kings on g1/g8 with rooks beside them: castling on that wing leaves the king
        // where it stands; on the other the rook passes the king's square.
        {"1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1", true},
        {"rk2r3/1p1p1pPp/8/2pP4/8/8/1P1P1PpP/RK2R3 w EAea c6 0 1", true},
        // King and rook change places on the g-file side.
        {"r4krb/pppppppp/8/8/8/8/PPPPPPPP/R4KRB w GAga - 0 1", true},
    };
    auto t = std::make_unique<SearchThread>();
    NetAccumulator fresh;
    for (uint32_t version : VERSIONS) {
    SCOPED_TRACE(version);
    loadFixture(1, version);
    int seen[KIND_COUNT] = {}, crossings = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Rng rng{uint64_t(c.fen[3])};
        for (int walk = 0; walk < 6; walk++) {
            t->board = positionOf(c.fen, c.chess960);
            Position& pos = t->board;
            int side = pos.sideToMove;
            nnueEnabled = true;
            beginNetSearch(*t);
            ASSERT_TRUE(t->useNet);
            struct Made { Move m; int side; };
            std::vector<Made> line;
            for (int step = 0; step < 300; step++) {
                const int r = rng.uniform(0, 9);
                const bool inCheck = attackersOf(pos, pos.kingSquare[side], side) != 0;
                MoveList list;
                generateLegal(pos, side, list);
                const bool full = int(line.size()) >= MAX_PLY - 2;
                if (!line.empty() && (r < 2 || full || list.count == 0)) {
                    const Made u = line.back();
                    line.pop_back();
                    unmakeMove(pos, u.m, u.side);
                    if (u.m) netPop(*t);
                    side = u.side;
                    seen[UNDO]++;
                } else if (list.count == 0) {
                    break;
                } else if (r == 2 && !inCheck) {
                    makeMove(pos, 0, side);
                    line.push_back({0, side});
                    side ^= 1;
                    seen[NULL_MOVE]++;
                } else {
                    std::vector<Move> rare;
                    for (int i = 0; i < list.count; i++)
                        if (kindOf(list.move[i]) != QUIET) rare.push_back(list.move[i]);
                    const Move m = !rare.empty() && rng.uniform(0, 1) ? rare[rng.next() % rare.size()]
                                                                        : list.move[rng.next() % uint64_t(list.count)];
                    const int kingBefore = pos.kingSquare[side];
                    makeMove(pos, m, side);
                    netPush(*t, m, side);
                    crossings += netMirrored(kingBefore) != netMirrored(pos.kingSquare[side]);
                    line.push_back({m, side});
                    side ^= 1;
                    seen[kindOf(m)]++;
                }
                if (rng.uniform(0, 2) != 0) continue;
                const int v = netScore(*t, side);
                netRefresh(pos, fresh);
                ASSERT_TRUE(sameAccumulators(t->netStack[t->netTop].acc, fresh)) << "step " << step;
                ASSERT_EQ(v, netEvaluate(pos, side));
            }
        }
    }
    for (int k = 0; k < KIND_COUNT; k++) EXPECT_GT(seen[k], 0) << "kind " << k << " never played";
    EXPECT_GT(crossings, 20) << "kings seldom crossed the d/e line";
    }
}

TEST(NnueSimd, EveryPathGivesThePlainPathsNumbers) {
    const NetKernels* plain = netKernels(NET_PATH_PLAIN);
    ASSERT_NE(plain, nullptr);
    Rng rng{7};
    std::vector<int16_t> src(NET_HIDDEN), rows[34], a(NET_HIDDEN), b(NET_HIDDEN), w(2 * NET_HIDDEN);
    std::vector<int16_t> want(NET_HIDDEN), got(NET_HIDDEN);
    for (auto& r : rows) r.resize(NET_HIDDEN);
    // A move's changes, and a refresh's 32 rows in one pass.
    const int changes[][2] = {{1, 1}, {1, 2}, {2, 2}, {1, 0}, {0, 0}, {32, 0}, {32, 2}};
    int compared = 0;
    for (int path = NET_PATH_SSE2; path < NET_PATH_COUNT; path++) {
        const NetKernels* k = netKernels(NetPath(path));
        if (!k) continue; // not in this program, or not on this processor
        SCOPED_TRACE(k->name);
        compared++;
        for (int trial = 0; trial < 50; trial++) {
            for (auto& v : src) v = int16_t(rng.uniform(-32768, 32767)); // wraps alike in every path
            for (auto& r : rows)
                for (auto& v : r) v = int16_t(rng.uniform(-300, 300));
            for (auto& v : a) v = int16_t(rng.uniform(-200, 400));
            for (auto& v : b) v = int16_t(rng.uniform(-200, 400));
            for (auto& v : w) v = int16_t(rng.uniform(-128, 128));
            const int16_t* add[32];
            for (int i = 0; i < 32; i++) add[i] = rows[i].data();
            const int16_t* sub[2] = {rows[32].data(), rows[33].data()};
            for (const auto& c : changes) {
                plain->update(want.data(), src.data(), add, c[0], sub, c[1]);
                k->update(got.data(), src.data(), add, c[0], sub, c[1]);
                ASSERT_EQ(want, got) << c[0] << " in, " << c[1] << " out";
            }
            ASSERT_EQ(plain->output(a.data(), b.data(), w.data()), k->output(a.data(), b.data(), w.data()));
        }
    }
    RecordProperty("paths_compared", compared);
    EXPECT_TRUE(netKernels(netPathInUse()) != nullptr);
}

TEST_F(Nnue, ColourFlippedTwinScoresTheSame) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1",
    };
    for (uint32_t version : VERSIONS) {
        loadFixture(1, version);
        for (const char* fen : fens) {
            const Position p = positionOf(fen), q = positionOf(mirrorFen(fen).c_str());
            const int v = netEvaluate(p, p.sideToMove);
            EXPECT_EQ(v, netEvaluate(q, q.sideToMove)) << version << ": " << fen;
            EXPECT_NE(v, -netEvaluate(p, p.sideToMove ^ 1)) << "the side to move makes no difference: " << fen;
        }
    }
}

// The files flipped (a-h, h-a) and no castling rights: the mirrored network sees the same
// features, the first one another position. Each pair puts one king or both across the line.
TEST_F(Nnue, MirroredNetworkScoresAPositionAsItsFileMirror) {
    struct Case { const char* fen; const char* mirror; };
    const Case cases[] = {
        {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w - - 0 8",
         "1kr1qb1r/pppb2pp/2np1n2/4p3/4PP2/2NP1N2/PPPB2PP/R1BKQ2R w - - 0 8"},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 0 1", "8/5p2/4p3/r5PK/k1p3R1/8/1P1P4/8 b - - 0 1"},
        {"3k4/8/8/8/8/8/2P5/4K3 w - - 0 1", "4k3/8/8/8/8/8/5P2/3K4 w - - 0 1"},
    };
    int differ = 0;
    for (uint32_t version : VERSIONS) {
        loadFixture(4, version);
        for (const Case& c : cases) {
            const Position p = positionOf(c.fen), q = positionOf(c.mirror);
            for (int side = 0; side < 2; side++) {
                const int a = netEvaluate(p, side), b = netEvaluate(q, side);
                if (version == NET_VERSION_2) EXPECT_EQ(a, b) << c.fen;
                else differ += a != b;
            }
        }
    }
    EXPECT_GT(differ, 0) << "the unmirrored fixture cannot tell a position from its mirror";
}

// The cache keeps the two evaluations and the networks apart: no score of one is served
// for another, whatever was switched between the searches.
TEST_F(Nnue, EvaluationCacheNeverServesAnotherEvaluationsScore) {
    auto t = std::make_unique<SearchThread>();
    const Position p = positionOf("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        nnueEnabled = false;
        resetForSearch(*t, p);
        EXPECT_EQ(searchEvaluate(*t, side), evaluate(p, side));
        nnueEnabled = true;
        resetForSearch(*t, p);
        const int first = netEvaluate(p, side);
        EXPECT_EQ(searchEvaluate(*t, side), first);
        EXPECT_EQ(searchEvaluate(*t, side ^ 1), netEvaluate(p, side ^ 1));
        loadFixture(2);
        resetForSearch(*t, p);
        EXPECT_NE(netEvaluate(p, side), first);
        EXPECT_EQ(searchEvaluate(*t, side), netEvaluate(p, side));
        loadFixture(1);
        nnueEnabled = false;
        resetForSearch(*t, p);
        EXPECT_EQ(searchEvaluate(*t, side), evaluate(p, side));
    }
}

// Every kind of damage is refused with a reason, and the network in use stays exactly as it was.
TEST_F(Nnue, DamagedImagesAreRefusedAndTheNetworkStays) {
    using Damage = void (*)(std::vector<uint8_t>&);
    struct Case { const char* what; Damage damage; const char* reason; };
    const Case cases[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "too short"},
        {"header cut", [](std::vector<uint8_t>& b) { b.resize(30); }, "too short"},
        {"payload cut", [](std::vector<uint8_t>& b) { b.pop_back(); }, "too short"},
        {"byte added", [](std::vector<uint8_t>& b) { b.push_back(0); }, "too long"},
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "magic"},
        {"version", [](std::vector<uint8_t>& b) { putU32(b, 8, 3); }, "version"},
        {"the other version's architecture", [](std::vector<uint8_t>& b) { putU32(b, 12, 3 - b[12]); }, "architecture"},
        {"architecture", [](std::vector<uint8_t>& b) { putU32(b, 12, 7); }, "architecture"},
        {"inputs", [](std::vector<uint8_t>& b) { putU32(b, 16, 769); }, "inputs"},
        {"hidden size", [](std::vector<uint8_t>& b) { putU32(b, 20, 128); }, "hidden units"},
        {"QA", [](std::vector<uint8_t>& b) { putU32(b, 24, 256); }, "QA"},
        {"scale", [](std::vector<uint8_t>& b) { putU32(b, 32, 0); }, "scale"},
        {"payload length", [](std::vector<uint8_t>& b) { putU32(b, 36, 1000); }, "payload length"},
        {"checksum", [](std::vector<uint8_t>& b) { b[NET_HEADER_BYTES + 5] ^= 1; }, "checksum"},
        {"accumulator overflow",
         [](std::vector<uint8_t>& b) {
             // Thirty-two pieces whose rows all add 1100 to unit 9: 35200 in all.
             for (int f = 0; f < 32; f++) putI16(b, NET_HEADER_BYTES + 2 * (size_t(f) * NET_HIDDEN + 9), 1100);
             sealChecksum(b);
         },
         "hidden unit 9"},
        {"output weight",
         [](std::vector<uint8_t>& b) {
             putI16(b, OUT_AT + 2 * 300, 129);
             sealChecksum(b);
         },
         "output weight 300"},
        {"output sum",
         [](std::vector<uint8_t>& b) {
             // In the last bucket: 512 x 128 x 255^2 overflows int32.
             const size_t last = b.size() - NET_HEADER_BYTES == netPayloadBytes(NET_HIDDEN) ? 0 : NET_OUTPUT_BUCKETS - 1;
             for (int i = 0; i < 2 * NET_HIDDEN; i++) putI16(b, OUT_AT + 2 * (last * 2 * NET_HIDDEN + i), 128);
             sealChecksum(b);
         },
         "output sum"},
    };
    const Position p = positionOf("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    static Network before;
    before = network;
    const int score = netEvaluate(p, WHITE);
    const uint32_t generation = netGeneration;
    for (uint32_t version : VERSIONS)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(version);
        std::vector<uint8_t> image = fixtureImage(3, version);
        c.damage(image);
        char reason[256] = "";
        EXPECT_FALSE(loadNetwork(image.data(), image.size(), reason, sizeof reason));
        EXPECT_NE(std::strstr(reason, c.reason), nullptr) << reason;
        EXPECT_EQ(netGeneration, generation);
        EXPECT_EQ(std::memcmp(&before, &network, sizeof network), 0);
        EXPECT_EQ(netEvaluate(p, WHITE), score);
    }
    // Every partial sum of the output lies between the sums of its negative and its positive
    // terms: weights of both signs at the limit load, though their magnitudes sum past int32.
    for (uint32_t version : VERSIONS) {
        std::vector<uint8_t> image = fixtureImage(3, version);
        for (int i = 0; i < 2 * NET_HIDDEN * bucketsOf(version); i++) putI16(image, OUT_AT + 2 * i, i % 2 ? -128 : 128);
        sealChecksum(image);
        char reason[256] = "";
        EXPECT_TRUE(loadNetwork(image.data(), image.size(), reason, sizeof reason)) << version << ": " << reason;
    }
}

TEST_F(Nnue, FilesThatCannotBeUsedAreRefusedAndAGoodOneLoads) {
    ScratchDir dir;
    auto writeFile = [&](const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir.path() + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    };
    std::vector<uint8_t> cut = fixtureImage(2);
    cut.resize(cut.size() / 2);
    struct Case { std::string path; const char* reason; };
    const Case cases[] = {
        {dir.path() + "/missing.nnue", "no such file"},
        {dir.path(), "not a regular file"},
        {"/dev/null", "not a regular file"},
        {writeFile("cut.nnue", cut), "too short"},
    };
    const uint32_t generation = netGeneration;
    for (const Case& c : cases) {
        char reason[256] = "";
        EXPECT_FALSE(loadNetworkFile(c.path.c_str(), reason, sizeof reason)) << c.path;
        EXPECT_NE(std::strstr(reason, c.reason), nullptr) << c.path << ": " << reason;
        EXPECT_EQ(netGeneration, generation);
    }
    const std::string good = writeFile("good.nnue", fixtureImage(2));
    char reason[256] = "";
    ASSERT_TRUE(loadNetworkFile(good.c_str(), reason, sizeof reason)) << reason;
    EXPECT_STREQ(netSourceName(), good.c_str());
    EXPECT_STREQ(netArchitectureName(), "(768 -> 256) x 2 -> 1");
    const std::string v2 = writeFile("v2.nnue", fixtureImage(2, NET_VERSION_2));
    ASSERT_TRUE(loadNetworkFile(v2.c_str(), reason, sizeof reason)) << reason;
    EXPECT_STREQ(netArchitectureName(), "(768 -> 256) x 2 -> 8 buckets, mirrored");
    // The network the build embeds, whichever version it is.
    ASSERT_TRUE(loadEmbeddedNetwork(reason, sizeof reason)) << reason;
    EXPECT_STREQ(netSourceName(), "<embedded>");
}

#include "tablebase/tablebase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "position/makemove.h"
#include "system/platform.h"

TablebaseSettings tablebaseSettings;
int tablebasePieces = 0;
std::atomic<uint64_t> tablebaseHits{0};

#ifdef _WIN32
const char TABLEBASE_PATH_SEPARATOR = ';';
#else
const char TABLEBASE_PATH_SEPARATOR = ':';
#endif

namespace {

// A table file's first four bytes, by kind.
constexpr unsigned char WDL_MAGIC[4] = {0x71, 0xE8, 0x23, 0x5D};
constexpr unsigned char DTZ_MAGIC[4] = {0xD7, 0x66, 0x0C, 0xA5};

void sayf(void (*say)(const char*), const char* format, const std::string& a) {
    char text[600];
    std::snprintf(text, sizeof text, format, a.c_str());
    say(text);
}

// A table's name without its extension (KQvKR): kings, then the pieces of each side,
// strongest first, at least one piece besides the kings.
bool tableName(const std::string& stem) {
    const size_t v = stem.find('v');
    if (v == std::string::npos || stem.size() < 4 || stem.size() > 9 || stem[0] != 'K' || v + 1 >= stem.size() ||
        stem[v + 1] != 'K')
        return false;
    for (size_t i = 0; i < stem.size(); i++)
        if (i != v && !std::strchr("KQRBNP", stem[i])) return false;
    return true;
}

// Whether a file holds a table the library can read: its size is 16 past a multiple of 64,
// as every table's is, and it starts with its kind's mark. A table cut short or filled with
// anything else fails one or the other.
bool tableFileSound(const std::filesystem::path& file, bool wdl) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size < 64 || (size & 63) != 16) return false;
    std::FILE* f = std::fopen(file.string().c_str(), "rb");
    if (!f) return false;
    unsigned char head[4] = {};
    const bool read = std::fread(head, 1, 4, f) == 4;
    std::fclose(f);
    return read && std::memcmp(head, wdl ? WDL_MAGIC : DTZ_MAGIC, 4) == 0;
}

} // namespace

#ifdef ZANDORTH_SYZYGY

#include <tbprobe.h>

const bool TABLEBASES_BUILT_IN = true;

namespace {

// Material whose distance file failed the check: the root asks only win/draw/loss there, so
// the library never maps that file (which would drop the material's tables altogether).
constexpr int MAX_DAMAGED = 64;
std::string damagedDtz[MAX_DAMAGED];
int damagedDtzCount = 0;

struct Bitboards {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
};

Bitboards boardBitboards(const Board& pos) {
    return {pos.colourBoard[WHITE], pos.colourBoard[BLACK], pos.pieceBoard[KING], pos.pieceBoard[QUEEN],
            pos.pieceBoard[ROOK],   pos.pieceBoard[BISHOP], pos.pieceBoard[KNIGHT], pos.pieceBoard[PAWN]};
}

// The material of the board as a table name, one way round or the other.
std::string materialName(const Board& pos, bool whiteFirst) {
    auto side = [&pos](int c) {
        std::string s = "K";
        for (int piece : {QUEEN, ROOK, BISHOP, KNIGHT, PAWN})
            for (int i = std::popcount(pos.pieceBoard[piece] & pos.colourBoard[c]); i > 0; i--) s += PIECE_LETTERS[piece];
        return s;
    };
    return whiteFirst ? side(WHITE) + "v" + side(BLACK) : side(BLACK) + "v" + side(WHITE);
}

bool dtzDamaged(const Board& pos) {
    if (damagedDtzCount == 0) return false;
    const std::string a = materialName(pos, true), b = materialName(pos, false);
    for (int i = 0; i < damagedDtzCount; i++)
        if (damagedDtz[i] == a || damagedDtz[i] == b) return true;
    return false;
}

// The pieces of one side of a table name, as board piece codes, king first.
int namePieces(const char* s, size_t n, int* out) {
    int k = 0;
    for (size_t i = 0; i < n; i++) {
        switch (s[i]) {
        case 'K': out[k++] = KING; break;
        case 'Q': out[k++] = QUEEN; break;
        case 'R': out[k++] = ROOK; break;
        case 'B': out[k++] = BISHOP; break;
        case 'N': out[k++] = KNIGHT; break;
        default: out[k++] = PAWN; break;
        }
    }
    return k;
}

uint64_t attacksOf(int piece, int sq, bool white, uint64_t occ) {
    switch (piece) {
    case PAWN: return tb_pawn_attacks(unsigned(sq), white);
    case KNIGHT: return tb_knight_attacks(unsigned(sq));
    case BISHOP: return tb_bishop_attacks(unsigned(sq), occ);
    case ROOK: return tb_rook_attacks(unsigned(sq), occ);
    case QUEEN: return tb_queen_attacks(unsigned(sq), occ);
    default: return tb_king_attacks(unsigned(sq));
    }
}

// The library maps a table the first time a probe needs it, and this build of it takes no
// lock for that: every win/draw/loss table is mapped here, before any search, so that the
// search threads only read them. Each table is reached through positions of its material in
// which the side to move can capture nothing (a capture would answer from a smaller table);
// a won or lost one among them also maps the distance table.
void mapTable(const std::string& name, bool withDtz) {
    const size_t v = name.find('v');
    int pieces[2][8];
    const int count[2] = {namePieces(name.c_str(), v, pieces[0]), namePieces(name.c_str() + v + 1, name.size() - v - 1, pieces[1])};
    uint64_t seed = 0x9E3779B97F4A7C15ULL;
    for (int trial = 0; trial < 2000; trial++) {
        Bitboards b{};
        int squares[2][8];
        uint64_t occ = 0;
        bool placed = true;
        for (int c = 0; c < 2 && placed; c++)
            for (int i = 0; i < count[c]; i++) {
                seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
                int sq = int(seed % 64);
                if (pieces[c][i] == PAWN) sq = 8 + int(seed % 48);
                if (occ & (1ULL << sq)) {
                    placed = false;
                    break;
                }
                occ |= 1ULL << sq;
                squares[c][i] = sq;
                uint64_t bit = 1ULL << sq;
                (c == 0 ? b.white : b.black) |= bit;
                uint64_t* kind[8] = {nullptr, &b.pawns, &b.knights, &b.kings, nullptr, &b.bishops, &b.rooks, &b.queens};
                *kind[pieces[c][i]] |= bit;
            }
        if (!placed) continue;
        const bool whiteToMove = (trial & 1) == 0;
        const int mover = whiteToMove ? 0 : 1;
        uint64_t reach = 0;
        for (int i = 0; i < count[mover]; i++) reach |= attacksOf(pieces[mover][i], squares[mover][i], whiteToMove, occ);
        if (reach & (mover == 0 ? b.black : b.white)) continue; // a capture, or the other king in check
        const unsigned wdl = tb_probe_wdl_impl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights,
                                               b.pawns, 0, whiteToMove);
        if (wdl == TB_RESULT_FAILED || !withDtz) return; // failed: not readable, and the library has dropped it
        if (wdl != TB_DRAW) {
            tb_probe_root_impl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0, 0,
                               whiteToMove, nullptr);
            return;
        }
    }
}

int piecesOfName(const std::string& name) { return int(name.size()) - 1; }

} // namespace

int loadTablebases(const char* path, void (*say)(const char* text)) {
    tablebasePieces = 0;
    damagedDtzCount = 0;
    if (path == nullptr || path[0] == 0 || std::strcmp(path, "<empty>") == 0) {
        // The library lets its old tables go when it starts again; its own ending would make
        // a later start use freed memory. It reports unmapping on the standard streams.
        silenceStandardStreams();
        tb_init("");
        restoreStandardStreams();
        return 0;
    }

    std::string kept;  // the folders handed to the library
    // Table names by kind (win/draw/loss, distance), first folder first, and whether each is sound.
    std::vector<std::string> names[2];
    std::vector<bool> sound[2];
    int found = 0;
    const std::string all = path;
    size_t start = 0;
    for (;;) {
        const size_t end = all.find(TABLEBASE_PATH_SEPARATOR, start);
        const std::string folder = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::error_code ec;
        const auto status = std::filesystem::status(folder, ec);
        if (folder.empty()) {
            say("Syzygy path: an empty folder name, skipped");
        } else if (!std::filesystem::exists(status)) {
            sayf(say, "Syzygy path: no folder '%s'", folder);
        } else if (!std::filesystem::is_directory(status)) {
            sayf(say, "Syzygy path: '%s' is no folder", folder);
        } else {
            int here = 0;
            for (std::filesystem::directory_iterator it(folder, ec), stop; !ec && it != stop; it.increment(ec)) {
                const std::filesystem::path file = it->path();
                const std::string ext = file.extension().string(), stem = file.stem().string();
                const int kind = ext == ".rtbw" ? 0 : ext == ".rtbz" ? 1 : -1;
                if (kind < 0 || !tableName(stem)) continue;
                here++;
                // An earlier folder's copy is the one the library reads.
                if (std::find(names[kind].begin(), names[kind].end(), stem) != names[kind].end()) continue;
                const bool ok = tableFileSound(file, kind == 0);
                names[kind].push_back(stem);
                sound[kind].push_back(ok);
                if (ok) found++;
                else sayf(say, "Syzygy path: %s is damaged and not used", file.filename().string() + " in " + folder);
            }
            if (here == 0) sayf(say, "Syzygy path: no tables in '%s'", folder);
            else {
                if (!kept.empty()) kept += TABLEBASE_PATH_SEPARATOR;
                kept += folder;
            }
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (kept.empty()) {
        silenceStandardStreams();
        tb_init("");
        restoreStandardStreams();
        return found;
    }

    for (size_t i = 0; i < names[1].size(); i++)
        if (!sound[1][i] && damagedDtzCount < MAX_DAMAGED) damagedDtz[damagedDtzCount++] = names[1][i];

    // The library reports on the standard streams in words of its own; none of them may
    // reach the interface, so they go nowhere while it reads the folders and maps the tables.
    silenceStandardStreams();
    tb_init(kept.c_str());
    int largest = 0;
    // A damaged table is mapped too: the library finds it out and drops its material.
    for (size_t i = 0; i < names[0].size(); i++) {
        bool dtz = false;
        for (size_t j = 0; j < names[1].size() && !dtz; j++) dtz = sound[1][j] && names[1][j] == names[0][i];
        mapTable(names[0][i], dtz);
        if (sound[0][i] && piecesOfName(names[0][i]) > largest) largest = piecesOfName(names[0][i]);
    }
    restoreStandardStreams();
    tablebasePieces = int(TB_LARGEST) < largest ? int(TB_LARGEST) : largest;
    return found;
}

int probeWdl(const Position& pos, int side) {
    const Bitboards b = boardBitboards(pos);
    const unsigned r = tb_probe_wdl_impl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns,
                                         unsigned(epSquare(pos)), side == WHITE);
    return r == TB_RESULT_FAILED ? -1 : int(r);
}

namespace {

// An outcome as the settings count it: without the fifty-move rule a cursed win is a win.
int counted(int wdl) {
    if (tablebaseSettings.rule50) return wdl;
    if (wdl == TB_RESULT_CURSED_WIN) return TB_RESULT_WIN;
    if (wdl == TB_RESULT_BLESSED_LOSS) return TB_RESULT_LOSS;
    return wdl;
}

// Half-moves a win may take to its next zeroing move, counted with the fifty-move count,
// for a root move to be kept (the rule allows 100).
constexpr int WIN_ROOM = 90;

// The library's move word for one of ours: from, to and the promotion piece.
bool sameMove(Move m, unsigned res) {
    static constexpr unsigned PROMOTES[8] = {TB_PROMOTES_NONE, 0, TB_PROMOTES_KNIGHT, 0, 0, TB_PROMOTES_BISHOP, TB_PROMOTES_ROOK, TB_PROMOTES_QUEEN};
    return unsigned(moveFrom(m)) == TB_GET_FROM(res) && unsigned(moveTo(m)) == TB_GET_TO(res) &&
           PROMOTES[movePromotion(m)] == TB_GET_PROMOTES(res);
}

} // namespace

bool rankRootMoves(Position& pos, int side, const MoveList& legal, MoveList& kept, int& result, int& distance) {
    if (tablebasePieces == 0 || (pos.stateFlags & (CASTLE_WK | CASTLE_BK | CASTLE_WQ | CASTLE_BQ)) != 0 ||
        std::popcount(pos.occupied) > tablebasePieces || legal.count == 0)
        return false;
    int outcome[MAX_MOVES], dtz[MAX_MOVES];
    bool known = false;
    if (!dtzDamaged(pos)) {
        static unsigned results[TB_MAX_MOVES];
        const Bitboards b = boardBitboards(pos);
        // The first probe of a distance table may map it: the library's words go nowhere.
        silenceStandardStreams();
        const unsigned r = tb_probe_root_impl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights,
                                              b.pawns, unsigned(fiftyCount(pos)), unsigned(epSquare(pos)), side == WHITE, results);
        restoreStandardStreams();
        if (r != TB_RESULT_FAILED) {
            known = true;
            for (int i = 0; i < legal.count && known; i++) {
                int j = 0;
                while (results[j] != TB_RESULT_FAILED && !sameMove(legal.move[i], results[j])) j++;
                if (results[j] == TB_RESULT_FAILED) known = false;
                else {
                    outcome[i] = counted(int(TB_GET_WDL(results[j])));
                    dtz[i] = int(TB_GET_DTZ(results[j]));
                }
            }
        }
    }
    if (!known) {
        // Win/draw/loss after each move, from the other side, turned round.
        for (int i = 0; i < legal.count; i++) {
            makeMove(pos, legal.move[i], side);
            const int w = probeWdl(pos, side ^ 1);
            unmakeMove(pos, legal.move[i], side);
            if (w < 0) return false;
            outcome[i] = counted(TB_RESULT_WIN - w);
            dtz[i] = 0;
        }
    }
    int best = TB_RESULT_LOSS;
    for (int i = 0; i < legal.count; i++)
        if (outcome[i] > best) best = outcome[i];
    // A win the fifty-move rule could still spoil keeps only the moves that leave room
    // before the limit: the tables count a mate on the last allowed half-move as in time,
    // where an interface may already have called the draw. So the moves that make the
    // least progress drop out as the count rises.
    if (known && best == TB_RESULT_WIN && tablebaseSettings.rule50) {
        int least = 1 << 30;
        for (int i = 0; i < legal.count; i++)
            if (outcome[i] == best && dtz[i] < least) least = dtz[i];
        const int allowed = std::max(least, WIN_ROOM - fiftyCount(pos));
        for (int i = 0; i < legal.count; i++)
            if (outcome[i] == best && dtz[i] > allowed) outcome[i] = -1; // not kept
    }
    // The kept moves best first: a win soonest to the next zeroing move, a loss latest;
    // equal distances keep the generator's order.
    int order[MAX_MOVES], n = 0;
    for (int i = 0; i < legal.count; i++)
        if (outcome[i] == best) {
            int k = n++;
            const bool winning = best > TB_RESULT_DRAW;
            while (k > 0 && (winning ? dtz[order[k - 1]] > dtz[i] : dtz[order[k - 1]] < dtz[i])) {
                order[k] = order[k - 1];
                k--;
            }
            order[k] = i;
        }
    for (int k = 0; k < n; k++) kept.move[k] = legal.move[order[k]];
    kept.count = n;
    result = best;
    distance = dtz[order[0]];
    return true;
}

#else

const bool TABLEBASES_BUILT_IN = false;

int loadTablebases(const char* path, void (*say)(const char* text)) {
    if (path != nullptr && path[0] != 0 && std::strcmp(path, "<empty>") != 0)
        say("this build has no tablebase support; no tables loaded");
    (void)tableName;
    (void)tableFileSound;
    (void)sayf;
    return 0;
}

int probeWdl(const Position&, int) { return -1; }

bool rankRootMoves(Position&, int, const MoveList&, MoveList&, int&, int&) { return false; }

#endif

#include "tablebase/tablebase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "position/makemove.h"
#include "system/paths.h"
#include "system/platform.h"
#include "tablebase/table_file.h"

TablebaseSettings tablebaseSettings;
int tablebasePieces = 0;
std::atomic<uint64_t> tablebaseHits{0};

#ifdef _WIN32
const char TABLEBASE_PATH_SEPARATOR = ';';
#else
const char TABLEBASE_PATH_SEPARATOR = ':';
#endif

#ifdef ZANDORTH_SYZYGY

#include <tbprobe.h>

const bool TABLEBASES_BUILT_IN = true;

namespace {

// Material whose distance table the root does not ask for: the library no longer reaches
// its file (see loadTablebases), and asking would make it try to map it.
std::vector<std::string> rootWdlOnly;

// Whether stem (KQvKR) names a table: kings, then the pieces of each side, strongest first,
// at least one piece besides the kings.
bool tableName(const std::string& stem) {
    const size_t v = stem.find('v');
    if (v == std::string::npos || stem.size() < 4 || stem.size() > 9 || stem[0] != 'K' || v + 1 >= stem.size() ||
        stem[v + 1] != 'K')
        return false;
    for (size_t i = 0; i < stem.size(); i++)
        if (i != v && !std::strchr("KQRBNP", stem[i])) return false;
    return true;
}

void sayf(void (*say)(const char*), const char* format, const std::string& a) {
    char text[700];
    std::snprintf(text, sizeof text, format, a.c_str());
    say(text);
}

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
    if (rootWdlOnly.empty()) return false;
    const std::string a = materialName(pos, true), b = materialName(pos, false);
    return std::find(rootWdlOnly.begin(), rootWdlOnly.end(), a) != rootWdlOnly.end() ||
           std::find(rootWdlOnly.begin(), rootWdlOnly.end(), b) != rootWdlOnly.end();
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
// a won or lost one among them also maps the distance table. Returns whether it did.
bool mapTable(const std::string& name, bool withDtz) {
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
        if (wdl == TB_RESULT_FAILED || !withDtz) return false; // failed: not readable, and the library has dropped it
        if (wdl != TB_DRAW)
            return tb_probe_root_impl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0,
                                      0, whiteToMove, nullptr) != TB_RESULT_FAILED;
    }
    return false;
}

int piecesOfName(const std::string& name) { return int(name.size()) - 1; }

// The library reads every table file of its folders by name, opening them at once and
// mapping them at the first probe, and trusts what it reads. So when a file of the folders
// is left out, the library gets a folder of its own instead: links to the files that passed,
// made for the load and removed once every table is mapped. Returns it, or empty (with why)
// when the system allows no such folder.
std::filesystem::path linkFolder(const std::vector<std::filesystem::path>& files, std::string& why) {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) return why = ec.message(), std::filesystem::path();
    std::filesystem::path folder;
    for (int attempt = 0; attempt < 100 && folder.empty(); attempt++) {
        const std::filesystem::path name = temp / ("zandorth-tables-" + std::to_string(getTime()) + "-" + std::to_string(attempt));
        if (std::filesystem::create_directory(name, ec)) folder = name;
    }
    if (folder.empty()) return why = ec ? ec.message() : "no free name", std::filesystem::path();
    for (const std::filesystem::path& file : files) {
        const std::filesystem::path target = std::filesystem::absolute(file, ec), link = folder / file.filename();
        if (!ec) std::filesystem::create_symlink(target, link, ec);
        if (ec) {
            // Windows makes symbolic links for the privileged only; a hard link may do.
            std::error_code hard;
            std::filesystem::create_hard_link(target, link, hard);
            if (hard) {
                std::filesystem::remove_all(folder, hard);
                return why = ec.message(), std::filesystem::path();
            }
            ec.clear();
        }
    }
    return folder;
}

} // namespace

int loadTablebases(const char* path, void (*say)(const char* text), void (*note)(const char* text)) {
    tablebasePieces = 0;
    rootWdlOnly.clear();
    if (note == nullptr) note = say;
    if (path == nullptr || path[0] == 0 || std::strcmp(path, "<empty>") == 0) {
        // The library lets its old tables go when it starts again; its own ending would make
        // a later start use freed memory. It reports unmapping on the standard streams.
        silenceStandardStreams();
        tb_init("");
        restoreStandardStreams();
        return 0;
    }

    std::string kept;  // the folders handed to the library
    // The tables in use by kind (win/draw/loss, distance): the first sound copy of each name.
    std::vector<std::string> names[2];
    std::vector<std::filesystem::path> files;
    bool leftOut = false;  // a file the library would read failed the check
    const std::string all = path;
    size_t start = 0;
    for (;;) {
        const size_t end = all.find(TABLEBASE_PATH_SEPARATOR, start);
        const std::string folder = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::error_code ec;
        const auto status = std::filesystem::status(folder, ec);
        const std::string fault = statusFault(status, ec);
        if (folder.empty()) {
            say("Syzygy path: an empty folder name, skipped");
        } else if (!fault.empty()) {
            sayf(say, "Syzygy path: %s", "'" + folder + "' cannot be read: " + fault);
        } else if (!std::filesystem::exists(status)) {
            sayf(note, "Syzygy path: no folder '%s'", folder);
        } else if (!std::filesystem::is_directory(status)) {
            sayf(say, "Syzygy path: '%s' is no folder", folder);
        } else {
            int here = 0;
            for (std::filesystem::directory_iterator it(folder, ec), stop; !ec && it != stop; it.increment(ec)) {
                const std::filesystem::path file = it->path();
                const std::string ext = file.extension().string(), stem = file.stem().string();
                const int kind = ext == ".rtbw" ? 0 : ext == ".rtbz" ? 1 : -1;
                if (ext == ".rtbm" && tableName(stem)) {
                    // Distance-to-mate tables are not used, but the library opens them when
                    // it starts: one that is not a regular file must not reach it either.
                    std::error_code fileEc;
                    if (!std::filesystem::is_regular_file(std::filesystem::status(file, fileEc))) {
                        leftOut = true;
                        sayf(say, "Syzygy path: %s", file.filename().string() + " in " + folder + " is not used: not a regular file");
                    }
                    continue;
                }
                if (kind < 0 || !tableName(stem)) continue;
                here++;
                // An earlier folder's sound copy is the one in use.
                if (std::find(names[kind].begin(), names[kind].end(), stem) != names[kind].end()) continue;
                const std::string fault = tableFileFault(file.string(), stem, kind == 0);
                if (fault.empty()) {
                    names[kind].push_back(stem);
                    files.push_back(file);
                } else {
                    leftOut = true;
                    sayf(say, "Syzygy path: %s", file.filename().string() + " in " + folder + " is not used: " + fault);
                }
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
    std::filesystem::path links;
    if (leftOut && !names[0].empty()) {
        std::string why;
        links = linkFolder(files, why);
        if (links.empty()) {
            sayf(say, "Syzygy path: no tables used: the sound ones cannot be set apart from the others (%s)", why);
            names[0].clear();
        }
        kept = links.string();
    }
    if (names[0].empty()) {
        silenceStandardStreams();
        tb_init("");
        restoreStandardStreams();
        return 0;
    }

    // The library reports on the standard streams in words of its own; none of them may
    // reach the interface, so they go nowhere while it reads the folders and maps the tables.
    silenceStandardStreams();
    tb_init(kept.c_str());
    int largest = 0;
    for (const std::string& name : names[0]) {
        const bool dtz = std::find(names[1].begin(), names[1].end(), name) != names[1].end();
        const bool mapped = mapTable(name, dtz);
        // The links go below: a distance table not mapped now could not be mapped later.
        if (!links.empty() && dtz && !mapped) rootWdlOnly.push_back(name);
        if (piecesOfName(name) > largest) largest = piecesOfName(name);
    }
    restoreStandardStreams();
    if (!links.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(links, ec);
    }
    tablebasePieces = int(TB_LARGEST) < largest ? int(TB_LARGEST) : largest;
    return int(names[0].size());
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

int loadTablebases(const char* path, void (*say)(const char* text), void (*)(const char* text)) {
    if (path != nullptr && path[0] != 0 && std::strcmp(path, "<empty>") != 0)
        say("this build has no tablebase support; no tables loaded");
    return 0;
}

int probeWdl(const Position&, int) { return -1; }

bool rankRootMoves(Position&, int, const MoveList&, MoveList&, int&, int&) { return false; }

#endif

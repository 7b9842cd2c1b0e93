#include "datagen/convert.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "datagen/records.h"
#include "game/movetext.h"
#include "movegen/attacks.h"
#include "position/fen.h"
#include "position/makemove.h"
#include "search/score.h"

namespace {

const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Longest texts kept; the rest is read and dropped, so that a file without line ends or
// delimiters costs no memory.
constexpr size_t MAX_WORD = 64, MAX_COMMENT = 256, MAX_TAG_VALUE = 256;

int resultCode(const std::string& s) {
    if (s == "1-0") return RESULT_WHITE_WINS;
    if (s == "0-1") return RESULT_BLACK_WINS;
    if (s == "1/2-1/2") return RESULT_DRAW;
    return -1;
}

bool isEndMarker(const std::string& s) { return s == "*" || resultCode(s) >= 0; }

// Whether a record of the position reads back: the setup takes some boards (a pawn on its
// last rank) that the records refuse, and moves cannot make one from a board they take.
bool recordable(const Position& p) {
    uint8_t b[RECORD_BYTES];
    packRecord(makeRecord(p, 0, false, 0), b);
    TrainingRecord r;
    return unpackRecord(b, r);
}

// Characters of the input with the line they are on, and a few characters of look-ahead.
struct Reader {
    std::FILE* in;
    int line = 1;
    bool lineStart = true;    // the next character starts a line
    bool firstInLine = false; // the character get() returned last started a line
    int readError = 0;        // errno of a failed read, which ends the input
    char back[16] = {};
    int backCount = 0;

    int raw() {
        if (backCount) return (unsigned char)back[--backCount];
        const int c = std::getc(in);
        if (c == EOF && std::ferror(in) && !readError) readError = errno ? errno : EIO;
        return c;
    }
    int get() {
        const int c = raw();
        firstInLine = lineStart;
        lineStart = c == '\n';
        if (c == '\n') line++;
        return c;
    }
    int peek() {
        const int c = raw();
        if (c != EOF) back[backCount++] = char(c);
        return c;
    }
    // Whether the input goes on with text (shorter than back); nothing is consumed.
    bool ahead(const char* text) {
        char got[sizeof back];
        int n = 0;
        bool same = true;
        while (same && text[n]) {
            const int c = raw();
            if (c == EOF) {
                same = false;
                break;
            }
            got[n] = char(c);
            same = got[n] == text[n];
            n++;
        }
        while (n > 0) back[backCount++] = got[--n];
        return same;
    }
    void skipLine() {
        int c;
        while ((c = get()) != EOF && c != '\n') {}
    }
};

struct Game {
    enum State { NONE, TAGS, MOVES, SKIP } state = NONE;
    uint64_t number = 0;
    int line = 0;
    int ply = 0; // the game's own count: the position's wraps within its stacks
    bool otherVariant = false;
    bool damaged = false;
    std::string fen, result, variant;
    Position pos;
    std::vector<TrainingRecord> records;
    uint64_t unscored = 0;
    bool awaitingScore = false; // the last move's first comment is still to come
    TrainingRecord pending;
};

class Converter {
  public:
    Converter(std::FILE* in, const char* inName, std::FILE* out, const char* outName, ConvertStats& stats)
        : r_{in}, inName_(inName), out_(out), outName_(outName), stats_(stats) {}

    bool run() {
        int c;
        while (!writeFailed_ && (c = r_.get()) != EOF) {
            if (c == '\n' || c == ' ' || c == '\t' || c == '\r') continue;
            const int line = r_.line;
            if (c == '%' && r_.firstInLine) {
                r_.skipLine();
            } else if (c == '[') {
                tag(line);
            } else if (c == '{') {
                std::string text;
                if (readComment(text)) comment(text);
                else if (reading()) damage(line, "a comment without its end");
            } else if (c == ';') {
                r_.skipLine();
            } else if (c == '(') {
                if (!variation() && reading()) damage(line, "a variation without its end");
            } else if (c == '$') {
                while (r_.peek() >= '0' && r_.peek() <= '9') r_.get();
            } else {
                std::string word(1, char(c));
                while ((c = r_.peek()) != EOF && !std::strchr(" \t\r\n{}()[];", c)) {
                    r_.get();
                    if (word.size() < MAX_WORD) word += char(c);
                }
                token(word, line);
            }
        }
        if (writeFailed_) return false;
        if (r_.readError) {
            std::fprintf(stderr, "convert: cannot read %s: %s\n", inName_, std::strerror(r_.readError));
            return false;
        }
        if (game_.state == Game::MOVES) damage(r_.line, "the game is cut off before its end");
        else if (game_.state == Game::TAGS) damage(r_.line, "the game is cut off after its tags");
        if (game_.state != Game::NONE) finish("");
        return !writeFailed_;
    }

  private:
    Reader r_;
    const char* inName_;
    std::FILE* out_;
    const char* outName_;
    ConvertStats& stats_;
    Game game_;
    uint64_t gamesMet_ = 0;
    bool writeFailed_ = false;
    std::vector<uint8_t> bytes_;

    // A game is being read: not yet ended, nor skipped.
    bool reading() const { return game_.state == Game::TAGS || game_.state == Game::MOVES; }

    void begin(int line) {
        game_.state = Game::TAGS;
        game_.number = ++gamesMet_;
        game_.line = line;
        game_.ply = 0;
        game_.otherVariant = false;
        game_.damaged = false;
        game_.fen.clear();
        game_.result.clear();
        game_.variant.clear();
        game_.records.clear();
        game_.unscored = 0;
        game_.awaitingScore = false;
    }

    void damage(int line, const char* what, const std::string& text = "") {
        game_.damaged = true;
        std::fprintf(stderr, "convert: %s: game %llu (from line %d), line %d: %s%s%s%s\n", inName_,
                     (unsigned long long)game_.number, game_.line, line, what, text.empty() ? "" : " \"",
                     text.c_str(), text.empty() ? "" : "\"");
        settleScore();
        game_.state = Game::SKIP;
    }

    // The text of a comment after its '{'; false when it has no end. A tag section at the
    // start of a line ends it unclosed, so that the games after it are still read.
    bool readComment(std::string& text) {
        int c;
        while ((c = r_.get()) != EOF && c != '}') {
            if (c == '\n' && r_.ahead("[Event ")) return false;
            if (text.size() < MAX_COMMENT) text += char(c);
        }
        return c == '}';
    }

    // The tag pair after '['; a tag after a game's moves starts the next game, the first
    // one cut off.
    void tag(int line) {
        if (game_.state == Game::MOVES) damage(line, "the game is cut off before its end");
        if (game_.state == Game::SKIP) finish("");
        if (game_.state == Game::NONE) begin(line);
        std::string name, value;
        int c;
        while ((c = r_.peek()) != EOF && c != '"' && c != ']' && c != '\n') {
            r_.get();
            if (name.size() < MAX_WORD) name += char(c);
        }
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (r_.peek() == '"') {
            r_.get();
            while ((c = r_.get()) != EOF && c != '"' && c != '\n') {
                if (c == '\\' && (r_.peek() == '"' || r_.peek() == '\\')) c = r_.get();
                if (value.size() < MAX_TAG_VALUE) value += char(c);
            }
        }
        while ((c = r_.peek()) != EOF && c != '\n' && c != ']') r_.get();
        if (r_.peek() == ']') r_.get();
        if (name == "FEN") game_.fen = value;
        else if (name == "Result") game_.result = value;
        else if (name == "Variant") game_.variant = value;
    }

    // The first movetext: the game's start position.
    void startMoves(int line) {
        if (game_.state == Game::NONE) begin(line);
        game_.state = Game::MOVES;
        const std::string& v = game_.variant;
        if (!v.empty() && v != "Standard" && v != "standard" && v != "From Position" && v != "fromposition") {
            game_.otherVariant = true;
            game_.state = Game::SKIP;
            return;
        }
        if (!setupPosition(game_.pos, game_.fen.empty() ? START_FEN : game_.fen.c_str()) || !recordable(game_.pos))
            damage(line, "unusable FEN tag", game_.fen);
        else
            game_.ply = gamePly(game_.pos);
    }

    void token(std::string word, int line) {
        if (isEndMarker(word)) {
            if (game_.state == Game::NONE) return;
            finish(word);
            return;
        }
        if (game_.state == Game::NONE || game_.state == Game::TAGS) startMoves(line);
        if (game_.state != Game::MOVES) return;
        // A move number ("12.", "12...", or stuck to its move as in "12.e4").
        size_t p = 0;
        while (p < word.size() && word[p] >= '0' && word[p] <= '9') p++;
        if (p > 0 && p < word.size() && word[p] == '.') {
            while (p < word.size() && word[p] == '.') p++;
            word.erase(0, p);
            if (word.empty()) return;
        }
        while (!word.empty() && (word.back() == '!' || word.back() == '?')) word.pop_back();
        char text[16];
        if (word.empty() || word.size() >= sizeof text) {
            damage(line, "unreadable move", word);
            return;
        }
        std::memcpy(text, word.c_str(), word.size() + 1);
        Position& pos = game_.pos;
        const int side = pos.sideToMove;
        const Move m = parseMove(pos, text, side, 0);
        if (m <= 0) {
            damage(line, m == 0 ? "illegal move" : "unreadable move", word);
            return;
        }
        settleScore();
        const bool inCheck = attackersOf(pos, pos.kingSquare[side], side) != 0;
        game_.pending = makeRecord(pos, 0, inCheck, m);
        game_.pending.ply = uint16_t(game_.ply < 65535 ? game_.ply : 65535);
        game_.awaitingScore = true;
        game_.ply++;
        makeMove(pos, m, side);
        pos.sideToMove ^= 1;
        pos.keyHistory[gamePly(pos)] = fullKey(pos, pos.sideToMove);
    }

    // A move's first comment scores it; later comments add nothing.
    void comment(const std::string& text) {
        if (game_.state != Game::MOVES || !game_.awaitingScore) return;
        game_.awaitingScore = false;
        int score;
        if (!commentScore(text.c_str(), score)) {
            game_.unscored++;
            return;
        }
        game_.pending.score = int16_t(score);
        game_.records.push_back(game_.pending);
    }

    // The last move had no comment: it gives no record.
    void settleScore() {
        if (game_.awaitingScore) game_.unscored++;
        game_.awaitingScore = false;
    }

    // Skips a variation, nested ones and comments included; false when it has no end. A
    // '[' cannot be in one outside a comment: it ends the variation unclosed, so that an
    // open '(' does not swallow the games after it.
    bool variation() {
        int depth = 1, c;
        std::string ignored;
        while ((c = r_.peek()) != EOF && c != '[') {
            r_.get();
            if (c == '(') {
                depth++;
            } else if (c == ')') {
                if (--depth == 0) return true;
            } else if (c == '{') {
                ignored.clear();
                if (!readComment(ignored)) return false;
            } else if (c == ';') {
                r_.skipLine();
            }
        }
        return false;
    }

    // Ends the game with its end marker ("" when it was cut off), writes its records and
    // counts it.
    void finish(const std::string& marker) {
        settleScore();
        int result = resultCode(game_.result);
        if (result < 0 && game_.result.empty()) result = resultCode(marker);
        const bool written = !game_.otherVariant && result >= 0;
        if (written && !game_.records.empty() && !write(result)) return;
        stats_.games++;
        if (game_.otherVariant) stats_.variants++;
        else if (game_.damaged) stats_.damaged++;
        else if (result < 0) stats_.unfinished++;
        else if (game_.records.empty()) stats_.unscored++;
        else stats_.converted++;
        if (written) {
            stats_.records += game_.records.size();
            stats_.movesWithoutScore += game_.unscored;
        }
        game_.records.clear();
        game_.state = Game::NONE;
    }

    // The game's records in one write.
    bool write(int result) {
        bytes_.resize(game_.records.size() * RECORD_BYTES);
        uint8_t* b = bytes_.data();
        for (TrainingRecord& rec : game_.records) {
            rec.result = uint8_t(result);
            packRecord(rec, b);
            b += RECORD_BYTES;
        }
        errno = 0;
        if (std::fwrite(bytes_.data(), 1, bytes_.size(), out_) == bytes_.size() && std::fflush(out_) == 0)
            return true;
        std::fprintf(stderr, "convert: %s: game %llu (from line %d): cannot write %s: %s\n", inName_,
                     (unsigned long long)game_.number, game_.line, outName_,
                     errno ? std::strerror(errno) : "write error");
        writeFailed_ = true;
        game_.state = Game::NONE;
        return false;
    }
};

} // namespace

bool commentScore(const char* c, int& score) {
    while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') c++;
    const bool negative = *c == '-';
    if (*c == '+' || *c == '-') c++;
    const bool mate = *c == 'M';
    if (mate) c++;
    if (*c < '0' || *c > '9') return false;
    long long whole = 0;
    for (; *c >= '0' && *c <= '9'; c++)
        if (whole < 1000000) whole = whole * 10 + (*c - '0');
    int hundredths = 0;
    if (!mate && *c == '.') {
        c++;
        if (*c < '0' || *c > '9') return false;
        for (int scale = 10; *c >= '0' && *c <= '9'; c++, scale /= 10) hundredths += (*c - '0') * scale;
    }
    // Without the depth it is a time ("0.11s") or a number in a remark.
    if (*c != '/' || c[1] < '0' || c[1] > '9') return false;
    if (mate) {
        // Mate in n moves: the mover mates at ply 2n - 1 or is mated at ply 2n, as the
        // search scores them.
        const long long most = MATE_PLY_RANGE / 2;
        const int n = int(whole > most ? most : whole);
        score = negative ? -(MATE - 2 * n) : MATE - (n > 0 ? 2 * n - 1 : 1);
        return true;
    }
    // Past the mate band no ordinary score may reach.
    long long cp = whole * 100 + hundredths;
    if (cp > MATE_SHOWN_BOUND - 1) cp = MATE_SHOWN_BOUND - 1;
    score = int(negative ? -cp : cp);
    return true;
}

bool convertPgn(std::FILE* in, const char* inName, std::FILE* out, const char* outName, ConvertStats& stats) {
    // The converter holds a game's Position: off the stack.
    std::unique_ptr<Converter> c(new Converter(in, inName, out, outName, stats));
    return c->run();
}

std::string convertSummary(const char* inName, const ConvertStats& s) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "convert: %s: %llu games read: %llu converted, %llu unscored, %llu damaged, %llu without a result, "
                  "%llu of other variants; %llu records written, %llu moves without a score",
                  inName, (unsigned long long)s.games, (unsigned long long)s.converted,
                  (unsigned long long)s.unscored, (unsigned long long)s.damaged, (unsigned long long)s.unfinished,
                  (unsigned long long)s.variants, (unsigned long long)s.records,
                  (unsigned long long)s.movesWithoutScore);
    return line;
}

int runConvert(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: zandorth convert IN.pgn OUT\n"
                   "  Appends a training record to OUT for every move of IN whose comment holds a score\n"
                   "  (as in {+0.35/12 0.21s} or {-M5/20 0.10s}).\n",
                   stderr);
        return 2;
    }
    const char* inName = argv[0];
    const char* outName = argv[1];
    std::FILE* in = std::fopen(inName, "rb");
    // A folder opens on some systems and fails at the first read.
    const int first = in ? std::getc(in) : EOF;
    if (!in || (first == EOF && std::ferror(in))) {
        std::fprintf(stderr, "convert: cannot read %s: %s\n", inName, std::strerror(errno));
        if (in) std::fclose(in);
        return 1;
    }
    std::ungetc(first, in);
    std::error_code error;
    if (std::filesystem::equivalent(inName, outName, error)) {
        std::fclose(in);
        std::fprintf(stderr, "convert: %s and %s are the same file\n", inName, outName);
        return 1;
    }
    std::FILE* out = std::fopen(outName, "ab");
    if (!out) {
        std::fclose(in);
        std::fprintf(stderr, "convert: cannot open %s: %s\n", outName, std::strerror(errno));
        return 1;
    }
    // Records after a part of one would all be misread: such a file is not appended to.
    // The size is known for a regular file only (not for a pipe or a device).
    const uintmax_t size = std::filesystem::is_regular_file(outName, error) ? std::filesystem::file_size(outName, error)
                                                                             : uintmax_t(-1);
    const bool sized = !error && size != uintmax_t(-1);
    if (sized && size % RECORD_BYTES != 0) {
        std::fclose(in);
        std::fclose(out);
        std::fprintf(stderr, "convert: %s ends in a part of a record (%llu bytes over): not appended to\n",
                     outName, (unsigned long long)(size % RECORD_BYTES));
        return 1;
    }
    // Unbuffered, so that the records counted are the ones written when a write fails.
    std::setvbuf(out, nullptr, _IONBF, 0);
    ConvertStats stats;
    bool ok = convertPgn(in, inName, out, outName, stats);
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    if (!ok && sized) {
        // A game written in part is cut off, back to the last whole one.
        const uintmax_t kept = size + stats.records * RECORD_BYTES;
        if (std::filesystem::file_size(outName, error) != kept && !error) {
            std::filesystem::resize_file(outName, kept, error);
            if (error)
                std::fprintf(stderr, "convert: cannot cut %s back to its last whole game: %s\n", outName,
                             error.message().c_str());
        }
    }
    std::fprintf(stderr, "%s\n", convertSummary(inName, stats).c_str());
    return ok ? 0 : 1;
}

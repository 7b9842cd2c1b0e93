#include "datagen/convert.h"

#include <cstring>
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

int resultCode(const std::string& s) {
    if (s == "1-0") return RESULT_WHITE_WINS;
    if (s == "0-1") return RESULT_BLACK_WINS;
    if (s == "1/2-1/2") return RESULT_DRAW;
    return -1;
}

bool isEndMarker(const std::string& s) { return s == "*" || resultCode(s) >= 0; }

// Characters of the input with the line they are on.
struct Reader {
    std::FILE* in;
    int line = 1;
    bool atLineStart = true;
    int get() {
        const int c = std::getc(in);
        atLineStart = c == '\n';
        if (c == '\n') line++;
        return c;
    }
    int peek() {
        const int c = std::getc(in);
        if (c != EOF) std::ungetc(c, in);
        return c;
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
    std::string fen, result, variant;
    Position pos;
    std::vector<TrainingRecord> records;
    bool awaitingScore = false; // the last move's comment may score records.back()-to-be
    TrainingRecord pending;
};

class Converter {
  public:
    Converter(std::FILE* in, const char* name, std::FILE* out, ConvertStats& stats)
        : r_{in}, name_(name), out_(out), stats_(stats) {}

    bool run() {
        for (;;) {
            int c = r_.get();
            if (c == EOF) break;
            if (c == '\n' || c == ' ' || c == '\t' || c == '\r') continue;
            const int line = r_.line;
            if (c == '%' && startOfLine_) {
                r_.skipLine();
                continue;
            }
            startOfLine_ = false;
            if (c == '[') {
                tag(line);
            } else if (c == '{') {
                std::string text;
                while ((c = r_.get()) != EOF && c != '}') text += char(c);
                if (c == EOF) {
                    damage(line, "a comment without its end");
                    break;
                }
                comment(text, line);
            } else if (c == ';') {
                r_.skipLine();
            } else if (c == '(') {
                variation();
            } else if (c == '$') {
                while (r_.peek() >= '0' && r_.peek() <= '9') r_.get();
            } else {
                std::string word(1, char(c));
                while ((c = r_.peek()) != EOF && !std::strchr(" \t\r\n{}()[];", c)) word += char(r_.get());
                token(word, line);
            }
            startOfLine_ = r_.atLineStart;
        }
        if (game_.state == Game::MOVES || game_.state == Game::SKIP) {
            if (game_.state == Game::MOVES) damage(r_.line, "the game is cut off before its end");
            finish("");
        } else if (game_.state == Game::TAGS) {
            damage(r_.line, "the game is cut off after its tags");
            finish("");
        }
        std::fprintf(stderr,
                     "convert: %s: %llu games, %llu converted, %llu damaged, %llu without a result, %llu of other "
                     "variants; %llu records written\n",
                     name_, (unsigned long long)stats_.games, (unsigned long long)stats_.converted,
                     (unsigned long long)stats_.damaged, (unsigned long long)stats_.unfinished,
                     (unsigned long long)stats_.variants, (unsigned long long)stats_.records);
        return writeOk_;
    }

  private:
    Reader r_;
    const char* name_;
    std::FILE* out_;
    ConvertStats& stats_;
    Game game_;
    bool startOfLine_ = true;
    bool damaged_ = false;
    bool writeOk_ = true;

    void begin(int line) {
        game_.state = Game::TAGS;
        game_.number = ++stats_.games;
        game_.line = line;
        game_.fen.clear();
        game_.result.clear();
        game_.variant.clear();
        game_.records.clear();
        game_.awaitingScore = false;
        damaged_ = false;
    }

    void damage(int line, const char* what, const std::string& text = "") {
        if (!damaged_) stats_.damaged++;
        damaged_ = true;
        std::fprintf(stderr, "convert: %s: game %llu (from line %d), line %d: %s%s%s%s\n", name_,
                     (unsigned long long)game_.number, game_.line, line, what, text.empty() ? "" : " \"",
                     text.c_str(), text.empty() ? "" : "\"");
        flushPending();
        game_.state = Game::SKIP;
    }

    // The tag pair after '['; a tag after a game's moves starts the next game, the first
    // one cut off.
    void tag(int line) {
        if (game_.state == Game::MOVES) {
            damage(line, "the game is cut off before its end");
            finish("");
        } else if (game_.state == Game::SKIP) {
            finish("");
        }
        if (game_.state == Game::NONE) begin(line);
        std::string name, value;
        int c;
        while ((c = r_.peek()) != EOF && c != '"' && c != ']' && c != '\n') name += char(r_.get());
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (r_.peek() == '"') {
            r_.get();
            while ((c = r_.get()) != EOF && c != '"' && c != '\n') {
                if (c == '\\' && (r_.peek() == '"' || r_.peek() == '\\')) c = r_.get();
                value += char(c);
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
            stats_.variants++;
            game_.state = Game::SKIP;
            return;
        }
        if (!setupPosition(game_.pos, game_.fen.empty() ? START_FEN : game_.fen.c_str()))
            damage(line, "unusable FEN tag", game_.fen);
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
        flushPending();
        const bool inCheck = attackersOf(pos, pos.kingSquare[side], side) != 0;
        game_.pending = makeRecord(pos, 0, inCheck, m);
        game_.awaitingScore = true;
        makeMove(pos, m, side);
        pos.sideToMove ^= 1;
        pos.keyHistory[gamePly(pos)] = fullKey(pos, pos.sideToMove);
    }

    // A move's first comment scores it; later comments and unscored ones add nothing.
    void comment(const std::string& text, int line) {
        if (game_.state != Game::MOVES || !game_.awaitingScore) return;
        int score;
        const int kind = commentScore(text.c_str(), score);
        if (kind < 0) {
            game_.awaitingScore = false;
            damage(line, "unreadable comment", text);
            return;
        }
        if (kind > 0) {
            game_.pending.score = int16_t(score);
            game_.records.push_back(game_.pending);
        }
        game_.awaitingScore = false;
    }

    void flushPending() { game_.awaitingScore = false; }

    // Skips a variation, nested ones and comments included.
    void variation() {
        int depth = 1, c;
        while (depth > 0 && (c = r_.get()) != EOF) {
            if (c == '(') depth++;
            else if (c == ')') depth--;
            else if (c == '{')
                while ((c = r_.get()) != EOF && c != '}') {}
        }
    }

    // Ends the game with its end marker ("" when it was cut off) and writes its records.
    void finish(const std::string& marker) {
        flushPending();
        int result = resultCode(game_.result);
        if (result < 0 && game_.result.empty()) result = resultCode(marker);
        const bool otherVariant = game_.state == Game::SKIP && !damaged_;
        if (result < 0 && !otherVariant) stats_.unfinished++;
        if (result >= 0 && !game_.records.empty()) {
            uint8_t b[RECORD_BYTES];
            for (TrainingRecord& rec : game_.records) {
                rec.result = uint8_t(result);
                packRecord(rec, b);
                if (std::fwrite(b, 1, RECORD_BYTES, out_) != size_t(RECORD_BYTES)) writeOk_ = false;
            }
            stats_.records += game_.records.size();
            stats_.converted++;
        }
        game_.records.clear();
        game_.state = Game::NONE;
    }
};

} // namespace

int commentScore(const char* c, int& score) {
    while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') c++;
    const char* start = c;
    if (!(*c == '+' || *c == '-' || *c == 'M' || (*c >= '0' && *c <= '9'))) return 0;
    // "M" alone starts a word as well as a mate: a score needs the digits and the depth.
    const bool negative = *c == '-';
    if (*c == '+' || *c == '-') c++;
    bool mate = false;
    if (*c == 'M') {
        mate = true;
        c++;
    }
    if (*c < '0' || *c > '9') return start[0] == 'M' ? 0 : -1;
    long long whole = 0;
    for (; *c >= '0' && *c <= '9'; c++)
        if (whole < 1000000) whole = whole * 10 + (*c - '0');
    int hundredths = 0;
    if (!mate && *c == '.') {
        c++;
        if (*c < '0' || *c > '9') return -1;
        for (int scale = 10; *c >= '0' && *c <= '9'; c++, scale /= 10) hundredths += (*c - '0') * scale;
    }
    if (*c != '/' || c[1] < '0' || c[1] > '9') return start[0] == 'M' ? 0 : -1;
    if (mate) {
        // Mate in n moves: the mover mates at ply 2n - 1 or is mated at ply 2n, as the
        // search scores them.
        const long long most = MATE_PLY_RANGE / 2;
        const int n = int(whole > most ? most : whole);
        score = negative ? -(MATE - 2 * n) : MATE - (n > 0 ? 2 * n - 1 : 1);
        return 1;
    }
    // Past the mate band no ordinary score may reach.
    long long cp = whole * 100 + hundredths;
    if (cp > MATE_SHOWN_BOUND - 1) cp = MATE_SHOWN_BOUND - 1;
    score = int(negative ? -cp : cp);
    return 1;
}

bool convertPgn(std::FILE* in, const char* name, std::FILE* out, ConvertStats& stats) {
    // The converter holds a game's Position: off the stack.
    std::unique_ptr<Converter> c(new Converter(in, name, out, stats));
    const bool ok = c->run();
    return std::fflush(out) == 0 && ok;
}

int runConvert(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: zandorth convert IN.pgn OUT\n"
                   "  Appends a training record to OUT for every move of IN whose comment holds a score\n"
                   "  (as in {+0.35/12 0.21s} or {-M5/20 0.10s}).\n",
                   stderr);
        return 2;
    }
    std::FILE* in = std::fopen(argv[0], "rb");
    if (!in) {
        std::fprintf(stderr, "convert: cannot read %s\n", argv[0]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "ab");
    if (!out) {
        std::fclose(in);
        std::fprintf(stderr, "convert: cannot open %s\n", argv[1]);
        return 1;
    }
    ConvertStats stats;
    bool ok = convertPgn(in, argv[0], out, stats);
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "convert: cannot write %s\n", argv[1]);
    return ok ? 0 : 1;
}

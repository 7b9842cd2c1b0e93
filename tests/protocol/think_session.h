#pragma once
// Helpers for whole-program sessions that watch the engine think: a scratch working
// directory, the thinking-line format, and reading up to the engine's move.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/game.h"
#include "protocol/engine_process.h"
#include "support/scratch_dir.h"

// One thinking line: "%2d %5d %6lu %9llu  " and then the moves, each followed by a blank,
// the predicted move in parentheses first while pondering.
struct ThinkingLine {
    int depth = 0;
    int score = 0;
    unsigned long centiseconds = 0;
    unsigned long long nodes = 0;
    std::string predicted;
    std::vector<std::string> moves;
};

inline bool isMoveText(const std::string& m) {
    if (m.size() != 4 && m.size() != 5) return false;
    for (int i = 0; i < 4; i++) {
        char lo = i % 2 ? '1' : 'a', hi = i % 2 ? '8' : 'h';
        if (m[i] < lo || m[i] > hi) return false;
    }
    return m.size() == 4 || std::strchr("nbrq", m[4]) != nullptr;
}

// True when line is a thinking line in exactly the engine's format.
inline bool parseThinkingLine(const std::string& line, ThinkingLine& t) {
    t = ThinkingLine{};
    if (std::sscanf(line.c_str(), "%d %d %lu %llu", &t.depth, &t.score, &t.centiseconds, &t.nodes) != 4) return false;
    char head[96];
    int n = std::snprintf(head, sizeof head, "%2d %5d %6lu %9llu  ", t.depth, t.score, t.centiseconds, t.nodes);
    if (line.compare(0, size_t(n), head) != 0) return false;
    std::string rest = line.substr(size_t(n));
    if (rest.empty() || rest.back() != ' ') return false;
    size_t p = 0;
    if (rest[0] == '(') {
        size_t close = rest.find(") ");
        if (close == std::string::npos) return false;
        t.predicted = rest.substr(1, close - 1);
        if (!isMoveText(t.predicted)) return false;
        p = close + 2;
    }
    while (p < rest.size()) {
        size_t blank = rest.find(' ', p);
        std::string m = rest.substr(p, blank - p);
        if (!isMoveText(m)) return false;
        t.moves.push_back(m);
        p = blank + 1;
    }
    return !t.moves.empty();
}

// Reads lines until "move X"; returns X ("" on time-out). Thinking lines go to thinking,
// any other line to others.
inline std::string readMove(EngineProcess& e, int timeoutMs, std::vector<ThinkingLine>* thinking = nullptr,
                            std::vector<std::string>* others = nullptr) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    for (;;) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0 || !e.readLine(line, left)) return "";
        if (line.rfind("move ", 0) == 0) return line.substr(5);
        ThinkingLine t;
        if (parseThinkingLine(line, t)) {
            if (thinking) thinking->push_back(t);
        } else if (others) {
            others->push_back(line);
        }
    }
}

// Reads lines until a thinking line arrives; false on time-out.
inline bool readThinking(EngineProcess& e, int timeoutMs, ThinkingLine& t, std::vector<std::string>* others = nullptr) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    for (;;) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0 || !e.readLine(line, left)) return false;
        if (parseThinkingLine(line, t)) return true;
        if (others) others->push_back(line);
    }
}

// After "move X" with pondering on: the predicted reply P from the first ponder line.
struct PonderStart {
    std::string engineMove;
    std::string predicted;
};

// Plays White from the start position with "st seconds" and "hard" (with moveNow, "?"
// cuts the engine's first search short), and waits for the ponder search to show its
// predicted move. A search that the clock stops in the middle of an iteration may keep
// nothing but its root move (after a root fail-high, say): then there is no reply to
// ponder on, which a loaded machine makes common, so the game starts again a few times,
// each time with a little more time (the search from a cleared table repeats exactly, so
// on an idle machine the same time would stop it at the same point).
inline PonderStart startPondering(EngineProcess& e, int seconds, bool moveNow = false) {
    PonderStart p;
    for (int attempt = 0; attempt < 5 && p.predicted.empty(); attempt++) {
        p = PonderStart{};
        if (attempt > 0) e.send("new");
        e.send("hard");
        e.send("st " + std::to_string(seconds) + (attempt ? "." + std::to_string(attempt * 15) : ""));
        e.send("go");
        if (moveNow) {
            ThinkingLine first;
            if (!readThinking(e, 5000, first)) return p;
            e.send("?");
        }
        p.engineMove = readMove(e, moveNow ? 5000 : seconds * 1000 + 10000);
        if (p.engineMove.empty()) return p;
        ThinkingLine t;
        while (readThinking(e, 5000, t))
            if (!t.predicted.empty()) {
                p.predicted = t.predicted;
                break;
            }
    }
    return p;
}

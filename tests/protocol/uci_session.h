#pragma once
// Whole-program UCI sessions: the handshake, the "info" line format, reading to "bestmove".
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "game/game.h"
#include "protocol/engine_process.h"
#include "support/scratch_dir.h"

// One search "info" line, in exactly the engine's format.
struct UciInfo {
    int depth = 0, selDepth = 0;
    int multiPv = 0;    // 0: the line names none
    std::string score;  // "cp 12", "mate -3"
    std::string bound;  // "", "lowerbound"
    unsigned long long nodes = 0, ms = 0;
    int hashFull = 0;
    std::vector<std::string> pv;
};

inline bool parseUciInfo(const std::string& line, UciInfo& info) {
    static const std::regex format(
        "info depth (\\d+) seldepth (\\d+)(?: multipv (\\d+))? score ((?:cp|mate) -?\\d+)( lowerbound| upperbound)? nodes (\\d+) "
        "nps (\\d+) time (\\d+) hashfull (\\d+)(?: tbhits \\d+)? pv((?: [a-h][1-8][a-h][1-8][nbrq]?)+)");
    std::smatch m;
    if (!std::regex_match(line, m, format)) return false;
    info = UciInfo{};
    info.depth = std::stoi(m[1]);
    info.selDepth = std::stoi(m[2]);
    info.multiPv = m[3].matched ? std::stoi(m[3]) : 0;
    info.score = m[4];
    info.bound = m[5].matched ? std::string(m[5]).substr(1) : "";
    info.nodes = std::stoull(m[6]);
    info.ms = std::stoull(m[8]);
    info.hashFull = std::stoi(m[9]);
    const std::string moves = m[10];
    if (moves.empty()) return false; // a search line always has its line
    for (size_t p = 1; p < moves.size();) {
        size_t blank = moves.find(' ', p);
        if (blank == std::string::npos) blank = moves.size();
        info.pv.push_back(moves.substr(p, blank - p));
        p = blank + 1;
    }
    return info.selDepth >= info.depth && info.hashFull >= 0 && info.hashFull <= 1000;
}

// What a transcript shows of an info line: its depth, score and line; timings and counts vary.
inline std::string shortInfo(const UciInfo& i) {
    std::string s = "info depth " + std::to_string(i.depth);
    if (i.multiPv) s += " multipv " + std::to_string(i.multiPv);
    s += " score " + i.score;
    if (!i.bound.empty()) s += " " + i.bound;
    s += " pv";
    for (const std::string& m : i.pv) s += " " + m;
    return s;
}

// The engine in a fresh folder, past its answer to "uci".
class UciEngine {
public:
    explicit UciEngine(const std::string& workdir = "") : engine_({}, workdir.empty() ? dir_.path() : workdir) {
        engine_.send("uci");
        ready_ = engine_.readUntil("uciok", 5000, &handshake_);
    }
    bool ready() const { return ready_ && engine_.started(); }
    EngineProcess& process() { return engine_; }
    const std::vector<std::string>& handshake() const { return handshake_; }
    const ScratchDir& dir() const { return dir_; }

    void send(const std::string& line) { engine_.send(line); }

    // Lines up to (and with) the first that starts with prefix; "<timed out>" last when none came.
    std::vector<std::string> readTo(const std::string& prefix, int timeoutMs = 10000) {
        std::vector<std::string> seen;
        if (!engine_.readUntil(prefix, timeoutMs, &seen, true)) seen.push_back("<timed out>");
        return seen;
    }

    // Reads to "bestmove": the info lines in infos, the move (and the ponder move) returned.
    std::string readBestMove(std::vector<UciInfo>* infos = nullptr, std::string* ponder = nullptr,
                             int timeoutMs = 20000, std::vector<std::string>* others = nullptr) {
        for (const std::string& line : readTo("bestmove", timeoutMs)) {
            UciInfo info;
            if (line.rfind("bestmove ", 0) == 0) {
                const size_t p = line.find(" ponder ");
                if (ponder) *ponder = p == std::string::npos ? "" : line.substr(p + 8);
                return line.substr(9, p == std::string::npos ? std::string::npos : p - 9);
            }
            if (parseUciInfo(line, info)) {
                if (infos) infos->push_back(info);
            } else if (others) {
                others->push_back(line);
            }
        }
        return "";
    }

    // "quit", and the exit status (-1 when it did not end).
    int quit() {
        engine_.send("quit");
        int status = -1;
        return engine_.waitExit(status, 5000) ? status : -1;
    }

private:
    ScratchDir dir_;
    EngineProcess engine_;
    std::vector<std::string> handshake_;
    bool ready_ = false;
};

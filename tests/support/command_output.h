#pragma once
// Whole-program tests: what a shell command prints, and what a file holds.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// Standard output of a shell command, and its exit status (-1 when it did not exit normally
// or could not be started).
inline std::string commandOutput(const std::string& command, int& status) {
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int s = p ? pclose(p) : -1;
    status = s != -1 && WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

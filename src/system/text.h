#pragma once
// Reading words and numbers from protocol lines, FEN text, book lines and arguments.
// Unlike sscanf's %d the number readers never overflow: digits beyond the range saturate.
#include <climits>
#include <cstddef>
#include <cstdint>

inline bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline const char* skipBlanks(const char* p) {
    while (isBlank(*p)) ++p;
    return p;
}

// Copies the next blank-separated word into out, cut to size - 1 characters (the rest of
// an over-long word is passed over), and returns the text right after the word.
inline const char* copyWord(const char* p, char* out, size_t size) {
    p = skipBlanks(p);
    size_t n = 0;
    for (; *p && !isBlank(*p); ++p)
        if (n + 1 < size) out[n++] = *p;
    out[n] = 0;
    return p;
}

// Leading whitespace, an optional sign, then digits, as "%d" reads them.
// False (value untouched) when no digit follows.
inline bool parseInt(const char* s, int& value) {
    s = skipBlanks(s);
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    if (*s < '0' || *s > '9') return false;
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v <= INT_MAX) v = v * 10 + (*s - '0');
    if (v > INT_MAX) v = negative ? -(long long)INT_MIN : INT_MAX;
    value = int(negative ? -v : v);
    return true;
}

// A whole word of decimal digits that fits 64 bits; false for anything else.
inline bool parseUnsigned(const char* s, uint64_t& value) {
    if (*s < '0' || *s > '9') return false;
    uint64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        if (v > (~uint64_t(0) - uint64_t(*s - '0')) / 10) return false;
        v = v * 10 + uint64_t(*s - '0');
    }
    if (*s != 0) return false;
    value = v;
    return true;
}

// Seconds, whole or decimal ("5", "0.5", ".25"), as milliseconds; digits past the third
// decimal are dropped. False (value untouched) when there is no digit.
inline bool parseMillis(const char* s, int& value) {
    s = skipBlanks(s);
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    const long long cap = INT_MAX / 1000;
    long long whole = 0, frac = 0;
    bool digits = false;
    for (; *s >= '0' && *s <= '9'; ++s, digits = true)
        if (whole <= cap) whole = whole * 10 + (*s - '0');
    if (*s == '.') {
        ++s;
        for (int scale = 100; *s >= '0' && *s <= '9'; ++s, scale /= 10, digits = true)
            frac += (*s - '0') * scale;
    }
    if (!digits) return false;
    long long ms = whole > cap ? (long long)INT_MAX : whole * 1000 + frac;
    if (ms > INT_MAX) ms = INT_MAX;
    value = int(negative ? -ms : ms);
    return true;
}

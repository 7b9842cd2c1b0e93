#pragma once
// Reading numbers from protocol lines and arguments. Unlike sscanf's %d these never
// overflow: digits beyond the range saturate.
#include <climits>

// Leading whitespace, an optional sign, then digits, as "%d" reads them.
// False (value untouched) when no digit follows.
inline bool parseInt(const char* s, int& value) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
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

// Seconds, whole or decimal ("5", "0.5", ".25"), as milliseconds; digits past the third
// decimal are dropped. False (value untouched) when there is no digit.
inline bool parseMillis(const char* s, int& value) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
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

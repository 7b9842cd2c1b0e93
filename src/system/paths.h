#pragma once
// The status of a path as the settings and files report it.
#include <filesystem>
#include <string>
#include <system_error>

// Why the status of a path could not be read at all (a loop of symbolic links, a name too
// long, a folder on the way that may not be searched), "" when it was read: a missing path
// reads as missing, the others would read as missing too and be reported as such.
inline std::string statusFault(const std::filesystem::file_status& status, const std::error_code& ec) {
    if (!ec || std::filesystem::status_known(status)) return "";
    std::string text = ec.message();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
    return text;
}

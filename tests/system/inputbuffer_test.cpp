// Cutting lines out of the input as the reads deliver it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "system/inputbuffer.h"

namespace {

using Lines = std::vector<std::string>;

// Each read appends its bytes and the lines it completes are taken; then the input ends
// and the rest is taken.
Lines linesOf(const Lines& reads, int limit) {
    InputBuffer in{};
    Lines lines;
    char buf[64];
    for (const std::string& r : reads) {
        std::memcpy(in.bytes + in.end, r.data(), r.size());
        in.end += int(r.size());
        while (takeLine(in, buf, limit)) lines.push_back(buf);
    }
    in.ended = true;
    while (takeLine(in, buf, limit)) lines.push_back(buf);
    EXPECT_EQ(in.buffered(), 0);
    return lines;
}

} // namespace

TEST(InputBuffer, EveryLineEndIsOneLf) {
    struct Case { const char* name; Lines reads; int limit; Lines lines; };
    const Case cases[] = {
        {"LF", {"uci\nisready\n"}, 20, {"uci\n", "isready\n"}},
        {"CR", {"uci\risready\r"}, 20, {"uci\n", "isready\n"}},
        {"CR LF is one line end", {"uci\r\nisready\r\n"}, 20, {"uci\n", "isready\n"}},
        {"mixed", {"a\r\n\nb\r\rc\n\rd\r\n"}, 20, {"a\n", "\n", "b\n", "\n", "c\n", "\n", "d\n"}},
        {"LF CR is two", {"a\n\rb\n"}, 20, {"a\n", "\n", "b\n"}},
        // The line is out at its CR; the LF of the next read still belongs to that line end.
        {"a CR at the end of a read", {"ping 7\r", "\nping 8\r", "\n"}, 20, {"ping 7\n", "ping 8\n"}},
        {"a CR at the end of a read, a line after it", {"ping 7\r", "ping 8\n"}, 20, {"ping 7\n", "ping 8\n"}},
        {"a line over several reads", {"is", "rea", "dy\r", "\n"}, 20, {"isready\n"}},
        {"an unterminated last line", {"uci\ngo infinite"}, 20, {"uci\n", "go infinite\n"}},
        {"a CR as the last byte", {"go\r"}, 20, {"go\n"}},
        {"nothing after the LF of a CR LF", {"go\r\n"}, 20, {"go\n"}},
        // A longer line comes in pieces of the limit, the line end with the piece it fits in.
        {"over-long", {"abcdefgh\r\n"}, 4, {"abcd", "efgh", "\n"}},
        {"over-long, its line end in the last piece", {"abcdef\r\nxy\r"}, 4, {"abcd", "ef\n", "xy\n"}},
        {"over-long and unterminated", {"abcdefgh"}, 4, {"abcd", "efgh"}},
        {"a CR as the limit's last character", {"abc\r\nd\n"}, 4, {"abc\n", "d\n"}},
        {"no input", {}, 20, {}},
        {"a lone LF after a CR LF", {"a\r\n\n"}, 20, {"a\n", "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(c.reads, c.limit), c.lines);
    }
}

TEST(InputBuffer, NoLineUntilItsEndArrives) {
    InputBuffer in{};
    char buf[64];
    std::memcpy(in.bytes, "isrea", 5);
    in.end = 5;
    EXPECT_FALSE(takeLine(in, buf, 20));
    EXPECT_EQ(in.buffered(), 5);
    // The LF of a CR LF alone is no line, and it is gone once seen.
    std::memcpy(in.bytes + in.end, "dy\r\n", 4);
    in.end += 4;
    ASSERT_TRUE(takeLine(in, buf, 20));
    EXPECT_STREQ(buf, "isready\n");
    EXPECT_EQ(in.buffered(), 1);
    dropLfOfCrLf(in);
    EXPECT_EQ(in.buffered(), 0);
    EXPECT_FALSE(takeLine(in, buf, 20));
}

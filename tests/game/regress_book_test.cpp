#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "game/book.h"
#include "position/init.h"

// Tags that name the engine with no move line after them, at the end of the file, must not
// leave a marked slot that no count includes: filterBook would count it off and the counts
// would no longer match the live games.
TEST(RegressBook, TagsWithoutMovesAtTheEndLeaveNoUncountedSlot) {
    initEngineTables();
    static char text[] =
        "[White \"Zandorth\"]\n[Black \"Other\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n"
        "[White \"Other\"]\n[Black \"Zandorth\"]\n";
    FILE* f = fmemopen(text, std::strlen(text), "r");
    ASSERT_NE(f, nullptr);
    loadBookFrom(f);
    std::fclose(f);
    int marked[3] = {0, 0, 0};
    for (int g = 0; g < BOOK_GAMES; ++g) marked[bookSide[g]]++;
    EXPECT_EQ(bookCount[0], 1);
    EXPECT_EQ(marked[0], bookCount[0]);
    EXPECT_EQ(marked[1], bookCount[1]);
}

// TEMPORARY: weak placeholders so that the program links while its parts are written in
// parallel. Every real definition overrides its placeholder. This file is deleted once all
// parts exist.
#include <cstdio>
#include "position/board.h"
#include "position/tables.h"
#include "position/fen.h"
#include "position/makemove.h"
#include "movegen/attacks.h"
#include "movegen/generate.h"
#include "movegen/see.h"
#include "movegen/perft.h"
#include "eval/eval.h"
#include "search/tt.h"
#include "search/ordering.h"
#include "search/quiesce.h"
#include "search/search.h"
#include "search/think.h"
#include "search/input.h"
#include "search/bench.h"
#include "frontend/settings.h"
#include "frontend/platform.h"
#include "frontend/commands.h"
#include "frontend/mainloop.h"
#include "frontend/movetext.h"
#include "frontend/gameend.h"
#include "frontend/book.h"

// Gives each definition below a weak symbol: the linker takes an ordinary definition of the same
// name in its place without a duplicate-symbol error, and falls back to the one here when it finds
// none. A placeholder is matched by its full signature, because C++ encodes parameter types in a
// function's symbol; after a parameter change in a header, the old placeholder no longer stands in
// for the function. None of the bodies calls another placeholder, so each can be overridden or
// removed on its own.
#define W __attribute__((weak))

// Objects at namespace scope start zeroed, so the arrays here need no initialiser and the empty
// init functions leave them all zero.
W uint64_t zobrist[4096];
W void initZobrist() {}
W bool setupPosition(const char*, int) { return false; }
W int pieceFromLetter(char, int&) { return 0; }
W void doMove(Move, int, int) {}
W void makeMove(Move, int) {}
W void unmakeMove(Move, int) {}
W void takeBack() {}
W Bitboard BIT[64];
W Bitboard lineMask[2][64];
W Bitboard slideTable[8 * 64 * 64];
W Bitboard knightAttacks[64];
W Bitboard kingAttacks[64];
W Bitboard pawnAttacks[2][3][64];
W Bitboard pawnPush[2][64];
W uint64_t relativeRank[2][64];
W Bitboard passedMask[2][64];
W int castleMask[64];
// A const object at namespace scope has internal linkage by default; extern makes the symbol
// visible to other files, which a weak definition needs. Steps count 8 per rank and 1 per file:
// -17 is two ranks down and one file down (-16 - 1), 6 is one rank up and two files down (8 - 2).
// Entries i and i + 4 are opposite steps, here and in the king's list.
W extern const int KNIGHT_OFFSETS[8] = {-17, -10, 6, 15, 17, 10, -6, -15};
W extern const int KING_OFFSETS[8] = {-9, -1, 7, 8, 9, 1, -7, -8};
W void buildTables() {}

W int isAttacked(Square, int) { return 0; }
W Bitboard attackersOf(Square, int) { return 0; }
W Bitboard pinnedPieces(Square, int) { return 0; }
// Sets the count so that a caller's loop over the list ends at once; the other generators up to
// addKingMoves leave the list as they got it, count included.
W void generateMoves(Bitboard, int, MoveList& l, int, int) { l.count = 0; }
W void generateEvasions(Bitboard, Bitboard, int, Square, MoveList&) {}
W void generateCaptures(int, Square, Bitboard, MoveList&) {}
W void generateQuiets(int, Square, Bitboard, MoveList&) {}
W void generatePieceMoves(int, Square, Bitboard, MoveList&, Bitboard, Bitboard, int) {}
W void addMoves(Move, Bitboard, MoveList&, int) {}
W void addPromotions(Square, int, Bitboard, MoveList&, int, int) {}
W void addKingMoves(Move, Bitboard, MoveList&, int, int) {}
W void generateLegal(int, MoveList& l) { l.count = 0; }
W int staticExchange(Move) { return 0; }
W uint64_t perft(int, int, int) { return 0; }
W void perftReport(int, int) {}

W Bitboard rankMask[8];
W Bitboard fileMask[8];
W Bitboard mobilitySquares;
W int kingCentre[64];
W int kbnCorner[64];
W Bitboard lightSquares;
W uint64_t passedBase[2][64];
W Bitboard pawnSupport[2][64];
W Bitboard frontSpan[2][64];
W uint64_t evals;
W void buildEvalTables() {}
W int evaluate(int) { return 0; }
W int evaluateSide(int) { return 0; }

W HashEntry hashTable[HASH_SLOTS];
W void clearHashTable() {}
W void markHashUsed() {}
W int isDraw(uint64_t, int) { return 0; }
W Move legalPvMove(int, int) { return 0; }
W Move killer[MAX_PLY];
W int history[65536];
// Takes the move at index i with no ordering and leaves the list unchanged; i must lie below the
// list's count.
W Move pickCapture(MoveList& l, int i) { return l.move[i]; }
W Move pickQuiet(MoveList& l, int i, int) { return l.move[i]; }
W void updateQuietCutoff(Move, int, int, const MoveList&) {}
W void clearOrdering() {}
W uint64_t qnodes;
W int quiesce(Bitboard, int, int, int, int) { return 0; }
W Move pv[MAX_PLY][MAX_PLY];
W int evalAtPly[1024];
W uint64_t nodes;
W int stopSearch;
W uint64_t startTime;
W uint64_t timeBudget;
W int search(Bitboard, int, int, int, int, int, int, Move) { return 0; }
W int marginBucket(int) { return 0; }
// Both results are written through references, so the caller never reads them unset.
W void allocateTime(int64_t, uint64_t& t, uint64_t& b) { t = b = 0; }
W int think(int) { return 0; }
W int shownScore(int s) { return s; }
W int readDuringSearch() { return -1; }
W int startPonder() { return -1; }
W int runBench(int) { return 1; }

W int inputPending() { return 0; }
// Acts as at the end of input, with an empty buffer and false, which agrees with inputEnded below;
// buf needs room for one character.
W bool readLine(char* buf, int) { buf[0] = 0; return false; }
W bool inputEnded() { return true; }
W uint64_t getTime() { return 0; }
W extern const char FEATURE_LINE[] = "";
W int handleCommand(char*, int) { return CMD_QUIT; }
W bool setupFromCommand(const char*) { return false; }
W void startup() {}
W int mainLoop() { return 0; }
W int handleMoveLine(char*, int) { return -1; }
W int parseMove(char*, int, Move) { return -1; }
W void printMove(Move) {}
// Terminates the buffer, so a caller that prints it gets an empty string and not leftover bytes.
W int formatMove(Move, char* buf) { buf[0] = 0; return 0; }
W void printPvLine() {}
W int playMove(Move) { return 0; }
W int bookSide[BOOK_GAMES];
W int bookCount[2];
W Move bookMoves[BOOK_GAMES][BOOK_PLIES];
W void loadBook() {}
W void loadBookFrom(FILE*) {}
W void filterBook(Move, int) {}
W Move bookMove(int, uint64_t) { return 0; }

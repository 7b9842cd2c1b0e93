#pragma once
// The UCI loop.

// True when line is the command "uci" alone, blanks and the line end around it allowed.
bool isUciCommand(const char* line);
// The answer to "uci": the engine's name, its options, "uciok".
void printUciIdentity();
// Carries out one line outside a search ("go" searches); false after "quit" or when the
// input ended during the search.
bool handleUciLine(const char* line);
// Answers the "uci" that chose the protocol, then handles lines until "quit" or the end of
// input; returns the exit status.
int uciLoop();

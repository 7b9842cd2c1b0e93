#pragma once
// The UCI face of the engine's options: the lines that announce them and "setoption".

// Prints one "option" line per option that UCI offers.
void printOptionLines();
// Carries out "setoption" with args, the text after the command word; reports what it
// cannot do with an "info string" line. Never call it during a search.
void setOption(const char* args);

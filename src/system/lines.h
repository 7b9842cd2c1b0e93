#pragma once
// Input lines as the protocols take them, over the platform's line reader.
//
// A line is at most size - 1 characters with its line end, which every whole line has (the
// last one of an input that ends without it too); the rest of a longer line, up to and
// including its line end, is read and dropped, so that the tail of an over-long line never
// runs as a command of its own, and what is handed out has no line end: a cut line.

// Reads the next line into buf (size >= 3); false at the end of input (buf is then empty).
bool readInputLine(char* buf, int size);
// Not 0 when a line or the end of input waits, as the search's poll needs it: a read then
// returns at once.
int inputWaiting();
// True when a whole line waits. Unlike inputWaiting, an input that has ended shows no line:
// the test reads ahead when input is pending and keeps the line for the next readInputLine.
bool lineWaiting();
// True once the input has ended and every line before its end has been handed out.
bool inputOver();

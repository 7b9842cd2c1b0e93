#pragma once
// The bytes of standard input between the reads and the lines, and how lines are cut out of
// them; the platform reader owns the one buffer of the program and fills it.

struct InputBuffer {
    char bytes[4096];
    int start, end;  // the bytes not yet handed out
    bool ended;      // a read met the end of input (or failed)
    bool lfOfCrLf;   // a CR ended the last line: an LF right after it is the same line end
    int buffered() const { return end - start; }
};

// Drops the LF of a CR LF whose CR ended the last line, once the byte after the CR is there.
void dropLfOfCrLf(InputBuffer& in);
// Moves the next line out of in into buf: at most limit characters, the line end included
// when it fits, and what is left once the input has ended. LF, CR and CR LF each end a line,
// handed out as one LF: a CR-only writer is answered without waiting for the byte after the
// CR. The last line of an input that ends without its line end gets one too. False while
// in holds no such line yet.
bool takeLine(InputBuffer& in, char* buf, int limit);

#pragma once
// The datagen command: self-play games appended to a record file, many at once.

// args: the words after "datagen" (OUT and its options). Returns the exit status: 0 when
// the job is done or stopped by a signal, 1 for a file or system error, 2 for bad arguments.
int runDatagen(int argc, char** argv);

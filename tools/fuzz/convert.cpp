// The PGN converter on arbitrary file contents: every game is counted in one kind, and the
// output is whole records that read back, as many as counted.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "datagen/convert.h"
#include "harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzStartup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputRun run;
    if (size == 0) return 0;
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    char* bytes = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&bytes, &length);
    CHECK(in && out, "no memory streams");
    ConvertStats s;
    CHECK(convertPgn(in, "fuzz.pgn", out, "fuzz.bin", s), "a read or write failed");
    std::fclose(in);
    std::fclose(out);
    CHECK(s.games == s.converted + s.unscored + s.damaged + s.unfinished + s.variants, "a game counted twice or not");
    CHECK(length == s.records * RECORD_BYTES, "records written and counted differ");
    for (size_t at = 0; at < length; at += RECORD_BYTES) {
        TrainingRecord r;
        CHECK(unpackRecord(reinterpret_cast<const uint8_t*>(bytes) + at, r), "a record that does not read back");
    }
    std::free(bytes);
    return 0;
}

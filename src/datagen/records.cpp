/*
 * Packs a position with its search result into a fixed-size record, rebuilds a position from one,
 * and reads records back from disk. Both directions depend on the same square order, a1 upwards,
 * since the piece list holds codes without squares. The reader keeps one open file and a running
 * byte offset from which it reports damage.
 */
#include "datagen/records.h"

#include <string>

#include "position/fen.h"

TrainingRecord makeRecord(const Position& p, int score, bool inCheck, Move best) {
    // Zeroed first, because the piece codes are ORed in below.
    TrainingRecord r{};
    r.occupied = p.occupied;
    Bitboard occ = p.occupied;
    for (int k = 0; occ; k++) {
        const int sq = popLowest(occ);
        const int colour = (p.colourBoard[BLACK] >> sq) & 1;
        // Two codes share a byte, the even k in the low half: k = 5 lands in the high half of
        // pieces[2].
        r.pieces[k >> 1] |= uint8_t((colour << 3 | pieceOn(p, sq)) << ((k & 1) * 4));
    }
    // Clamped symmetrically, so -32768 is never stored: a score of 40000 becomes 32767 and -40000
    // becomes -32767.
    r.score = int16_t(score > 32767 ? 32767 : score < -32767 ? -32767 : score);
    r.result = RESULT_DRAW;
    r.flags = uint8_t((p.sideToMove == BLACK ? RECORD_BLACK_TO_MOVE : 0) | (inCheck ? RECORD_IN_CHECK : 0) |
                      (best != 0 && !moveIsQuiet(best) ? RECORD_NOISY_BEST : 0));
    r.ply = uint16_t(gamePly(p));
    r.fifty = uint8_t(fiftyCount(p));
    return r;
}

bool recordPosition(const TrainingRecord& r, Position& p) {
    // Through a FEN, so that the setup's own checks apply; castling and en passant are not
    // in the record.
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const int sq = rank * 8 + file;
            if (!((r.occupied >> sq) & 1)) {
                empty++;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            // Squares are read lowest first: the k-th occupied square counted from a1.
            int index = 0;
            for (int s = 0; s < sq; s++) index += int((r.occupied >> s) & 1);
            const int code = recordPiece(r, index);
            const char letter = PIECE_LETTERS[code & 7];
            // Adding 32 turns an ASCII capital into its small letter, FEN's sign for Black.
            fen += (code & 8) ? char(letter + 32) : letter;
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    fen += (r.flags & RECORD_BLACK_TO_MOVE) ? " b - - " : " w - - ";
    // Two plies make a move, so ply 7 gives move number 4.
    fen += std::to_string(r.fifty) + " " + std::to_string(r.ply / 2 + 1);
    return setupPosition(p, fen.c_str());
}

bool RecordReader::open(const char* path) {
    close();
    // Only the pointer is kept: the path's text must outlive the reader's messages.
    name = path;
    offset = damaged = 0;
    file = std::fopen(path, "rb");
    return file != nullptr;
}

bool RecordReader::next(TrainingRecord& r) {
    if (!file) return false;
    uint8_t b[RECORD_BYTES];
    for (;;) {
        const size_t n = std::fread(b, 1, RECORD_BYTES, file);
        if (n == 0) return false;
        const uint64_t at = offset;
        offset += n;
        // A short read can only be the tail, so reading ends here, whereas a full but damaged
        // record lets the loop go on.
        if (n < size_t(RECORD_BYTES)) {
            std::fprintf(stderr, "%s: %zu bytes at offset %llu are no whole record, skipped\n", name, n,
                         (unsigned long long)at);
            damaged++;
            return false;
        }
        if (unpackRecord(b, r)) return true;
        std::fprintf(stderr, "%s: damaged record at offset %llu, skipped\n", name, (unsigned long long)at);
        damaged++;
    }
}

void RecordReader::close() {
    if (file) std::fclose(file);
    file = nullptr;
}

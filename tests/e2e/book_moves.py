#!/usr/bin/env python3
"""Checks that the engine played its book moves in the games of a match whose book was the
match file of earlier games.

usage: book_moves.py BOOK_PGN GAMES_PGN
       book_moves.py --white BOOK_PGN    (exit 0 when the book keeps a game as White)

The book keeps the earlier games that the engine played as White and won, and the ones it
played as Black and did not lose, each up to its 32nd half-move. In every later game, while
the moves so far follow a kept game of the engine's colour that goes on, the engine's move
must be the next move of one of those games and must come without thinking output (xboard
then writes no comment after it). Exits 1 when a move breaks that or when no book move was
played at all.
"""

import re
import sys

OWN_NAME = "Zandort"
BOOK_PLIES = 32
RESULTS = {"1-0", "0-1", "1/2-1/2", "*"}


def games(text):
    """(tags, [(san, commented)]) for each game of a PGN text as xboard writes it."""
    out = []
    for chunk in re.split(r"\n(?=\[Event )", text.strip()):
        head, _, body = chunk.partition("\n\n")
        tags = dict(re.findall(r'^\[(\w+) "(.*)"\]\s*$', head, re.M))
        moves = []
        for tok in re.findall(r"\{[^}]*\}|\([^)]*\)|[^\s{}()]+", body):
            if tok.startswith("{"):
                if moves:
                    moves[-1] = (moves[-1][0], True)
            elif tok.startswith("(") or tok.startswith("$") or tok in RESULTS:
                continue
            else:
                san = re.sub(r"^\d+\.+", "", tok)
                if san:
                    moves.append((san, False))
        out.append((tags, moves))
    return out


def engine_colour(tags):
    white = tags.get("White", "").startswith(OWN_NAME)
    black = tags.get("Black", "").startswith(OWN_NAME)
    return 1 if black else 0 if white else None


def kept(tags):
    side = engine_colour(tags)
    result = tags.get("Result", "*")
    if side == 0 and result == "1-0":
        return 0
    if side == 1 and result != "1-0":
        return 1
    return None


def read_book(path):
    with open(path) as f:
        book = []
        for tags, moves in games(f.read()):
            side = kept(tags)
            if side is not None:
                book.append((side, [san for san, _ in moves[:BOOK_PLIES]]))
    return book


def main():
    if sys.argv[1] == "--white":
        return 0 if any(side == 0 for side, _ in read_book(sys.argv[2])) else 1
    book = read_book(sys.argv[1])
    if not book:
        print("book_moves: the book keeps no game")
        return 1
    with open(sys.argv[2]) as f:
        played = games(f.read())
    total, faults = 0, []
    for n, (tags, moves) in enumerate(played, 1):
        colour = engine_colour(tags)
        live = list(book)
        line = []
        from_book = 0
        for ply, (san, commented) in enumerate(moves):
            if ply % 2 == colour:
                choices = {g[ply] for side, g in live if side == colour and len(g) > ply}
                if not choices:
                    break  # the book is over for this game
                if san not in choices or commented:
                    faults.append(f"game {n}, ply {ply + 1}: {san}{' with thinking output' if commented else ''}"
                                  f" where the book has {sorted(choices)} after {' '.join(line) or 'the start'}")
                    break
                from_book += 1
            line.append(san)
            live = [(side, g) for side, g in live if len(g) > ply + 1 and g[ply] == san]
        total += from_book
        print(f"book_moves: game {n}, engine {'White' if colour == 0 else 'Black'}: {from_book} book moves")
    for fault in faults:
        print("book_moves:", fault)
    if total == 0:
        print("book_moves: no book move was played")
    return 1 if faults or total == 0 else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# The two games of xboard_games.test.sh with Zandorth speaking UCI: polyglot, a real UCI
# client, adapts it for xboard, with the same strict checks.
exec bash "$(dirname "$0")/xboard_games.test.sh" "${1:?usage: uci_games.test.sh path/to/zandorth}" --zandorth-uci

#pragma once
// The engine's name and version, as both protocols and the command line announce it.
// A macro so that it can be spliced into the literal protocol lines that carry it.
#define ZANDORTH_NAME "Zandorth 5.10.5"

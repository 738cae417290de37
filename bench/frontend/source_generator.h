// Generates kesl modules of a given number of lines: structs, events, automata and
// functions in the proportions of the game's modules, with comments and every literal kind.
#pragma once

#include <string>

// Returns a module of exactly `lines` lines (each ended by a line feed).
std::string generate_module(int lines);

// The host's routine list of a unit: one routine name per line.
#pragma once

#include <string>
#include <vector>

// CR LF, a lone CR and a lone LF each end one line (LF CR ends two); the text ends at its
// first NUL; a line end at the very end adds no empty line; lines are kept as they are.
std::vector<std::string> SplitRoutineList(const std::string& text);

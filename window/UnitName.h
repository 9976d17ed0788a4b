// Unit names are matched as 8-bit text, folding only the ASCII letters a to z onto A to Z.
#pragma once

#include <string>

bool SameUnitName(const std::string& a, const std::string& b);

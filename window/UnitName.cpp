#include "window/UnitName.h"

#include "classlib/Text.h"

bool SameUnitName(const std::string& a, const std::string& b) { return classlib::SameAscii(a, b); }

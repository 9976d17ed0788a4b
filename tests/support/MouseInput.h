// The mouse messages a user's hand causes, under the name the tree list's and the engine's tests
// know them by: the window driver's.
#pragma once

#include "tests/support/WindowDriver.h"

namespace mouseinput = windriver;

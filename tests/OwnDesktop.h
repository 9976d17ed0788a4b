// The old home of this header, kept while files that include it here still do.
#pragma once

#include "tests/support/OwnDesktop.h"

// The hosted-window base class and the module-wide reference to the host.
#pragma once

#include "classlib/Com.h"
#include "host/VUriro_TLB.h"

// The host's main interface, set when the plug-in starts and released when the library unloads.
extern classlib::ComPtr<vuriro::IPTManager> HostManager;

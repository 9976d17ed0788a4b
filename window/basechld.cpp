#include "window/basechld.h"

classlib::ComPtr<vuriro::IPTManager> HostManager;

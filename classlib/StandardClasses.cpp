// The library's component classes as form resources name them.
#include "classlib/Actions.h"
#include "classlib/FormResource.h"
#include "classlib/ImageList.h"
#include "classlib/Menus.h"

namespace classlib {

void RegisterStandardComponentClasses() {
  RegisterComponentClass<ImageList>("ImageList");
  RegisterComponentClass<ActionList>("ActionList");
  RegisterComponentClass<Action>("Action");
  RegisterComponentClass<PopupMenu>("PopupMenu");
  RegisterComponentClass<MenuItem>("MenuItem");
}

}  // namespace classlib

// The library's component classes as form resources name them.
#include "classlib/Actions.h"
#include "classlib/Dialogs.h"
#include "classlib/FormResource.h"
#include "classlib/ImageList.h"
#include "classlib/Menus.h"
#include "classlib/Panels.h"
#include "classlib/StdControls.h"

namespace classlib {

// Ties each name to the C++ class a form resource means by it, so this has to run before a form
// using these names is read. The strings are part of the resource format: one changed here no
// longer matches forms written with the old spelling.
void RegisterStandardComponentClasses() {
  RegisterComponentClass<ImageList>("ImageList");
  RegisterComponentClass<ActionList>("ActionList");
  RegisterComponentClass<Action>("Action");
  RegisterComponentClass<PopupMenu>("PopupMenu");
  RegisterComponentClass<MenuItem>("MenuItem");
  RegisterComponentClass<Panel>("Panel");
  RegisterComponentClass<Splitter>("Splitter");
  RegisterComponentClass<StaticText>("StaticText");
  RegisterComponentClass<BitButton>("BitButton");
  RegisterComponentClass<ProgressBar>("ProgressBar");
  RegisterComponentClass<OpenDialog>("OpenDialog");
  RegisterComponentClass<SaveDialog>("SaveDialog");
}

}  // namespace classlib

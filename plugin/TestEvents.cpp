// The host's test notifications: counts since the test started, handed to the window at its end.
#include "plugin/SafeCall.h"
#include "plugin/ZentrelPlugIn.h"

using zentrel::Result;
using zentrel::SafeCall;

HRESULT TZentrelPlugIn::TestEnded() {
  return SafeCall([&] { NotifyTestFinished(); });
}

void TZentrelPlugIn::NotifyTestFinished() {
  if (FForm) FForm->TestFinished(FTestName, FErrors, FWarnings);
}

// Entry of Blocara: one application object, started by the framework.
#include <windows.h>

#include "gallery/app/tessel_app.h"

namespace {
CTesselApp theApp;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  return theApp.Start(instance, commandLine);
}

// CTesselApp: the gallery's application object. Its InitInstance prepares
// the process, refuses a second instance, reads the launch markup and runs
// the main dialog modally; the process ends when that run ends.
#pragma once

#include <windows.h>

#include <cstdint>

#include "shared/framework/app.h"

class CTesselApp : public framework::CApp {
 protected:
  bool InitInstance() override;

 private:
  ULONG_PTR m_gdiplusToken = 0;
  HANDLE m_singleInstance = nullptr;  // held for the life of the process
};

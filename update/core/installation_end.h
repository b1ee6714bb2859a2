#pragma once
// What follows the start of the installer: the wait for its end, then the restart of the host.
// The end is learnt from the process that was started (an installer that is done before anyone
// looks for it has ended, not vanished), then from the process list, for an installer that
// handed over to a copy of itself under the same name. The host comes back in every case.
#include <functional>

namespace update {

struct InstallationSteps {
  std::function<void()> waitForStartedProcess;  // returns when the started process has ended
  std::function<bool()> installerNameRunning;   // a process carries the installer's file name
  std::function<void()> pause;                  // between two looks at the process list
  std::function<void()> restartHost;
};

void FinishInstallation(const InstallationSteps& steps);

}  // namespace update

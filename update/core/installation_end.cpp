/*
 * Waits for the started installer, then while a same-named process runs, then restarts the host.
 */
#include "update/core/installation_end.h"

namespace update {

void FinishInstallation(const InstallationSteps& steps) {
  steps.waitForStartedProcess();
  while (steps.installerNameRunning()) steps.pause();
  steps.restartHost();
}

}  // namespace update

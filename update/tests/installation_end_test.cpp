#include "update/core/installation_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace update {
namespace {

// The steps as they happen, with the installer's name seen in the process list for the first
// `namedLooks` looks.
std::vector<std::string> Finish(int namedLooks) {
  std::vector<std::string> steps;
  int looks = 0;
  FinishInstallation({
      [&] { steps.push_back("wait"); },
      [&] {
        steps.push_back("look");
        return looks++ < namedLooks;
      },
      [&] { steps.push_back("pause"); },
      [&] { steps.push_back("restart host"); },
  });
  return steps;
}

TEST(InstallationEnd, TheHostComesBackHoweverQuicklyTheInstallerEnded) {
  // Done before anyone looked for it: its name is nowhere, and still the host comes back.
  EXPECT_EQ(Finish(0), (std::vector<std::string>{"wait", "look", "restart host"}));
  // Handed over to a copy of itself, which runs for two more looks.
  EXPECT_EQ(Finish(2), (std::vector<std::string>{"wait", "look", "pause", "look", "pause", "look",
                                                  "restart host"}));
}

}  // namespace
}  // namespace update

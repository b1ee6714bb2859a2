// gallery-service: the gallery web service (serve) and the tool that publishes a library
// folder as its next package version (publish). See service_options.h for the options and
// README.md for the data folder and the deployment.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shared/base/file.h"
#include "shared/base/text.h"
#include "tools/gallery_service/gallery_service.h"
#include "tools/gallery_service/gallery_store.h"
#include "tools/gallery_service/service_options.h"

namespace {

using namespace galleryservice;

// Runs the service until SIGTERM or SIGINT arrives. The exit status is 2 for bad options, 1 when
// the service cannot start or the port file cannot be written, and 0 after a requested stop.
int Serve(const std::vector<std::string>& arguments) {
  ServeOptions options;
  std::string error;
  if (!ParseServeOptions(arguments, &options, &error)) {
    std::fprintf(stderr, "gallery-service: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  // Stop signals are awaited below rather than handled, so stopping runs outside a handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // The mask is set before the service starts, so threads it creates inherit the blocked stop
  // signals and only the sigwait below receives them.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // With SIGPIPE ignored, writing to a connection the peer has closed fails with an error instead
  // of ending the process.
  signal(SIGPIPE, SIG_IGN);

  CGalleryService service(options.settings);
  if (!service.Start(&error)) {
    std::fprintf(stderr, "gallery-service: %s\n", error.c_str());
    return 1;
  }
  // The port file is written only after Start, once Port() is known; writing it atomically means a
  // reader never sees a partial number.
  if (!options.portFile.empty() &&
      !base::WriteFileAtomically(options.portFile, std::to_string(service.Port()) + "\n")) {
    std::fprintf(stderr, "gallery-service: cannot write the port file\n");
    return 1;
  }
  std::fprintf(stderr, "gallery-service: listening on port %d, addresses start %s\n",
               service.Port(), service.BaseUrl().c_str());
  int received = 0;
  sigwait(&stopSignals, &received);
  service.Stop();
  return 0;
}

// Skipped entries are reported even when publishing fails; the exit status is 2 for bad options
// and 1 for a failed publish.
int Publish(const std::vector<std::string>& arguments) {
  PublishOptions options;
  std::string error;
  if (!ParsePublishOptions(arguments, &options, &error)) {
    std::fprintf(stderr, "gallery-service: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  CGalleryStore store(options.dataFolder);
  PublishResult result = store.Publish(options.libraryFolder, options.name,
                                       options.hasDescribe ? &options.describe : nullptr);
  for (const std::u16string& skipped : result.skipped) {
    std::fprintf(stderr, "gallery-service: left out %s (unsafe name or link)\n",
                 base::Utf16ToUtf8(skipped).c_str());
  }
  if (!result.published) {
    std::fprintf(stderr, "gallery-service: %s: %s\n", base::Utf16ToUtf8(result.name).c_str(),
                 result.error.c_str());
    return 1;
  }
  std::printf("published %s version %lld with %d blocks\n", base::Utf16ToUtf8(result.name).c_str(),
              static_cast<long long>(result.version), result.blocks);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  // Arguments after the command; std::min keeps the range empty when argc is 0 or 1, so
  // "gallery-service serve --x" passes {"--x"} to Serve.
  std::vector<std::string> arguments(argv + std::min(argc, 2), argv + argc);
  if (command == "serve") return Serve(arguments);
  if (command == "publish") return Publish(arguments);
  std::fputs(kUsage, stderr);
  return 2;
}

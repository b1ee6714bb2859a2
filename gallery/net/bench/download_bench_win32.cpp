// Download speed of each transport under Wine:
//   gallery_download_bench.exe URL TARGET
// prints one line per transport with the best of three runs in MB/s.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "gallery/net/curl_transport.h"
#include "gallery/net/winhttp_transport_win32.h"
#include "gallery/net/wininet_transport_win32.h"
#include "shared/base/file.h"
#include "shared/base/wide_text.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gallery_download_bench URL TARGET\n");
    return 2;
  }
  // Wide command-line arguments are converted to the UTF-16 strings the transports take.
  std::u16string url = base::ToU16(argv[1]), target = base::ToU16(argv[2]);
  struct Entry {
    const char* name;
    std::unique_ptr<gallery::CHttpTransport> transport;
  };
  Entry entries[] = {{"WinINet", std::make_unique<gallery::CWinInetTransport>()},
                     {"WinHTTP", std::make_unique<gallery::CWinHttpTransport>()},
                     {"libcurl", std::make_unique<gallery::CCurlTransport>()}};
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  int failures = 0;
  for (Entry& entry : entries) {
    // Starts huge so that the first successful run replaces it.
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
      LARGE_INTEGER start, end;
      QueryPerformanceCounter(&start);
      bool done = entry.transport->Download(url, target, nullptr, 0);
      QueryPerformanceCounter(&end);
      // A failed run is counted and ends that transport's remaining runs.
      if (!done) {
        ++failures;
        break;
      }
      best = std::min(best, double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart));
    }
    uint64_t size = 0;
    // The size is taken from the file the last run left at the target. It stays 0 if the size
    // cannot be read.
    base::FileSizeOf(target, &size);
    std::printf("%-8s %8.1f MB/s  (%.1f MB in %.2f s, best of 3, under Wine)\n", entry.name,
                double(size) / 1e6 / best, double(size) / 1e6, best);
    // Removed so that the next transport starts without an existing target.
    base::RemoveFile(target);
  }
  // Exit code 1 if any transport failed at least once.
  return failures ? 1 : 0;
}

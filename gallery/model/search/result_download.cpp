/*
 * Creates the target folder, downloads one result file and checks its size. Success needs a
 * non-empty file of at least the announced size.
 */
#include "gallery/model/search/result_download.h"

#include "shared/base/file.h"

namespace gallery {

bool DownloadResultFile(CHttpClient& client, const ResultDownload& job,
                        CProgressReceiver* progress) {
  const size_t slash = job.path.rfind(u'\\');
  if (slash == std::u16string::npos || !base::CreateFolders(job.path.substr(0, slash))) {
    return false;
  }
  // A failed transfer returns before the removal below, so a file already at the path stays.
  if (!client.DownloadToFile(job.url, job.path, progress, job.taskId)) return false;
  uint64_t size = 0;
  if (base::FileSizeOf(job.path, &size) && size > 0 &&
      (job.announcedSize <= 0 || size >= static_cast<uint64_t>(job.announcedSize))) {
    return true;
  }
  base::RemoveFile(job.path);
  return false;
}

}  // namespace gallery

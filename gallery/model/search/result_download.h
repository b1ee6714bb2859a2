// The download of one online result, run on a worker thread with a copy of what it needs.
#pragma once

#include "gallery/model/search/block_search.h"
#include "gallery/net/http_client.h"

namespace gallery {

// Creates the file's folder and downloads the file, with progress under the job's task id.
// A file that arrives empty, or shorter than the service announced, counts as a failure and
// is deleted. The transports never leave a partial file, so a failed download leaves the
// place as it was.
bool DownloadResultFile(CHttpClient& client, const ResultDownload& job,
                        CProgressReceiver* progress);

}  // namespace gallery

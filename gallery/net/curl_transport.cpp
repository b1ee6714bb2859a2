/*
 * Implements the HTTP transport with libcurl: file download, form post and multipart upload. Each
 * call builds its own easy handle through NewEasy, which applies the shared TLS and redirect
 * settings and an optional test route, then adds per-call headers and callbacks. Callbacks get
 * their state through an opaque pointer to locals of the calling method, which live until
 * curl_easy_perform returns. Lists, forms and handles are freed by unique_ptr deleters at the end
 * of the call, and a call succeeds only on a completed transfer whose final status is 200.
 */
#include "gallery/net/curl_transport.h"

#include <curl/curl.h>

#include <memory>

#include "gallery/net/http_wire.h"
#include "shared/base/file.h"
#include "shared/base/text.h"

namespace gallery {

namespace {

// Each deleter lets a unique_ptr call the matching libcurl free function.
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using CurlEasy = std::unique_ptr<CURL, EasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, ListDeleter>;
using CurlMime = std::unique_ptr<curl_mime, MimeDeleter>;

// Options every request shares: no signals (worker threads), redirects followed, peers
// verified against the platform's certificates.
CurlEasy NewEasy(const CurlTestRoute& route, curl_slist* connectTo) {
  // A function-local static makes curl_global_init run once. A failure is remembered, and every
  // later call then returns null.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) return nullptr;
  CurlEasy easy(curl_easy_init());
  if (!easy) return nullptr;
  curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 makes libcurl check that the certificate names the host being contacted.
  curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYHOST, 2L);
  if (!route.trustedCertificates.empty()) {
    curl_easy_setopt(easy.get(), CURLOPT_CAINFO, route.trustedCertificates.c_str());
  } else {
#ifdef _WIN32
    // The Windows certificate store, as WinINet and WinHTTP use; no bundle file of the
    // machine the library was built on.
    curl_easy_setopt(easy.get(), CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy.get(), CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy.get(), CURLOPT_SSL_OPTIONS, long(CURLSSLOPT_NATIVE_CA));
#endif
  }
  // The handle only points at the list. Callers declare their CurlList before the handle, so the
  // list is destroyed after it.
  if (connectTo) curl_easy_setopt(easy.get(), CURLOPT_CONNECT_TO, connectTo);
  return easy;
}

CurlList ConnectToList(const CurlTestRoute& route) {
  // An empty route gives a null list, so CONNECT_TO is never set.
  return CurlList(route.connectTo.empty() ? nullptr
                                          : curl_slist_append(nullptr, route.connectTo.c_str()));
}

// A transport error or any status other than 200 counts as failure. Since redirects are followed,
// the status checked is that of the last reply.
bool PerformWithStatus200(CURL* easy) {
  long status = 0;
  return curl_easy_perform(easy) == CURLE_OK &&
         curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
}

// Shared by the write and progress callbacks of one download.
struct DownloadState {
  base::CAtomicFile* file;
  CProgressReceiver* progress;
  uint16_t taskId;
};

size_t WriteToFile(char* data, size_t, size_t count, void* opaque) {
  auto* state = static_cast<DownloadState*>(opaque);
  // Returning 0 instead of count makes libcurl stop with a write error. A failed disk write
  // therefore fails the download, and the file is never committed.
  return state->file->Write(data, static_cast<int64_t>(count)) ? count : 0;
}

int ReportDownload(void* opaque, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* state = static_cast<DownloadState*>(opaque);
  if (state->progress) {
    uint64_t code = DownloadProgressCode(state->taskId);
    state->progress->Post(code, now);
    // When a reply of known length reaches its total, the final count is posted a second time.
    if (total > 0 && now == total) state->progress->Post(code, now);
  }
  return 0;
}

size_t CollectReply(char* data, size_t, size_t count, void* opaque) {
  auto* reply = static_cast<std::string*>(opaque);
  // Returning a short count aborts the transfer, so a reply over kMaxReplyBytes fails the call.
  if (reply->size() + count > kMaxReplyBytes) return 0;
  reply->append(data, count);
  return count;
}

int ReportUpload(void* opaque, curl_off_t, curl_off_t, curl_off_t total, curl_off_t now) {
  auto* progress = static_cast<CProgressReceiver*>(opaque);
  // Posts a percentage, e.g. 512 of 2048 bytes gives 25. Nothing is posted while the total is
  // unknown (0), which also avoids dividing by zero.
  if (progress && total > 0) progress->Post(kUploadProgressCode, now * 100 / total);
  return 0;
}

size_t ReadUploadFile(char* buffer, size_t size, size_t count, void* opaque) {
  int64_t got = static_cast<base::CFile*>(opaque)->Read(buffer, static_cast<int64_t>(size * count));
  // A negative read aborts the upload instead of sending a short body.
  return got < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(got);
}

}  // namespace

CCurlTransport::CCurlTransport(CurlTestRoute testRoute) : m_testRoute(std::move(testRoute)) {}

bool CCurlTransport::Download(const std::u16string& url, const std::u16string& target,
                              CProgressReceiver* progress, uint16_t taskId) {
  // The body goes to a temporary file beside the target, which takes the target's place only
  // when the whole reply arrived with status 200.
  base::CAtomicFile file;
  // If the temporary file cannot be started, the call returns before any network work.
  if (!file.Begin(target)) return false;
  CurlList connectTo = ConnectToList(m_testRoute);
  CurlEasy easy = NewEasy(m_testRoute, connectTo.get());
  if (!easy) return false;
  std::string address = base::Utf16ToUtf8(EscapeUrl(url));
  CurlList headers(curl_slist_append(nullptr, kCurlAgentHeader));
  // Lives on the stack until perform returns, which is as long as the callbacks can use it.
  DownloadState state{&file, progress, taskId};
  curl_easy_setopt(easy.get(), CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, WriteToFile);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &state);
  // Without clearing NOPROGRESS, libcurl never calls the progress callback.
  curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, ReportDownload);
  curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &state);
  // A reply that ends short of its announced length fails here (partial file).
  return PerformWithStatus200(easy.get()) && file.Commit();
}

bool CCurlTransport::PostForm(const std::u16string& url, const std::u16string& body,
                              std::u16string* reply) {
  UrlParts parts;
  // A URL that cannot be cracked fails without sending a request.
  if (!CrackUrl(url, true, &parts)) return false;
  CurlList connectTo = ConnectToList(m_testRoute);
  CurlEasy easy = NewEasy(m_testRoute, connectTo.get());
  if (!easy) return false;
  std::string address = CurlPostUrl(parts);
  std::string fields = WireText(body);
  std::string received;
  CurlList headers(curl_slist_append(nullptr, kFormContentType));
  curl_easy_setopt(easy.get(), CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_POST, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, fields.c_str());
  // POSTFIELDS does not copy, so fields must outlive perform. The explicit size also lets embedded
  // zero bytes be sent.
  curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(fields.size()));
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, CollectReply);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &received);
  if (!PerformWithStatus200(easy.get())) return false;
  *reply = ReplyText(received);
  return true;
}

bool CCurlTransport::Upload(const std::u16string& url, const std::u16string& parentFolder,
                            const std::u16string& filePath, std::u16string* reply,
                            CProgressReceiver* progress) {
  base::CFile file;
  // A file that cannot be opened gives -1 and fails the upload.
  int64_t size = file.OpenForReading(filePath) ? file.Size() : -1;
  if (size < 0) return false;
  CurlList connectTo = ConnectToList(m_testRoute);
  CurlEasy easy = NewEasy(m_testRoute, connectTo.get());
  if (!easy) return false;
  std::string address = base::Utf16ToUtf8(url);
  CurlMime form(curl_mime_init(easy.get()));
  curl_mimepart* parent = curl_mime_addpart(form.get());
  curl_mime_name(parent, "parent_dir");
  std::string parentText = WireText(parentFolder);
  curl_mime_data(parent, parentText.data(), parentText.size());
  curl_mimepart* filePart = curl_mime_addpart(form.get());
  curl_mime_name(filePart, "file");
  curl_mime_filename(filePart, base::Utf16ToUtf8(UploadFileName(filePath)).c_str());
  curl_mime_type(filePart, "application/octet-stream");
  // The declared size lets libcurl send a Content-Length and pull the body in chunks through
  // ReadUploadFile from the open file.
  curl_mime_data_cb(filePart, size, ReadUploadFile, nullptr, nullptr, &file);
  std::string received;
  CurlList headers(curl_slist_append(nullptr, kCurlMultipartContentType));
  curl_easy_setopt(easy.get(), CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_MIMEPOST, form.get());
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, CollectReply);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, ReportUpload);
  // The receiver may be null; ReportUpload checks it before posting.
  curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, progress);
  if (!PerformWithStatus200(easy.get())) return false;
  *reply = ReplyText(received);
  return true;
}

}  // namespace gallery

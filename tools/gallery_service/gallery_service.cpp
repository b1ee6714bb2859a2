/*
 * Runs the gallery as two HTTP servers: an httplib backend on a loopback port that holds the
 * routes, and a CFrontServer on the public address that forwards to it. Start must go in order:
 * data folder, log, backend limits and routes, backend bound and listening on its own thread, then
 * the front given the backend's port. Each route decodes the target, asks CGalleryStore for XML, a
 * package file, a block or an upload, and maps the store's answer to a status. Stop tears down in
 * reverse, front before backend. The base URL fixed after Start is put into every address the
 * catalogue and search hand out.
 */
#include "tools/gallery_service/gallery_service.h"

#include <httplib.h>
#include <signal.h>

#include <chrono>

#include "shared/base/file.h"
#include "shared/base/text.h"
#include "tools/gallery_service/front_server.h"
#include "tools/gallery_service/request_target.h"

namespace galleryservice {

namespace {

// Room for the multipart framing around an uploaded file of the largest size allowed.
constexpr int64_t kMultipartAllowance = 64 * 1024;
// Most bytes read from a package file per call of the content provider, so a large package is
// streamed instead of held in memory.
constexpr size_t kPackageBlock = 64 * 1024;

// Every refusal goes out as a short plain-text body with its status.
void AnswerStatus(httplib::Response& response, int status, const char* text) {
  response.status = status;
  response.set_content(text, "text/plain");
}

// The part of a decoded path after `prefix`, or false when the path does not start so.
bool PathAfter(const httplib::Request& request, std::u16string_view prefix, std::u16string* rest) {
  // The target is percent-decoded before comparing, so "/packages/%44oors.zip" matches
  // "/packages/" and leaves "Doors.zip"; compare clamps its length, so a path shorter than the
  // prefix simply fails.
  std::u16string path = DecodeTargetPath(request.target);
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  *rest = path.substr(prefix.size());
  return true;
}

}  // namespace

// m_store is built from m_settings.dataFolder, which works only because m_settings is declared
// before m_store. The backend exists from here on, so Stop can always reach it.
CGalleryService::CGalleryService(ServiceSettings settings)
    : m_settings(std::move(settings)),
      m_store(m_settings.dataFolder),
      m_backend(std::make_unique<httplib::Server>()) {}

// Stop copes with a service that never started: no front to stop, and a thread that is not
// joinable.
CGalleryService::~CGalleryService() { Stop(); }

bool CGalleryService::Start(std::string* error) {
  // A client that goes away while TLS writes to it must end that write, not the process.
  signal(SIGPIPE, SIG_IGN);
  if (!base::CreateFolders(m_settings.dataFolder)) {
    *error = "cannot create the data folder";
    return false;
  }
  if (!m_log.Open(m_settings.logFile)) {
    *error = "cannot create the log file";
    return false;
  }
  // At least one thread, even when the settings ask for zero or fewer.
  const int threads = std::max(1, m_settings.threads);
  // Front and backend use the same limit. With the default 32 MiB cap: 33554432 + 65536 = 33619968
  // bytes.
  const int64_t bodyLimit = m_settings.uploadCap + kMultipartAllowance;
  // The backend pool gets one thread more than the number of connections the front serves at a
  // time.
  m_backend->new_task_queue = [threads] { return new httplib::ThreadPool(threads + 1); };
  // One request per backend connection, matching the single request the front forwards on each
  // connection.
  m_backend->set_keep_alive_max_count(1);
  m_backend->set_payload_max_length(static_cast<size_t>(bodyLimit));
  // The front reads answers at the pace a fault rule sets; the backend must wait for it.
  m_backend->set_write_timeout(3600);
  // Routes must be in place before the server listens.
  AddRoutes();
  // Loopback only, with a port chosen by the system; only the front connects here, and the number
  // is passed to it below.
  int backendPort = m_backend->bind_to_any_port("127.0.0.1");
  if (backendPort <= 0) {
    *error = "cannot open the backend port";
    return false;
  }
  // listen_after_bind blocks until stop, so it gets a thread of its own.
  m_backendThread = std::thread([this] { m_backend->listen_after_bind(); });
  // Stopping a server that has not yet begun to listen would not stop it.
  for (int i = 0; i < 500 && !m_backend->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  FrontSettings front;
  front.address = m_settings.address;
  front.port = m_settings.port;
  front.tlsCertificate = m_settings.tlsCertificate;
  front.tlsKey = m_settings.tlsKey;
  front.bodyLimit = bodyLimit;
  front.threads = threads;
  front.rules = m_settings.rules;
  // The control file lives in the data folder, so every instance sharing the folder reads the same
  // fault rules.
  front.controlFile = m_store.ControlFile();
  m_front = std::make_unique<CFrontServer>(std::move(front), &m_log, backendPort);
  m_port = m_front->Start(error);
  // The front has already written the reason into `error`; Stop still has to end the backend that
  // is listening.
  if (m_port == 0) {
    Stop();
    return false;
  }
  if (!m_settings.publicUrl.empty()) {
    m_baseUrl = m_settings.publicUrl;
    while (!m_baseUrl.empty() && m_baseUrl.back() == '/') m_baseUrl.pop_back();
  } else {
    bool tls = !m_settings.tlsCertificate.empty();
    std::string host = m_settings.address == "0.0.0.0" ? "127.0.0.1" : m_settings.address;
    m_baseUrl = (tls ? "https://" : "http://") + host + ":" + std::to_string(m_port);
  }
  return true;
}

void CGalleryService::Stop() {
  // The front goes first, so no new request reaches the backend while it is stopping.
  if (m_front) m_front->Stop();
  m_front.reset();
  m_backend->stop();
  // Joined last: listen_after_bind returns only after stop.
  if (m_backendThread.joinable()) m_backendThread.join();
}

void CGalleryService::AddRoutes() {
  // Turns a member function into an httplib handler that captures `this`; the service must outlive
  // the backend, which the destructor's Stop ensures.
  auto bind = [this](void (CGalleryService::*answer)(const httplib::Request&, httplib::Response&)) {
    return [this, answer](const httplib::Request& q, httplib::Response& r) { (this->*answer)(q, r); };
  };
  m_backend->Post("/oss/gallery_download_url", bind(&CGalleryService::AnswerCatalogue));
  m_backend->Get("/oss/gallery_download_url", bind(&CGalleryService::AnswerCatalogue));
  m_backend->Post("/gallery/search_gallery", bind(&CGalleryService::AnswerSearch));
  m_backend->Get("/gallery/search_gallery", bind(&CGalleryService::AnswerSearch));
  m_backend->Post("/oss/mini_uploadfile", bind(&CGalleryService::AnswerUpload));
  // httplib matches these patterns as regular expressions, so ".+" requires a nonempty rest after
  // the prefix.
  m_backend->Get("/packages/.+", bind(&CGalleryService::AnswerPackage));
  m_backend->Get("/blocks/.+", bind(&CGalleryService::AnswerBlock));
}

// Every catalogue request gets the same answer, whatever its query or body.
void CGalleryService::AnswerCatalogue(const httplib::Request&, httplib::Response& response) {
  response.set_content(m_store.CatalogueXml(m_baseUrl), "text/xml; charset=utf-8");
}

void CGalleryService::AnswerSearch(const httplib::Request& request, httplib::Response& response) {
  // The gallery puts the text in the query; a form body is read when the query has none.
  std::string_view path, query;
  // search_content is read from the query first; only a query without it falls back to a
  // form-encoded body. excepts, below, is read from the query alone.
  SplitTarget(request.target, &path, &query);
  std::string raw;
  if (!FindQueryValue(query, "search_content", &raw)) FindQueryValue(request.body, "search_content", &raw);
  std::u16string text = DecodeOutsideText(PercentDecode(raw, true));
  std::vector<std::u16string> excepts;
  std::u16string exceptList = DecodeQueryValue(request.target, "excepts");
  // Splits on commas and drops empty pieces: "a,,b" gives "a" and "b", "a," gives "a", and an
  // empty list gives none, because the first pass finds comma == start == 0.
  for (size_t start = 0; start <= exceptList.size();) {
    size_t comma = std::min(exceptList.find(u',', start), exceptList.size());
    if (comma > start) excepts.push_back(exceptList.substr(start, comma - start));
    start = comma + 1;
  }
  response.set_content(m_store.SearchXml(text, excepts, m_baseUrl), "text/xml; charset=utf-8");
}

void CGalleryService::AnswerUpload(const httplib::Request& request, httplib::Response& response) {
  std::string_view path, query;
  SplitTarget(request.target, &path, &query);
  std::string rawUser;
  // user_id comes only from the query; the file itself must arrive as a multipart part named
  // "file".
  if (!FindQueryValue(query, "user_id", &rawUser) || !request.has_file("file")) {
    return AnswerStatus(response, 400, "an upload needs user_id and a file part\n");
  }
  httplib::MultipartFormData file = request.get_file_value("file");
  std::u16string parentDir;
  // parent_dir is optional and taken from the content of a multipart part, not from the query.
  if (request.has_file("parent_dir")) {
    parentDir = DecodeOutsideText(request.get_file_value("parent_dir").content);
  }
  switch (m_store.StoreUpload(DecodeOutsideText(PercentDecode(rawUser, true)), parentDir,
                              DecodeOutsideText(file.filename), file.content,
                              m_settings.uploadCap)) {
    case UploadResult::kStored:
      return AnswerStatus(response, 200, "ok\n");
    case UploadResult::kBadName:
      return AnswerStatus(response, 400, "refused name\n");
    // 413 covers files above the cap that still fit within the body limit's allowance for
    // multipart framing.
    case UploadResult::kTooLarge:
      return AnswerStatus(response, 413, "file larger than the upload cap\n");
    case UploadResult::kNotWritten:
      return AnswerStatus(response, 500, "not stored\n");
  }
}

void CGalleryService::AnswerPackage(const httplib::Request& request, httplib::Response& response) {
  constexpr std::u16string_view kExtension = u".zip";
  std::u16string name;
  LibraryPackage library;
  // Only "<library>.zip" with a nonempty library name is accepted: "Doors.zip" looks up "Doors",
  // while ".zip" is refused by the length check. The version in the request is never read, so the
  // newest package is always served.
  if (!PathAfter(request, u"/packages/", &name) || name.size() <= kExtension.size() ||
      name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0 ||
      !m_store.FindLibrary(name.substr(0, name.size() - kExtension.size()), &library)) {
    return AnswerStatus(response, 404, "no such package\n");
  }
  // The file is opened once: a version published meanwhile replaces the name, not these bytes.
  auto file = std::make_shared<base::CFile>();
  // -1 both when the file cannot be opened and when its size cannot be read.
  int64_t size = file->OpenForReading(library.path) ? file->Size() : -1;
  if (size < 0) return AnswerStatus(response, 404, "no such package\n");
  // httplib calls the provider with the offset and the bytes still owed; each call sends at most
  // 64 KiB and returns false on a short read or a failed write, which ends the answer.
  response.set_content_provider(
      static_cast<size_t>(size), "application/zip",
      [file](size_t offset, size_t length, httplib::DataSink& sink) {
        std::string block(std::min(length, kPackageBlock), '\0');
        return file->ReadAt(offset, block.data(), block.size()) &&
               sink.write(block.data(), block.size());
      });
}

void CGalleryService::AnswerBlock(const httplib::Request& request, httplib::Response& response) {
  std::u16string rest;
  std::string bytes;
  size_t first = 0, second = 0;
  // "/blocks/Doors/Single/d1.dwg" splits at its first two slashes into "Doors", "Single" and
  // "d1.dwg"; any further slash stays in the file part for ReadBlock to judge.
  bool found = PathAfter(request, u"/blocks/", &rest) &&
               (first = rest.find(u'/')) != std::u16string::npos &&
               (second = rest.find(u'/', first + 1)) != std::u16string::npos &&
               m_store.ReadBlock(std::u16string_view(rest).substr(0, first),
                                 std::u16string_view(rest).substr(first + 1, second - first - 1),
                                 std::u16string_view(rest).substr(second + 1), &bytes);
  if (!found) return AnswerStatus(response, 404, "no such block\n");
  // The whole block is held in memory; the store caps how large it may be.
  response.set_content(bytes, "application/octet-stream");
}

}  // namespace galleryservice

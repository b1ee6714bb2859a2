/*
 * Performs downloads, form posts and multipart uploads over WinHTTP. Each call splits the URL,
 * builds a CRequest whose three handles are opened in a chain and closed in reverse when it leaves
 * scope, sends the request, and drains the reply through ReadAvailable into a CDownloadSink or a
 * capped string. Download and form post succeed only when the status text equals "200" and the
 * whole reply was read; upload succeeds once the whole body is written, whatever the reply.
 */
#include "gallery/net/winhttp_transport_win32.h"

#include <windows.h>
#include <winhttp.h>

#include <cstdio>
#include <new>
#include <vector>

#include "gallery/net/http_wire.h"
#include "gallery/net/transfer_steps.h"
#include "shared/base/text.h"
#include "shared/base/wide_text.h"

namespace gallery {

namespace {

// Owns one WinHTTP handle and closes it on destruction; copying is deleted so no handle is closed
// twice.
class CHttpHandle {
 public:
  explicit CHttpHandle(HINTERNET handle) : m_handle(handle) {}
  ~CHttpHandle() {
    if (m_handle) WinHttpCloseHandle(m_handle);
  }
  CHttpHandle(const CHttpHandle&) = delete;
  CHttpHandle& operator=(const CHttpHandle&) = delete;
  HINTERNET get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }

 private:
  HINTERNET m_handle;
};

// Relies on wchar_t being 16 bits, as on Windows, so UTF-16 text passes to the W functions without
// conversion.
const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// Session, connection and request for one call.
struct CRequest {
  // Each handle is opened only when the one before it opened, so a failure leaves the later
  // handles null and callers need test only `request`.
  CRequest(const char16_t* agent, const UrlParts& parts, const wchar_t* verb, DWORD flags)
      : session(WinHttpOpen(Wide(agent), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0)),
        connection(session ? WinHttpConnect(session.get(), base::AsWide(parts.host), parts.port, 0)
                           : nullptr),
        request(connection ? WinHttpOpenRequest(connection.get(), verb, base::AsWide(object = parts.Object()),
                                                nullptr, WINHTTP_NO_REFERER,
                                                WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                flags | (parts.secure ? WINHTTP_FLAG_SECURE : 0))
                           : nullptr) {}
  // Declared before the handles, so it is constructed before the request initializer assigns it
  // and destroyed only after the handles are closed.
  std::u16string object;
  // Members are destroyed in reverse order, so the request closes before its connection and the
  // connection before the session.
  CHttpHandle session;
  CHttpHandle connection;
  CHttpHandle request;
};

std::u16string QueryText(HINTERNET request, DWORD what) {
  wchar_t text[64] = {};
  // The size is in bytes, 128 for 64 characters; a longer header value makes the query fail and
  // yields an empty string.
  DWORD size = sizeof text;
  if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return u"";
  }
  return base::ToU16(text);
}

// Returns -1 when no Content-Length arrives or it holds anything but digits: "2048" gives 2048,
// "2048 " gives -1.
int64_t AnnouncedLength(HINTERNET request) {
  std::u16string text = QueryText(request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (text.empty()) return -1;
  int64_t length = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return -1;
    length = length * 10 + (c - u'0');
  }
  return length;
}

// Asks how much is there, reads that much, hands it on; until nothing is left. False when
// asking or reading fails, or `use` refuses a piece.
template <typename Use>
bool ReadAvailable(HINTERNET request, Use use) {
  std::vector<char> buffer;
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) {
      std::printf("Error %lu in WinHttpQueryDataAvailable.\n", GetLastError());
      return false;
    }
    if (available == 0) return true;
    try {
      // The buffer only grows, to the largest amount offered so far, and is reused for every later
      // piece.
      if (buffer.size() < available) buffer.resize(available);
    } catch (const std::bad_alloc&) {
      std::printf("Out of memory\n");
      return false;
    }
    DWORD got = 0;
    // Reads exactly what was reported available; a read of zero bytes is also taken as the end.
    if (!WinHttpReadData(request, buffer.data(), available, &got)) return false;
    if (got == 0) return true;
    if (!use(buffer.data(), got)) return false;
  }
}

}  // namespace

bool CWinHttpTransport::Download(const std::u16string& url, const std::u16string& target,
                                 CProgressReceiver* progress, uint16_t taskId) {
  UrlParts parts;
  if (!CrackUrl(url, true, &parts)) return false;
  // WINHTTP_FLAG_ESCAPE_DISABLE keeps WinHTTP from escaping the object name, and
  // WINHTTP_FLAG_REFRESH asks that no cached copy be served.
  CRequest call(kReaderAgent, parts, L"GET", WINHTTP_FLAG_REFRESH | WINHTTP_FLAG_ESCAPE_DISABLE);
  if (!call.request) return false;
  DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_ALWAYS;
  // The option's result is not checked; a failure leaves WinHTTP's default redirect policy in
  // place.
  WinHttpSetOption(call.request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);
  // -1 as the header length tells WinHTTP the header text is zero-terminated.
  if (!WinHttpSendRequest(call.request.get(), Wide(kDownloadHeaderLines), static_cast<DWORD>(-1),
                          WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(call.request.get(), nullptr)) {
    return false;
  }
  CDownloadSink sink(progress, taskId, GetTickCount64());
  // The temporary file is created before the status is checked; on any status other than "200" the
  // function returns before Finish, so Commit never replaces the target.
  if (!sink.Begin(target) || QueryText(call.request.get(), WINHTTP_QUERY_STATUS_CODE) != u"200") {
    return false;
  }
  bool read = ReadAvailable(call.request.get(), [&](const char* data, DWORD count) {
    return sink.Write(data, count, GetTickCount64());
  });
  // A failed read skips Finish, so a cut-off body never replaces the target; Finish then checks
  // the byte count against Content-Length.
  return read && sink.Finish(AnnouncedLength(call.request.get()));
}

bool CWinHttpTransport::PostForm(const std::u16string& url, const std::u16string& body,
                                 std::u16string* reply) {
  UrlParts parts;
  if (!CrackUrl(url, true, &parts)) return false;
  CRequest call(kWinHttpPostAgent, parts, L"Post", 0);
  if (!call.request) return false;
  std::string fields = WireText(body);
  std::u16string header = base::Utf8ToUtf16(kFormContentType);
  // The form goes as the request's optional data with the total length equal to its size, so no
  // WinHttpWriteData call follows.
  if (!WinHttpSendRequest(call.request.get(), base::AsWide(header), static_cast<DWORD>(-1),
                          fields.empty() ? WINHTTP_NO_REQUEST_DATA : fields.data(),
                          static_cast<DWORD>(fields.size()), static_cast<DWORD>(fields.size()), 0) ||
      !WinHttpReceiveResponse(call.request.get(), nullptr)) {
    return false;
  }
  std::string received;
  bool read = ReadAvailable(call.request.get(), [&](const char* data, DWORD count) {
    return AppendReply(&received, data, count);
  });
  *reply = ReplyText(received);
  return read && QueryText(call.request.get(), WINHTTP_QUERY_STATUS_CODE) == u"200";
}

bool CWinHttpTransport::Upload(const std::u16string& url, const std::u16string& parentFolder,
                               const std::u16string& filePath, std::u16string* reply,
                               CProgressReceiver* progress) {
  // A path with no backslash is refused before anything is opened.
  if (filePath.find(u'\\') == std::u16string::npos) return false;
  base::CFile file;
  int64_t size = file.OpenForReading(filePath) ? file.Size() : -1;
  UrlParts parts;
  if (size < 0 || !CrackUrl(url, true, &parts)) return false;
  CRequest call(kWinHttpUploadAgent, parts, L"Post", WINHTTP_FLAG_REFRESH);
  if (!call.request) return false;
  std::u16string contentType = kMultipartContentTypeFormat;
  // The %s in the format is replaced by kMultipartBoundary.
  contentType.replace(contentType.find(u"%s"), 2, base::Utf8ToUtf16(kMultipartBoundary));
  WinHttpAddRequestHeaders(call.request.get(), base::AsWide(contentType), static_cast<DWORD>(-1),
                           WINHTTP_ADDREQ_FLAG_ADD);
  std::string head = MultipartHead(parentFolder, UploadFileName(filePath));
  // The declared total is MultipartLength of the same head and file size that SendMultipartBody
  // writes, so WinHTTP's expected byte count and the body agree.
  DWORD total = static_cast<DWORD>(MultipartLength(head, static_cast<uint64_t>(size)));
  // Sending no data but the full total length leaves the whole body to the WinHttpWriteData calls
  // below.
  if (!WinHttpSendRequest(call.request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                          WINHTTP_NO_REQUEST_DATA, 0, total, 0)) {
    return false;
  }
  bool sent = SendMultipartBody(head, file, static_cast<uint64_t>(size),
                                [&](const void* data, uint32_t count) {
                                  DWORD written = 0;
                                  // A partial write counts as a failure, since the body must reach
                                  // the declared total.
                                  return WinHttpWriteData(call.request.get(), data, count, &written) &&
                                         written == count;
                                },
                                progress);
  if (!sent) return false;
  // Success is the whole body sent; the reply is read as it comes, its status not examined.
  std::string received;
  if (WinHttpReceiveResponse(call.request.get(), nullptr)) {
    ReadAvailable(call.request.get(), [&](const char* data, DWORD count) {
      return AppendReply(&received, data, count);
    });
  }
  *reply = ReplyText(received);
  return true;
}

}  // namespace gallery

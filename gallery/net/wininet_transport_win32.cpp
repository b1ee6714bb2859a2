/*
 * Performs the same downloads, form posts and multipart uploads over WinINet. CConnection holds
 * the session and the host connection, each call opens its own request handle on it, and
 * CInternetHandle closes every handle when the call returns. Downloads read the body in pieces
 * into a CDownloadSink and need status "200"; form posts send the body with HttpSendRequestW,
 * while uploads stream the multipart body between HttpSendRequestExW and HttpEndRequestW. Replies
 * are gathered by ReadReply under the AppendReply cap.
 */
#include "gallery/net/wininet_transport_win32.h"

#include <windows.h>
#include <wininet.h>

#include <cwchar>

#include "gallery/net/http_wire.h"
#include "gallery/net/transfer_steps.h"
#include "shared/base/text.h"
#include "shared/base/wide_text.h"

namespace gallery {

namespace {

// Owns one WinINet handle and closes it when destroyed; copies are deleted so it is closed only
// once.
class CInternetHandle {
 public:
  explicit CInternetHandle(HINTERNET handle) : m_handle(handle) {}
  ~CInternetHandle() {
    if (m_handle) InternetCloseHandle(m_handle);
  }
  CInternetHandle(const CInternetHandle&) = delete;
  CInternetHandle& operator=(const CInternetHandle&) = delete;
  HINTERNET get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }

 private:
  HINTERNET m_handle;
};

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// A session and a connection to the URL's host; the request is opened by the caller.
struct CConnection {
  // INTERNET_OPEN_TYPE_PRECONFIG takes the proxy settings from the system configuration; the
  // connection is attempted only when the session opened.
  CConnection(const char16_t* agent, const UrlParts& parts)
      : session(InternetOpenW(Wide(agent), INTERNET_OPEN_TYPE_PRECONFIG, L"", nullptr, 0)),
        connection(session ? InternetConnectW(session.get(), base::AsWide(parts.host), parts.port,
                                              nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 1)
                           : nullptr) {}
  // session is declared first, so it is destroyed last, after the connection that depends on it.
  CInternetHandle session;
  CInternetHandle connection;
};

std::u16string QueryText(HINTERNET request, DWORD what) {
  wchar_t text[64] = {};
  // Bytes, not characters: 64 characters give 128 bytes, and a longer value fails the query and
  // yields an empty string.
  DWORD size = sizeof text;
  if (!HttpQueryInfoW(request, what, text, &size, nullptr)) return u"";
  return base::ToU16(text);
}

// Digits only: "512" gives 512, while a missing or non-numeric header gives -1, which Finish
// treats as no length to check.
int64_t AnnouncedLength(HINTERNET request) {
  std::u16string text = QueryText(request, HTTP_QUERY_CONTENT_LENGTH);
  if (text.empty()) return -1;
  int64_t length = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return -1;
    length = length * 10 + (c - u'0');
  }
  return length;
}

// Reads the reply until a read returns no bytes; false when a read fails or it grows too big.
bool ReadReply(HINTERNET request, std::string* reply) {
  char buffer[1024];
  // got is declared in the loop header and set by each read; a read of zero bytes is the end of
  // the reply.
  for (DWORD got = 0;; ) {
    if (!InternetReadFile(request, buffer, sizeof buffer, &got)) return false;
    if (got == 0) return true;
    if (!AppendReply(reply, buffer, got)) return false;
  }
}

}  // namespace

bool CWinInetTransport::Download(const std::u16string& url, const std::u16string& target,
                                 CProgressReceiver* progress, uint16_t taskId) {
  UrlParts parts;
  // Here the URL is escaped with EscapeUrl before it is split, unlike in the other two calls of
  // this file.
  if (!CrackUrl(EscapeUrl(url), false, &parts)) return false;
  CConnection connection(kReaderAgent, parts);
  if (!connection.connection) return false;
  DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | (parts.secure ? INTERNET_FLAG_SECURE : 0);
  std::u16string object = parts.Object();
  // Declared after the connection, so the request handle closes before the connection and the
  // session.
  CInternetHandle request(HttpOpenRequestW(connection.connection.get(), L"GET",
                                           base::AsWide(object), L"HTTP/1.0", nullptr, nullptr,
                                           flags, 1));
  if (!request) return false;
  CDownloadSink sink(progress, taskId, GetTickCount64());
  // The temporary file is created before the request is sent, so a target folder that cannot take
  // it ends the call before any network traffic.
  if (!sink.Begin(target)) return false;
  if (!HttpSendRequestW(request.get(), Wide(kDownloadHeaderBlock),
                        static_cast<DWORD>(std::char_traits<char16_t>::length(kDownloadHeaderBlock)),
                        nullptr, 0) ||
      QueryText(request.get(), HTTP_QUERY_STATUS_CODE) != u"200") {
    return false;
  }
  // Each read fills at most the whole buffer, and the sink takes exactly the got bytes of it.
  char buffer[1025];
  for (DWORD got = 0;;) {
    if (!InternetReadFile(request.get(), buffer, sizeof buffer, &got)) return false;
    if (got == 0) break;
    if (!sink.Write(buffer, got, GetTickCount64())) return false;
  }
  // Content-Length is queried after the body has been read; -1 leaves the length unchecked.
  return sink.Finish(AnnouncedLength(request.get()));
}

bool CWinInetTransport::PostForm(const std::u16string& url, const std::u16string& body,
                                 std::u16string* reply) {
  UrlParts parts;
  if (!CrackUrl(url, true, &parts)) return false;
  CConnection connection(kReaderAgent, parts);
  if (!connection.connection) return false;
  std::u16string object = parts.Object();
  // Never asks for a secure connection: https addresses are not reached this way.
  CInternetHandle request(HttpOpenRequestW(connection.connection.get(), L"POST",
                                           base::AsWide(object), L"HTTP/1.0", nullptr, nullptr,
                                           INTERNET_FLAG_NO_CACHE_WRITE, 1));
  if (!request) return false;
  std::string fields = WireText(body);
  // The form is the request's optional data; no extra headers are passed with it.
  if (!HttpSendRequestW(request.get(), nullptr, 0, fields.data(), static_cast<DWORD>(fields.size()))) {
    return false;
  }
  std::string received;
  bool read = ReadReply(request.get(), &received);
  *reply = ReplyText(received);
  // The reply is set even when reading failed; success needs the whole read and a "200" status.
  return read && QueryText(request.get(), HTTP_QUERY_STATUS_CODE) == u"200";
}

bool CWinInetTransport::Upload(const std::u16string& url, const std::u16string& parentFolder,
                               const std::u16string& filePath, std::u16string* reply,
                               CProgressReceiver* progress) {
  // A path with no backslash is refused before anything is opened.
  if (filePath.find(u'\\') == std::u16string::npos) return false;
  base::CFile file;
  int64_t size = file.OpenForReading(filePath) ? file.Size() : -1;
  UrlParts parts;
  // The file is opened and sized before the URL is split; a size below zero means it could not be
  // opened.
  if (size < 0 || !CrackUrl(url, false, &parts)) return false;
  CConnection connection(kWinInetUploadAgent, parts);
  if (!connection.connection) return false;
  std::u16string object = parts.Object();
  // A null version lets WinINet use its default HTTP version, and INTERNET_FLAG_EXISTING_CONNECT
  // asks it to reuse an existing connection object where it can.
  CInternetHandle request(HttpOpenRequestW(connection.connection.get(), L"POST",
                                           base::AsWide(object), nullptr, nullptr, nullptr,
                                           INTERNET_FLAG_EXISTING_CONNECT, 1));
  if (!request) return false;
  std::u16string contentType = kMultipartContentTypeFormat;
  contentType.replace(contentType.find(u"%s"), 2, base::Utf8ToUtf16(kMultipartBoundary));
  // HTTP_ADDREQ_FLAG_ADD_IF_NEW adds the Content-Type only if the request does not already carry
  // one.
  HttpAddRequestHeadersW(request.get(), base::AsWide(contentType), static_cast<DWORD>(-1),
                         HTTP_ADDREQ_FLAG_ADD_IF_NEW);
  std::string head = MultipartHead(parentFolder, UploadFileName(filePath));
  INTERNET_BUFFERSW buffers{};
  buffers.dwStructSize = sizeof buffers;
  // dwBufferTotal declares the body length up front; it is the same MultipartLength that
  // SendMultipartBody's writes add up to.
  buffers.dwBufferTotal = static_cast<DWORD>(MultipartLength(head, static_cast<uint64_t>(size)));
  // HttpSendRequestExW starts the request without the body; the body follows through
  // InternetWriteFile and HttpEndRequestW completes the request.
  if (!HttpSendRequestExW(request.get(), &buffers, nullptr, 0, 1)) return false;
  bool sent = SendMultipartBody(head, file, static_cast<uint64_t>(size),
                                [&](const void* data, uint32_t count) {
                                  DWORD written = 0;
                                  return InternetWriteFile(request.get(), data, count, &written) &&
                                         written == count;
                                },
                                progress);
  // The reply is read only after HttpEndRequestW has succeeded.
  if (!sent || !HttpEndRequestW(request.get(), nullptr, 0, 1)) return false;
  std::string received;
  bool read = ReadReply(request.get(), &received);
  *reply = ReplyText(received);
  // The status is not examined: a complete read of the reply is success.
  return read;
}

}  // namespace gallery

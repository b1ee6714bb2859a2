// What the three HTTP transports put on the wire and how they read what comes back: agents,
// the header block, URL escaping and cracking, body texts, the multipart head and tail, and
// the progress values. Shared by the libcurl, WinINet and WinHTTP transports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gallery {

// Transport numbers, as stored in "FNetUseInet".
enum Transport : int { kWinInet = 0, kWinHttp = 1, kCurl = 2 };

// The three header lines of the WinINet and WinHTTP downloads. WinINet takes the block as it
// stands; WinHTTP refuses a block that starts with an empty line (error 12153), so it gets
// the same three lines in their CRLF form and the server sees the same head from both.
inline constexpr char16_t kDownloadHeaderBlock[] = u"\napp:'Tessel'\nversion:'1.0'\ndevice:'windows'\n\r";
inline constexpr char16_t kDownloadHeaderLines[] = u"app:'Tessel'\r\nversion:'1.0'\r\ndevice:'windows'\r\n";
inline constexpr char16_t kReaderAgent[] = u"Raw HTML Reader";      // WinINet, WinHTTP download
inline constexpr char16_t kWinHttpPostAgent[] = u"TESSELPOST SESSION";
inline constexpr char16_t kWinHttpUploadAgent[] = u"TESSELPOST";
inline constexpr char16_t kWinInetUploadAgent[] = u"TESSELUPLOAD";
inline constexpr char kCurlAgentHeader[] = "User-Agent:TESSEL;charset=utf-8";
inline constexpr char kFormContentType[] = "Content-Type: application/x-www-form-urlencoded";
inline constexpr char kCurlMultipartContentType[] = "Content-Type:  multipart/form-data";
inline constexpr char kMultipartBoundary[] = "---------------------------9f8l4g924h1Ei7Zmy8w";
// The WinINet and WinHTTP uploads add this header (the boundary in place of %s).
inline constexpr char16_t kMultipartContentTypeFormat[] =
    u"Content-Type: multipart/form-data; boundary=%s\r\n";
// A parent folder value starting with it sends the file part alone, named by the rest.
inline constexpr char16_t kFilePartOnlyMarker[] = u"$?/*$";

// Upload file blocks and the limit on the longest escaped URL (with its terminating zero).
inline constexpr size_t kUploadBlock = 65536;
inline constexpr size_t kUrlCapacity = 1024;
// A form reply beyond this is refused rather than held in memory.
inline constexpr size_t kMaxReplyBytes = size_t(64) << 20;

// The URL in UTF-8 with every byte outside the safe set written as "%" and two lowercase hex
// digits; the URL unchanged when the escaped text would not fit kUrlCapacity.
std::u16string EscapeUrl(std::u16string_view url);

struct UrlParts {
  bool secure = false;  // https
  std::u16string host;
  uint16_t port = 0;
  std::u16string path;   // from the first "/" up to the query
  std::u16string extra;  // the query and fragment, from "?" or "#"
  std::u16string Object() const { return path + extra; }
};
// Splits an http or https URL; with `decode`, percent-escapes in the path and extra part are
// decoded (as UTF-8). False for another scheme, a bad port, or a part longer than 1024.
bool CrackUrl(std::u16string_view url, bool decode, UrlParts* parts);

// The libcurl form post's URL: "https://" when the port is 443, otherwise "http://" (any
// other port dropped), then host, path and query, in the ANSI code page.
std::string CurlPostUrl(const UrlParts& parts);

// A wide text bound for a request body: through the ANSI code page to UTF-8, so characters
// the code page lacks arrive as '?'.
std::string WireText(std::u16string_view text);
// A reply body: the bytes up to the first NUL, as UTF-8.
std::u16string ReplyText(std::string_view bytes);

// The part of the path after its last backslash; empty without a backslash.
std::u16string UploadFileName(std::u16string_view filePath);
// The head of the multipart body (WinINet, WinHTTP), as wire text.
std::string MultipartHead(std::u16string_view parentFolder, std::u16string_view fileName);
std::string MultipartTail();

// Upload progress of the WinINet and WinHTTP transports: up to 85.
int64_t UploadProgressValue(uint64_t sent, uint64_t fileSize);

// Download progress of the WinINet and WinHTTP transports: at most one post per this while
// reading, and a last one when anything was received.
inline constexpr uint64_t kDownloadProgressIntervalMs = 400;

}  // namespace gallery

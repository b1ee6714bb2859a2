// Reading HTTP request heads exactly as clients send them. The service logs what arrived
// byte for byte and must accept what the gallery's three transports write, including verbs
// such as "Post", raw spaces and raw non-ASCII bytes in the target, and header lines without
// a blank after the colon. So heads are kept verbatim, and only the few facts the service
// acts on (method, target, body length, a header's value) are read out of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace galleryservice {

// Longest head accepted; longer ones are answered with 431.
constexpr size_t kMaxHeadBytes = 64 * 1024;

struct RequestHead {
  std::string requestLine;               // as received, without its line end
  std::string method;                    // as received: "Post" stays "Post"
  std::string target;                    // as received, may hold raw spaces and bytes >= 0x80
  std::string version;                   // "HTTP/1.0" or "HTTP/1.1"
  std::vector<std::string> headerLines;  // as received, in order, without line ends
};

// Size of the head at the start of `bytes` including the blank line that ends it; 0 while
// that blank line has not arrived. Lines may end in CR LF or in LF alone.
size_t FindHeadEnd(std::string_view bytes);

// Splits a complete head (as measured by FindHeadEnd) into its first line and its header
// lines. False for a head whose header lines are not "name: value" with a plain name, that
// continues a line (obsolete folding) or that holds NUL.
bool SplitHead(std::string_view head, std::string* firstLine, std::vector<std::string>* headerLines);

// A request head: "METHOD TARGET HTTP/1.x" where METHOD is letters, TARGET starts with "/"
// and may contain blanks (the last blank separates the version).
bool ParseRequestHead(std::string_view head, RequestHead* out);

// The value of the first header called `name` (compared without ASCII case), without the
// blanks around it; false when there is none.
bool FindHeaderValue(const std::vector<std::string>& headerLines, std::string_view name,
                     std::string* value);

enum class BodyLength { kNone, kLength, kChunked, kInvalid };
// How the request's body is framed: no body, a Content-Length (every Content-Length header
// must agree and be plain decimal), Transfer-Encoding (not supported by this service), or
// something that cannot be trusted.
BodyLength ReadBodyLength(const std::vector<std::string>& headerLines, int64_t* length);

// The status of a response head ("HTTP/1.1 200 OK"); 0 when it is not one.
int ParseStatusLine(std::string_view line);

}  // namespace galleryservice

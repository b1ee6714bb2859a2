/*
 * Reads the few facts the service needs out of raw HTTP heads without rewriting them. FindHeadEnd
 * measures a head in a growing buffer. SplitHead cuts a complete head into its first line and its
 * checked header lines, and ParseRequestHead and ReadBodyLength build on that split.
 * FindHeaderValue looks names up without ASCII case, and ParseStatusLine reads a single response
 * status line on its own.
 */
#include "tools/gallery_service/http_head.h"

#include "shared/base/text.h"

namespace galleryservice {

namespace {

// Only one trailing CR is removed, so a line ending in LF alone passes unchanged and "a\r\r" keeps
// one CR.
std::string_view WithoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Strips only spaces and tabs, the blanks allowed around a header value; other whitespace stays.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// RFC 9110 token characters, the only ones a header name may hold.
bool IsTokenCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A header line needs a non-empty token name directly before its first colon, so " Host: x" (a
// folded continuation) and ": x" are refused; the value may be empty, as in "X-Empty:".
bool IsHeaderLine(std::string_view line) {
  size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  for (char c : line.substr(0, colon)) {
    if (!IsTokenCharacter(c)) return false;
  }
  for (char c : line.substr(colon + 1)) {
    // Tabs are blanks; other control characters have no place in a value.
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

// At most 18 digits, so the largest accepted value, 999999999999999999, stays below the int64_t
// limit of about 9.22e18 and result never overflows; signs, blanks and empty text are refused.
bool ParseDecimal(std::string_view text, int64_t* value) {
  if (text.empty() || text.size() > 18) return false;
  int64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  *value = result;
  return true;
}

}  // namespace

// Checks the line before each LF; a line that is empty after dropping its CR ends the head, but
// only when it is not the very first line. For "GET / HTTP/1.1\r\n\r\n" the blank line's LF is at
// index 17, so 18 is returned.
size_t FindHeadEnd(std::string_view bytes) {
  size_t lineStart = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    if (WithoutCarriageReturn(bytes.substr(lineStart, i - lineStart)).empty() && lineStart > 0) {
      return i + 1;
    }
    lineStart = i + 1;
  }
  return 0;
}

bool SplitHead(std::string_view head, std::string* firstLine, std::vector<std::string>* headerLines) {
  // A NUL anywhere refuses the whole head, before any line is copied.
  if (head.find('\0') != std::string_view::npos) return false;
  std::vector<std::string> lines;
  size_t lineStart = 0;
  while (lineStart < head.size()) {
    size_t end = head.find('\n', lineStart);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = WithoutCarriageReturn(head.substr(lineStart, end - lineStart));
    lineStart = end + 1;
    if (line.empty()) break;  // the blank line that ends the head
    // The first line is kept without checks; every later line must pass IsHeaderLine, so an
    // obsolete folded line starting with a blank fails the whole head.
    if (!lines.empty() && !IsHeaderLine(line)) return false;
    lines.emplace_back(line);
  }
  // A head that begins with its blank line yields no lines and is refused.
  if (lines.empty()) return false;
  *firstLine = std::move(lines.front());
  headerLines->assign(std::make_move_iterator(lines.begin() + 1), std::make_move_iterator(lines.end()));
  return true;
}

bool ParseRequestHead(std::string_view head, RequestHead* out) {
  // Parses into a local and assigns *out only on success, so a refused head leaves *out unchanged.
  RequestHead parsed;
  if (!SplitHead(head, &parsed.requestLine, &parsed.headerLines)) return false;
  std::string_view line = parsed.requestLine;
  // Splitting at the first and the last blank lets the target hold blanks: "Post /a b HTTP/1.1"
  // gives method "Post", target "/a b" and version "HTTP/1.1". A line with one blank or none is
  // refused.
  size_t firstBlank = line.find(' ');
  size_t lastBlank = line.rfind(' ');
  if (firstBlank == std::string_view::npos || lastBlank == firstBlank) return false;
  std::string_view method = line.substr(0, firstBlank);
  std::string_view target = line.substr(firstBlank + 1, lastBlank - firstBlank - 1);
  std::string_view version = line.substr(lastBlank + 1);
  for (char c : method) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  // The length is checked after the letter loop; an empty method, from a request line starting
  // with a blank, fails here.
  if (method.empty() || method.size() > 16) return false;
  if (target.empty() || target.front() != '/') return false;
  // Blanks and bytes >= 0x80 pass; only control characters and DEL are refused.
  for (char c : target) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  if (version != "HTTP/1.0" && version != "HTTP/1.1") return false;
  parsed.method = method;
  parsed.target = target;
  parsed.version = version;
  *out = std::move(parsed);
  return true;
}

bool FindHeaderValue(const std::vector<std::string>& headerLines, std::string_view name,
                     std::string* value) {
  // The wanted name is lowercased again for every line; the first matching line wins even when
  // later lines repeat the header.
  for (const std::string& line : headerLines) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (base::AsciiLowerCopy(std::string_view(line).substr(0, colon)) == base::AsciiLowerCopy(name)) {
      *value = Trimmed(std::string_view(line).substr(colon + 1));
      return true;
    }
  }
  return false;
}

BodyLength ReadBodyLength(const std::vector<std::string>& headerLines, int64_t* length) {
  std::string ignored;
  // Any Transfer-Encoding header, whatever its value, decides the framing before Content-Length is
  // looked at.
  if (FindHeaderValue(headerLines, "Transfer-Encoding", &ignored)) return BodyLength::kChunked;
  bool found = false;
  int64_t agreed = 0;
  for (const std::string& line : headerLines) {
    size_t colon = line.find(':');
    std::string_view name = std::string_view(line).substr(0, colon);
    if (base::AsciiLowerCopy(name) != "content-length") continue;
    int64_t value = 0;
    if (!ParseDecimal(Trimmed(std::string_view(line).substr(colon + 1)), &value)) {
      return BodyLength::kInvalid;
    }
    // Repeated Content-Length headers are accepted only when equal: "5" and "5" give kLength 5,
    // "5" and "6" give kInvalid, and "+5" or "5 5" fail ParseDecimal.
    if (found && value != agreed) return BodyLength::kInvalid;
    found = true;
    agreed = value;
  }
  // *length is written only when the result is kLength.
  if (!found) return BodyLength::kNone;
  *length = agreed;
  return BodyLength::kLength;
}

int ParseStatusLine(std::string_view line) {
  line = WithoutCarriageReturn(line);
  // Needs at least "HTTP/1.x nnn" (12 characters) with a blank at index 8 and three digits at 9 to
  // 11. "HTTP/1.1 200 OK" gives 200; "HTTP/1.1 2000" fails because index 12 must be a blank when
  // present, and "HTTP/1.1 099" fails the 100 minimum.
  if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || line[8] != ' ') return 0;
  int64_t status = 0;
  if (!ParseDecimal(line.substr(9, 3), &status) || status < 100) return 0;
  if (line.size() > 12 && line[12] != ' ') return 0;
  return static_cast<int>(status);
}

}  // namespace galleryservice

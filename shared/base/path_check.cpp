#include "shared/base/path_check.h"

#include <vector>

#include "shared/base/text.h"

namespace base {
namespace {

constexpr size_t kMaxNameLength = 255;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsForbiddenInName(char16_t c) {
  if (c < 0x20) return true;
  switch (c) {
    case u'<': case u'>': case u':': case u'"': case u'/': case u'\\': case u'|': case u'?':
    case u'*':
      return true;
    default:
      return false;
  }
}

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0–COM9 and LPT0–LPT9 (also with the superscript
// digits Windows counts), whatever follows their first dot, and whatever blanks end them.
bool IsDeviceName(std::u16string_view name) {
  std::u16string_view stem = name.substr(0, name.find(u'.'));
  while (!stem.empty() && stem.back() == u' ') stem.remove_suffix(1);
  std::u16string lower = AsciiLowerCopy(stem);
  if (lower == u"con" || lower == u"prn" || lower == u"aux" || lower == u"nul" ||
      lower == u"conin$" || lower == u"conout$") {
    return true;
  }
  if (lower.size() != 4 || (lower.compare(0, 3, u"com") != 0 && lower.compare(0, 3, u"lpt") != 0)) {
    return false;
  }
  char16_t digit = lower[3];
  return (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
         digit == u'\u00B3';
}

bool SameName(std::u16string_view a, std::u16string_view b) {
#ifdef _WIN32
  return EqualsIgnoringAsciiCase(a, b);
#else
  return a == b;  // the host's names differ by case
#endif
}

// A path split into its start (drive "C:", UNC "\\server\share", "\" for a rooted path, empty
// for a relative one) and its folder names with "." and ".." resolved.
struct ResolvedPath {
  std::u16string start;
  std::vector<std::u16string> names;
};

bool Resolve(std::u16string_view path, ResolvedPath* resolved) {
  std::u16string text(path);
  for (char16_t& c : text) {
    if (c == u'/') c = u'\\';
  }
  size_t at = 0;
  if (text.size() >= 2 && text[0] == u'\\' && text[1] == u'\\') {
    size_t server = text.find(u'\\', 2);
    size_t share = server == std::u16string::npos ? server : text.find(u'\\', server + 1);
    at = share == std::u16string::npos ? text.size() : share;
    if (server == std::u16string::npos || server == 2 || at == server + 1) return false;
  } else if (text.size() >= 2 && text[1] == u':') {
    if (text.size() > 2 && text[2] != u'\\') return false;  // "C:x" depends on the drive's folder
    at = 2;
  } else if (!text.empty() && text[0] == u'\\') {
    at = 1;
  }
  resolved->start = AsciiLowerCopy(text.substr(0, at));
  resolved->names.clear();
  while (at < text.size()) {
    size_t end = text.find(u'\\', at);
    if (end == std::u16string::npos) end = text.size();
    std::u16string_view name(text.data() + at, end - at);
    at = end + 1;
    if (name.empty() || name == u".") continue;
    if (name == u"..") {
      if (resolved->names.empty()) return false;  // above the start
      resolved->names.pop_back();
      continue;
    }
    // Windows drops trailing dots and blanks: ".. " would climb, "..." would vanish.
    std::u16string_view trimmed = name;
    while (!trimmed.empty() && (trimmed.back() == u'.' || trimmed.back() == u' ')) {
      trimmed.remove_suffix(1);
    }
    if (trimmed.empty()) return false;
    resolved->names.emplace_back(trimmed);
  }
  return true;
}

}  // namespace

bool IsSafeName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  if (name.back() == u'.' || name.back() == u' ') return false;  // also "." and ".."
  for (char16_t c : name) {
    if (IsForbiddenInName(c)) return false;
  }
  return !IsDeviceName(name);
}

bool IsInsideRoot(std::u16string_view root, std::u16string_view path) {
  ResolvedPath base;
  ResolvedPath full;
  if (root.empty() || !Resolve(root, &base) || !Resolve(path, &full)) return false;
  if (base.start != full.start || full.names.size() < base.names.size()) return false;
  for (size_t i = 0; i < base.names.size(); ++i) {
    if (!SameName(base.names[i], full.names[i])) return false;
  }
  return true;
}

bool JoinInsideRoot(std::u16string_view root, std::u16string_view relative, std::u16string* out) {
  if (root.empty() || relative.empty() || IsSeparator(relative[0])) return false;
  std::u16string joined(root);
  if (IsSeparator(joined.back())) joined.pop_back();
  size_t at = 0;
  while (at < relative.size()) {
    size_t end = at;
    while (end < relative.size() && !IsSeparator(relative[end])) ++end;
    std::u16string_view name = relative.substr(at, end - at);
    at = end + 1;
    if (name.empty()) continue;  // a doubled or trailing separator
    if (!IsSafeName(name)) return false;
    joined += u'\\';
    joined += name;
  }
  *out = std::move(joined);
  return true;
}

}  // namespace base

// The platform code page converter on Windows: MultiByteToWideChar and
// WideCharToMultiByte, with no special flags.
#include <windows.h>

#include <climits>
#include <string>

#include "xml/text_transcoder_platform.h"

namespace xml_detail {

bool PlatformSupportsCodePage(int code_page) {
  return code_page == CP_ACP || IsValidCodePage(UINT(code_page));
}

std::u16string PlatformDecode(int code_page, std::string_view bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return {};
  int length = int(bytes.size());
  // The first call only measures the output and the second call fills it. Empty input, input too
  // long for an int length, or a failed call gives an empty string.
  int needed = MultiByteToWideChar(UINT(code_page), 0, bytes.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::u16string text(size_t(needed), u'\0');
  int written = MultiByteToWideChar(UINT(code_page), 0, bytes.data(), length,
                                    reinterpret_cast<wchar_t*>(text.data()), needed);
  // A failing second call leaves an empty result rather than a buffer of zeros.
  text.resize(size_t(written > 0 ? written : 0));
  return text;
}

std::string PlatformEncode(int code_page, std::u16string_view text, bool* lost) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const auto* units = reinterpret_cast<const wchar_t*>(text.data());
  int length = int(text.size());
  BOOL used_default = FALSE;
  // The used-default flag is requested only when the caller wants loss reported. Without a flag,
  // unmappable characters are replaced silently by the system default character.
  int needed = WideCharToMultiByte(UINT(code_page), 0, units, length, nullptr, 0, nullptr,
                                   lost ? &used_default : nullptr);
  if (needed <= 0) return {};
  std::string bytes(size_t(needed), '\0');
  int written = WideCharToMultiByte(UINT(code_page), 0, units, length, bytes.data(), needed,
                                    nullptr, lost ? &used_default : nullptr);
  bytes.resize(size_t(written > 0 ? written : 0));
  // `*lost` is only ever set to true here, never cleared.
  if (lost && used_default) *lost = true;
  return bytes;
}

}  // namespace xml_detail

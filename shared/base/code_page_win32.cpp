// Code pages on Windows: MultiByteToWideChar and WideCharToMultiByte, with no special flags.
#include <windows.h>

#include <climits>
#include <string>

#include "shared/base/text.h"

namespace base {

// Converts between bytes in a Windows code page and UTF-16 text through the system's two
// conversion calls, each called twice: once to size the result, once to fill it. Decoding returns
// empty on empty input or any failure. Encoding can report, through an optional flag, whether some
// characters had no form in the code page. It learns this from the system's default-character
// flag, or, for code pages that refuse that flag, by decoding its own result again and comparing.
bool IsCodePageSupported(int codePage) {
  return codePage == CP_ACP || IsValidCodePage(UINT(codePage));
}

std::u16string DecodeCodePage(int codePage, std::string_view bytes) {
  // The system calls take an int length, so longer input is refused rather than cut.
  if (bytes.empty() || bytes.size() > INT_MAX) return {};
  int length = int(bytes.size());
  int needed = MultiByteToWideChar(UINT(codePage), 0, bytes.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::u16string text(size_t(needed), u'\0');
  int written = MultiByteToWideChar(UINT(codePage), 0, bytes.data(), length,
                                    reinterpret_cast<wchar_t*>(text.data()), needed);
  text.resize(size_t(written > 0 ? written : 0));
  return text;
}

namespace {

// Code pages for which WideCharToMultiByte refuses the used-default flag; loss is found by
// converting back instead.
bool RefusesUsedDefault(int codePage) {
  return codePage == 42 || codePage == 50220 || codePage == 50221 || codePage == 50222 ||
         codePage == 50225 || codePage == 50227 || codePage == 50229 || codePage == CP_UTF7 ||
         codePage == CP_UTF8 || (codePage >= 57002 && codePage <= 57011);
}

}  // namespace

std::string EncodeCodePage(int codePage, std::u16string_view text, bool* lost) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const auto* units = reinterpret_cast<const wchar_t*>(text.data());
  int length = int(text.size());
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultFlag = lost && !RefusesUsedDefault(codePage) ? &usedDefault : nullptr;
  int needed =
      WideCharToMultiByte(UINT(codePage), 0, units, length, nullptr, 0, nullptr, usedDefaultFlag);
  if (needed <= 0) return {};
  std::string bytes(size_t(needed), '\0');
  int written = WideCharToMultiByte(UINT(codePage), 0, units, length, bytes.data(), needed,
                                    nullptr, usedDefaultFlag);
  bytes.resize(size_t(written > 0 ? written : 0));
  // Only ever sets *lost to true; the caller has to start it at false.
  if (lost && (usedDefault || (RefusesUsedDefault(codePage) &&
                               DecodeCodePage(codePage, bytes) != text))) {
    *lost = true;
  }
  return bytes;
}

}  // namespace base

// The order of folder and block names: the Chinese (PRC) collation, which
// sorts Chinese characters by their pinyin reading. On Windows the names are
// compared in their ANSI form (code page 936) with the runtime's
// "Chinese_china" collation; the native build uses ICU's Chinese collator
// on the UTF-16 text.
#pragma once

#include <string>

namespace gallery {

// True when a sorts before b.
bool CompareNamesChinese(const std::u16string& a, const std::u16string& b);

// Bytes whose plain order is the order of CompareNamesChinese: sorting many names compares
// keys made once instead of converting and collating both names at every comparison.
std::string ChineseSortKey(const std::u16string& name);

}  // namespace gallery

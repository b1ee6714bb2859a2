// Moving markup text between files and memory: byte-order marks, encoding
// detection and conversion, each step reported in diagnostics markup.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Values of a document's file flags.
inline constexpr uint32_t kUtf16LeFile = 0x1;
inline constexpr uint32_t kUtf8Signature = 0x4;
inline constexpr uint32_t kUtf16BeFile = 0x80;

// Reads a whole file into UTF-16 text. `diagnostics` is replaced by the
// findings; `fileFlags` gets the byte-order mark found (other flags kept).
bool ReadDecodedFile(const std::u16string& path, std::u16string& text, std::u16string& diagnostics,
                     uint32_t& fileFlags);

// Writes UTF-16 text to a file, replacing it: with the byte-order mark the
// flags name, else in the encoding the text declares, else as UTF-8.
bool WriteEncodedFile(const std::u16string& path, std::u16string_view text,
                      std::u16string& diagnostics, uint32_t& fileFlags);

// The encoding named by an XML declaration or an HTML meta charset, or empty.
std::u16string SniffDeclaredEncoding(std::u16string_view text);

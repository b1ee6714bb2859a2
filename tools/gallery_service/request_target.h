// Turning a request target into the names the service looks up. Targets arrive as the
// gallery's transports write them: percent-escaped UTF-8, raw UTF-8, or raw bytes of code
// page 936 (a transport that converts to the ANSI code page), so decoding accepts all three.
#pragma once

#include <string>
#include <string_view>

namespace galleryservice {

// Splits a target at its first "?" into the path and the query (without the "?").
void SplitTarget(std::string_view target, std::string_view* path, std::string_view* query);

// "%41" becomes "A" (either case of hexadecimal digits); a "%" not followed by two
// hexadecimal digits stays as it is. With plusIsSpace, "+" becomes a blank (form encoding).
std::string PercentDecode(std::string_view text, bool plusIsSpace);

// The still-encoded value of the first "key=" pair of a query ("a=1&b=2"); a key without "="
// has an empty value. False when the key is absent.
bool FindQueryValue(std::string_view query, std::string_view key, std::string* rawValue);

// Outside bytes as UTF-16: UTF-8 when they are valid UTF-8, otherwise code page 936.
std::u16string DecodeOutsideText(std::string_view bytes);

// The decoded path and a query value, as UTF-16.
std::u16string DecodeTargetPath(std::string_view target);
std::u16string DecodeQueryValue(std::string_view target, std::string_view key);

// The target as a strict HTTP parser accepts it: bytes outside printable ASCII, blanks and
// the characters a request line may not carry become "%XX"; a "%" that starts no escape
// becomes "%25". Decoding the result gives the same bytes as decoding the original.
std::string EscapeTarget(std::string_view target);

}  // namespace galleryservice

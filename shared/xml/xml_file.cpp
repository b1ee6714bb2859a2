/*
 * Moves document text between file bytes and UTF-16. Reading takes the encoding from a byte-order
 * mark, else from an XML declaration or HTML meta Content-Type found by SniffDeclaredEncoding,
 * else UTF-8 when the text starts with '<' or passes a loose check; NUL bytes or units are
 * dropped. The byte-order flag found on reading stays in fileFlags, and WriteEncodedFile uses it
 * to write the same mark and encoding. Both directions record each step as findings and replace
 * the caller's diagnostics with them on every return.
 */
#include "shared/xml/xml_file.h"

#include <algorithm>
#include <limits>
#include <string>

#include "shared/base/file.h"
#include "shared/base/text.h"
#include "shared/xml/text_transcoder.h"
#include "shared/xml/xml_diagnostics.h"
#include "shared/xml/xml_names.h"
#include "shared/xml/xml_scanner.h"

using xml_detail::AddDiagnostic;
using xml_detail::NameCase;
using xml_detail::NameMatches;

namespace {

// Files whose content would not fit 32-bit text offsets are refused.
constexpr int64_t kMaxFileSize = std::numeric_limits<int32_t>::max();
// Marks and declarations are looked for only within this many leading bytes.
constexpr int64_t kSniffedBytes = 1024;

// unitSize 2 sends the content through byte-pair assembly instead of the transcoder; flag is the
// fileFlags bit set on reading and tested on writing.
struct ByteOrderMark {
  const char* bytes;
  size_t length;
  const char16_t* encoding;
  uint32_t flag;
  int unitSize;
};

// In the order they are checked when reading and looked for when writing.
constexpr ByteOrderMark kByteOrderMarks[] = {
    {"\xEF\xBB\xBF", 3, u"UTF-8", kUtf8Signature, 1},
    {"\xFF\xFE", 2, u"UTF-16LE", kUtf16LeFile, 2},
    {"\xFE\xFF", 2, u"UTF-16BE", kUtf16BeFile, 2},
};
// Cleared before each nonempty read, so a file without a mark leaves none set; other fileFlags
// bits are kept.
constexpr uint32_t kByteOrderFlags = kUtf8Signature | kUtf16LeFile | kUtf16BeFile;

void AddFileError(std::u16string& findings) {
  base::FileError error = base::LastFileError();
  AddDiagnostic(findings, "file_error", {{"msg", error.message}, {"n", int64_t(error.number)}});
}

// Loose by design: only the lead byte's length bits and the top bit of each
// following byte are looked at.
bool PassesUtf8Check(std::string_view bytes) {
  // E2 82 AC passes (a three-byte lead, two followers with the top bit set); C3 41 fails because
  // 0x41 lacks the top bit. A lead with all of 0x38 set, such as F8, fails, as does a sequence cut
  // off at the end.
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t lead = uint8_t(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if ((lead & 0x38) == 0x38) return false;
    const size_t length = !(lead & 0x20) ? 2 : !(lead & 0x10) ? 3 : 4;
    for (size_t k = 1; k < length; ++k) {
      if (i + k >= bytes.size() || !(uint8_t(bytes[i + k]) & 0x80)) return false;
    }
    i += length;
  }
  return true;
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && NameMatches(a, b, NameCase::kIgnoreAscii);
}

// The token after "charset" "=" in a content value such as
// "text/html; charset=gbk".
std::u16string CharsetOfContent(std::u16string_view content) {
  // Whitespace is skipped. A kNameStop character is a token by itself, and any other run ends at
  // the next one. previous holds the last two tokens, and the result is empty when "charset" "="
  // never appears.
  std::u16string_view previous[2];
  for (size_t pos = 0; pos < content.size();) {
    const uint8_t classes = xml_detail::ClassOf(content[pos]);
    if (classes & xml_detail::kWhitespaceClass) {
      ++pos;
      continue;
    }
    size_t end = pos + 1;
    if (!(classes & xml_detail::kNameStop)) {
      while (end < content.size() && !(xml_detail::ClassOf(content[end]) & xml_detail::kNameStop)) {
        ++end;
      }
    }
    std::u16string_view token = content.substr(pos, end - pos);
    if (EqualsIgnoringAsciiCase(previous[0], u"charset") && previous[1] == u"=") {
      return std::u16string(token);
    }
    previous[0] = previous[1];
    previous[1] = token;
    pos = end;
  }
  return {};
}

}  // namespace

std::u16string SniffDeclaredEncoding(std::u16string_view text) {
  using xml_detail::NodeKind;
  // The scanner takes 32-bit lengths, so longer text is cut to the first 2^31-1 units.
  const int32_t end = int32_t(std::min<size_t>(text.size(), std::numeric_limits<int32_t>::max()));
  text = text.substr(0, size_t(end));
  xml_detail::CNodeScanner scanner(text.data(), end, nullptr);
  bool insideHtml = false;
  for (int32_t pos = 0;;) {
    const xml_detail::ScannedNode node = scanner.Scan(pos);
    const size_t nodeStart = size_t(node.start);
    const size_t nodeEnd = nodeStart + size_t(node.length);
    pos = node.start + node.length;
    switch (node.kind) {
      case NodeKind::kProcessingInstruction: {
        // Only a declaration at offset 0 counts, and its encoding attribute, or an empty result,
        // is final.
        if (node.start != 0) break;
        if (!NameMatches(xml_detail::ReadName(text, 2), u"xml", NameCase::kIgnoreAscii)) break;
        auto encoding =
            xml_detail::FindAttribute(text, 2, nodeEnd, u"encoding", NameCase::kIgnoreAscii);
        return encoding ? std::u16string(*encoding) : std::u16string();
      }
      case NodeKind::kElement: {
        std::u16string_view name = xml_detail::ReadName(text, nodeStart + 1);
        // The first element must be html, else nothing is declared. The first meta inside it with
        // http-equiv Content-Type decides, even without a content attribute.
        if (!insideHtml) {
          if (!NameMatches(name, u"html", NameCase::kIgnoreAscii)) return {};
          insideHtml = true;
          break;
        }
        if (!NameMatches(name, u"meta", NameCase::kIgnoreAscii)) break;
        auto equiv = xml_detail::FindAttribute(text, nodeStart + 1, nodeEnd, u"http-equiv",
                                               NameCase::kIgnoreAscii);
        if (!equiv || !EqualsIgnoringAsciiCase(*equiv, u"Content-Type")) break;
        auto content = xml_detail::FindAttribute(text, nodeStart + 1, nodeEnd, u"content",
                                                 NameCase::kIgnoreAscii);
        return content ? CharsetOfContent(*content) : std::u16string();
      }
      case NodeKind::kEndTag:
        if (NameMatches(xml_detail::ReadName(text, nodeStart + 2), u"head",
                        NameCase::kIgnoreAscii)) {
          return {};
        }
        break;
      case NodeKind::kErrorNode:
      case NodeKind::kEndOfText:
        return {};
      default:
        break;
    }
  }
}

bool ReadDecodedFile(const std::u16string& path, std::u16string& text, std::u16string& diagnostics,
                     uint32_t& fileFlags) {
  std::u16string findings;
  text.clear();
  base::CFile file;
  // A failed read reports the last file error and leaves text empty.
  auto fail = [&] {
    AddFileError(findings);
    diagnostics = findings;
    text.clear();
    return false;
  };
  if (!file.OpenForReading(path)) return fail();
  const int64_t size = file.Size();
  if (size < 0) return fail();
  if (size > kMaxFileSize) {
    AddDiagnostic(findings, "file_error", {{"msg", u"file too large"}, {"n", 0}});
    diagnostics = findings;
    return false;
  }
  // An empty file is a successful read that does not touch fileFlags, so flags from an earlier
  // read remain.
  if (size == 0) {
    AddDiagnostic(findings, "read", {{"encoding", u""}, {"length", 0}});
    if (!file.Close()) AddFileError(findings);
    diagnostics = findings;
    return true;
  }

  std::string bytes(size_t(size), '\0');
  const int64_t head = std::min(size, kSniffedBytes);
  if (file.Read(bytes.data(), head) != head) return fail();
  fileFlags &= ~kByteOrderFlags;
  const ByteOrderMark* bom = nullptr;
  for (const ByteOrderMark& mark : kByteOrderMarks) {
    if (size_t(head) >= mark.length && bytes.compare(0, mark.length, mark.bytes) == 0) {
      bom = &mark;
      break;
    }
  }
  std::u16string encoding;
  size_t skipped = 0;
  int unitSize = 1;
  if (bom) {
    fileFlags |= bom->flag;
    encoding = bom->encoding;
    skipped = bom->length;
    unitSize = bom->unitSize;
    AddDiagnostic(findings, "bom");
  } else {
    // Without a mark, the head is decoded as UTF-8 for sniffing. If nothing is declared and the
    // first byte is '<', UTF-8 is assumed; otherwise the loose check below decides.
    encoding =
        SniffDeclaredEncoding(base::Utf8ToUtf16(std::string_view(bytes.data(), size_t(head))));
    if (encoding.empty() && bytes[0] == '<') encoding = u"UTF-8";
  }

  if (size > head && file.Read(bytes.data() + head, size - head) != size - head) return fail();
  const size_t contentBytes = size_t(size) - skipped;
  // The length counts content units: a 1,002-byte UTF-16LE file has 1,000 content bytes, so 500.
  AddDiagnostic(findings, "read",
                {{"encoding", encoding}, {"length", int64_t(contentBytes) / unitSize}});

  // unitSize is 2 only when a UTF-16 mark was found, so bom is non-null here.
  if (unitSize == 2) {
    const bool bigEndian = bom->flag == kUtf16BeFile;
    text.resize(contentBytes / 2);
    size_t kept = 0;
    // FE FF 00 41 and FF FE 41 00 both give 0x0041. A trailing odd byte is dropped by the
    // division, and zero units are left out and counted.
    for (size_t i = 0; i < contentBytes / 2; ++i) {
      const uint8_t first = uint8_t(bytes[skipped + 2 * i]),
                    second = uint8_t(bytes[skipped + 2 * i + 1]);
      const char16_t unit =
          bigEndian ? char16_t((first << 8) | second) : char16_t((second << 8) | first);
      if (unit != 0) text[kept++] = unit;
    }
    if (kept != text.size()) {
      AddDiagnostic(findings, "nulls_removed", {{"count", int64_t(text.size() - kept)}});
    }
    text.resize(kept);
    // The units were assembled in reading order above, which is the swap.
    if (bigEndian) AddDiagnostic(findings, "endian_swap");
  } else {
    auto keptEnd = std::remove(bytes.begin() + std::ptrdiff_t(skipped), bytes.end(), '\0');
    const size_t removed = size_t(bytes.end() - keptEnd);
    bytes.erase(keptEnd, bytes.end());
    if (removed) AddDiagnostic(findings, "nulls_removed", {{"count", int64_t(removed)}});
    std::string_view content(bytes.data() + skipped, bytes.size() - skipped);
    // When the check fails, encoding stays empty and goes to the transcoder as is.
    if (encoding.empty()) {
      if (PassesUtf8Check(content)) {
        encoding = u"UTF-8";
        xml_detail::UpdateDiagnostic(findings, "read", {"encoding", encoding});
      }
      AddDiagnostic(findings, "utf8_detection");
    }
    TextTranscoder transcoder(encoding, u"UTF-16");
    const int64_t sourceUnits = int64_t(content.size()) / transcoder.SourceUnitSize();
    // The first pass, with no output, returns the size needed. The second converts into text of
    // that size, which is then trimmed to what was written; a trailing partial source unit is left
    // out.
    const int64_t needed = transcoder.Convert(content.data(), sourceUnits, nullptr, 0);
    text.resize(size_t(needed));
    text.resize(size_t(transcoder.Convert(content.data(), sourceUnits, text.data(), needed)));
    AddDiagnostic(findings, "converted_to",
                  {{"encoding", u"UTF-16"}, {"length", int64_t(text.size())}});
  }
  if (!file.Close()) AddFileError(findings);
  diagnostics = findings;
  return true;
}

bool WriteEncodedFile(const std::u16string& path, std::u16string_view text,
                      std::u16string& diagnostics, uint32_t& fileFlags) {
  std::u16string findings;
  // The old file stays as it was until the new content is complete on disk.
  base::CAtomicFile file;
  if (!file.Begin(path)) {
    AddFileError(findings);
    diagnostics = findings;
    return false;
  }
  bool ok = true;
  // After the first failed write, later writes are skipped and only one file error is recorded; ok
  // also keeps Commit from running.
  auto write = [&](const void* data, size_t count) {
    if (ok && !file.Write(data, int64_t(count))) {
      AddFileError(findings);
      ok = false;
    }
    return ok;
  };

  // The first set flag in table order wins, so the UTF-8 signature beats the UTF-16 flags.
  const ByteOrderMark* bom = nullptr;
  for (const ByteOrderMark& mark : kByteOrderMarks) {
    if (fileFlags & mark.flag) {
      bom = &mark;
      break;
    }
  }
  std::u16string encoding;
  if (bom) {
    encoding = bom->encoding;
    if (write(bom->bytes, bom->length)) AddDiagnostic(findings, "bom");
  } else if (!text.empty()) {
    encoding = SniffDeclaredEncoding(text);
    if (encoding.empty()) encoding = u"UTF-8";
  }

  // With a mark and empty text, only the mark is written; without one, no bytes are written before
  // Commit.
  if (ok && text.empty()) {
    AddDiagnostic(findings, "write", {{"encoding", encoding}, {"length", 0}});
  } else if (ok && bom && bom->unitSize == 2) {
    const bool bigEndian = bom->flag == kUtf16BeFile;
    // 'A' (0x0041) becomes 00 41 in UTF-16BE and 41 00 in UTF-16LE.
    std::string bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
      const char high = char(text[i] >> 8), low = char(text[i] & 0xFF);
      bytes[2 * i] = bigEndian ? high : low;
      bytes[2 * i + 1] = bigEndian ? low : high;
    }
    if (bigEndian) AddDiagnostic(findings, "endian_swap");
    if (write(bytes.data(), bytes.size())) {
      AddDiagnostic(findings, "write", {{"encoding", encoding}, {"length", int64_t(text.size())}});
    }
  } else if (ok) {
    // The buffer holds needed target units of TargetUnitSize bytes each. A lossy conversion is
    // still written, and this write length counts bytes rather than UTF-16 units.
    TextTranscoder transcoder(u"UTF-16", encoding);
    const int64_t needed = transcoder.Convert(text.data(), int64_t(text.size()), nullptr, 0);
    std::string bytes(size_t(needed) * size_t(transcoder.TargetUnitSize()), '\0');
    const int64_t written =
        transcoder.Convert(text.data(), int64_t(text.size()), bytes.data(), needed);
    bytes.resize(size_t(written) * size_t(transcoder.TargetUnitSize()));
    AddDiagnostic(findings, "converted_from",
                  {{"encoding", u"UTF-16"}, {"length", int64_t(text.size())}});
    if (transcoder.Lost()) AddDiagnostic(findings, "conversion_loss");
    if (write(bytes.data(), bytes.size())) {
      AddDiagnostic(findings, "write", {{"encoding", encoding}, {"length", int64_t(bytes.size())}});
    }
  }
  if (ok && !file.Commit()) {
    AddFileError(findings);
    ok = false;
  }
  diagnostics = findings;
  return ok;
}

// The node scanner: reads one node of markup from a scan position and
// reports its kind, start and length. The parser and the text readers share
// it. Character classes come from one 256-entry table; every character of
// 256 and above belongs to no class (it is a name character).
#pragma once

#include <cstdint>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The scanner's common paths are inlined into the parse loop: returning a
// node through memory for every node costs more than reading most nodes.
#if defined(__GNUC__)
#define DX_XML_HOT [[gnu::always_inline]] inline
#else
#define DX_XML_HOT inline
#endif

namespace xml_detail {

enum class NodeKind : int32_t {
  kEndTag = 0,
  kElement = 1,
  kText = 2,
  kWhitespace = 4,
  kCdataSection = 8,
  kProcessingInstruction = 16,
  kComment = 32,
  kDocumentType = 64,
  kErrorNode = -1,
  kEndOfText = -2,
};

enum CharClass : uint8_t {
  kWhitespaceClass = 1,     // tab LF CR space
  kTagNameStop = 2,         // whitespace / >   (ends a tag name while scanning)
  kNameStart = 4,           // A-Z _ : and 0x61 and above (begins an element after <)
  kNameStop = 8,            // whitespace ! " ' / ; < = > ? \   (ends a name that is read back)
  kAttributeNameStop = 16,  // whitespace / = > ?
};

extern const uint8_t kCharClasses[256];

inline uint8_t ClassOf(char16_t c) {
  return c < 256 ? kCharClasses[c] : uint8_t(kNameStart);
}
inline bool IsWhitespace(char16_t c) {
  return c < 256 && (kCharClasses[c] & kWhitespaceClass);
}

// The first `unit` in [p, end), or end. Eight units at a time where SSE2 is
// there: text content and quoted values are the long runs of a document.
inline const char16_t* FindUnit(const char16_t* p, const char16_t* end, char16_t unit) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi16(short(unit));
  for (; end - p >= 8; p += 8) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(block, wanted));
    if (mask != 0) return p + (__builtin_ctz(unsigned(mask)) >> 1);
  }
#endif
  while (p < end && *p != unit) ++p;
  return p;
}

struct ScannedNode {
  NodeKind kind;
  int32_t start;
  int32_t length;
  // Element and EndTag: the tag name as the scanner delimits it (up to
  // whitespace, / or >), starting at start + 1 or start + 2.
  int32_t nameLength;
  bool emptyElement;
};

class CNodeScanner {
 public:
  // Scans text[0, end). Syntax errors are appended to `diagnostics` when it
  // is not null.
  CNodeScanner(const char16_t* text, int32_t end, std::u16string* diagnostics)
      : m_text(text), m_end(end), m_diagnostics(diagnostics) {}

  DX_XML_HOT ScannedNode Scan(int32_t pos) const {
    if (pos >= m_end) return {NodeKind::kEndOfText, pos, 0, 0, false};
    if (m_text[pos] != u'<') return ScanText(pos);
    Markup markup = ScanMarkup(pos, false);
    if (markup.unterminated) return ReportUnterminated(pos, markup.kind);
    return {markup.kind, pos, markup.end - pos, markup.nameLength, markup.emptyElement};
  }

  // Where the text node at `pos` ends: the next "<" or the end of the text.
  int32_t SkipText(int32_t pos) const {
    return int32_t(FindUnit(m_text + pos, m_text + m_end, u'<') - m_text);
  }

 private:
  // A markup node that the end of the text cut off; `kind` is its kind so far.
  struct Markup {
    NodeKind kind;
    int32_t end;  // one past the node's last character
    int32_t nameLength;
    bool emptyElement;
    bool unterminated;
  };

  DX_XML_HOT ScannedNode ScanText(int32_t pos) const {
    const char16_t* p = m_text + pos;
    const char16_t* end = m_text + m_end;
    while (p < end && IsWhitespace(*p)) ++p;
    NodeKind kind = NodeKind::kWhitespace;
    if (p < end && *p != u'<') {
      kind = NodeKind::kText;
      p = FindUnit(p, end, u'<');
    }
    return {kind, pos, int32_t(p - (m_text + pos)), 0, false};
  }

  DX_XML_HOT Markup ScanMarkup(int32_t pos, bool insideDoctype) const {
    if (pos + 1 < m_end) {
      char16_t c = m_text[pos + 1];
      if (ClassOf(c) & kNameStart) return ScanStartTag(pos);
      if (c == u'/') return ScanEndTag(pos);
    }
    return ScanOtherMarkup(pos, insideDoctype);
  }

  DX_XML_HOT Markup ScanStartTag(int32_t pos) const {
    const char16_t* t = m_text;
    int32_t i = pos + 1;
    while (i < m_end && !(ClassOf(t[i]) & kTagNameStop)) ++i;
    const int32_t nameEnd = i;
    // Attribute syntax only matters for where the tag ends and whether it is
    // empty: a quoted value hides ">", an unquoted one may swallow a "/".
    enum State { kBetween, kAfterEquals, kUnquoted } state = kBetween;
    for (; i < m_end; ++i) {
      char16_t c = t[i];
      if (c == u'>') {
        bool empty = false;
        if (t[i - 1] == u'/') {
          char16_t before = t[i - 2];
          empty = i - 1 == nameEnd || state != kUnquoted || IsWhitespace(before) ||
                  before == u'"' || before == u'\'';
        }
        return {NodeKind::kElement, i + 1, nameEnd - pos - 1, empty, false};
      }
      if (state == kBetween) {
        if (c == u'=') state = kAfterEquals;
      } else if (state == kAfterEquals) {
        if (c == u'"' || c == u'\'') {
          i = int32_t(FindUnit(t + i + 1, t + m_end, c) - t);
          if (i >= m_end) break;
          state = kBetween;
        } else if (c != u'=' && !IsWhitespace(c)) {
          state = kUnquoted;
        }
      } else if (IsWhitespace(c)) {
        state = kBetween;
      }
    }
    return Unterminated(NodeKind::kElement);
  }

  DX_XML_HOT Markup ScanEndTag(int32_t pos) const {
    int32_t i = pos + 2;
    while (i < m_end && !(ClassOf(m_text[i]) & kTagNameStop)) ++i;
    int32_t nameLength = i - pos - 2;
    i = int32_t(FindUnit(m_text + i, m_text + m_end, u'>') - m_text);
    if (i >= m_end) return Unterminated(NodeKind::kEndTag);
    return {NodeKind::kEndTag, i + 1, nameLength, false, false};
  }

  ScannedNode ReportUnterminated(int32_t pos, NodeKind kind) const;
  Markup ScanOtherMarkup(int32_t pos, bool insideDoctype) const;
  Markup ScanToDelimiter(int32_t pos, NodeKind kind, char16_t before, bool twoBefore) const;
  Markup ScanDoctype(int32_t pos) const;
  Markup ScanInnerDeclaration(int32_t pos) const;
  Markup ScanErrorNode(int32_t pos, const char* error) const;
  static Markup Unterminated(NodeKind kind) { return {kind, 0, 0, false, true}; }

  const char16_t* m_text;
  int32_t m_end;
  std::u16string* m_diagnostics;
};

}  // namespace xml_detail

/*
 * Builds the 256-entry character-class table at compile time and holds the scanner's out-of-line
 * paths: processing instructions, comments, CDATA sections, the document type and its inner
 * declarations, error nodes, and the report for markup cut off by the end of the text. The inline
 * ScanMarkup in the header handles start and end tags itself and hands everything else to
 * ScanOtherMarkup. ScanDoctype calls back into ScanMarkup with insideDoctype set, so nested
 * declarations and comments are skipped whole. An unterminated Markup carries no end; Scan turns
 * it into an error node through ReportUnterminated, and diagnostics are appended only when a
 * diagnostics string was given.
 */
#include "shared/xml/xml_scanner.h"

#include "shared/xml/xml_diagnostics.h"

namespace xml_detail {

namespace {

constexpr uint8_t ClassOfByte(unsigned c) {
  uint8_t classes = 0;
  bool whitespace = c == '\t' || c == '\n' || c == '\r' || c == ' ';
  // Whitespace ends every kind of name and tag name.
  if (whitespace) classes |= kWhitespaceClass | kTagNameStop | kNameStop | kAttributeNameStop;
  if (c == '/' || c == '>') classes |= kTagNameStop;
  // Every byte from 0x61 upward gets kNameStart, which covers a-z and every byte of 128 and above.
  if ((c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x61) classes |= kNameStart;
  switch (c) {
    case '!':
    case '"':
    case '\'':
    case '/':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '\\':
      classes |= kNameStop;
      break;
  }
  if (c == '/' || c == '=' || c == '>' || c == '?') classes |= kAttributeNameStop;
  return classes;
}

struct ClassTable {
  // Zero-initialising `classes` and filling it in a constexpr constructor lets kTable be computed
  // entirely at compile time.
  constexpr ClassTable() : classes() {
    for (unsigned c = 0; c < 256; ++c) classes[c] = ClassOfByte(c);
  }
  uint8_t classes[256];
};

constexpr ClassTable kTable;

const char* KindName(NodeKind kind) {
  switch (kind) {
    case NodeKind::kElement:
      return "start_tag";
    case NodeKind::kEndTag:
      return "end_tag";
    case NodeKind::kCdataSection:
      return "cdata_section";
    case NodeKind::kProcessingInstruction:
      return "processing_instruction";
    case NodeKind::kComment:
      return "comment";
    case NodeKind::kDocumentType:
      return "document_type";
    default:
      return "tag";
  }
}

}  // namespace

// Each DX_ROW expands to eight entries, and 32 rows cover all 256, so the exported array is
// constant-initialised from kTable with no run-time setup.
const uint8_t kCharClasses[256] = {
#define DX_ROW(r)                                                                             \
  kTable.classes[r + 0], kTable.classes[r + 1], kTable.classes[r + 2], kTable.classes[r + 3], \
      kTable.classes[r + 4], kTable.classes[r + 5], kTable.classes[r + 6], kTable.classes[r + 7]
    DX_ROW(0),   DX_ROW(8),   DX_ROW(16),  DX_ROW(24),  DX_ROW(32),  DX_ROW(40),  DX_ROW(48),
    DX_ROW(56),  DX_ROW(64),  DX_ROW(72),  DX_ROW(80),  DX_ROW(88),  DX_ROW(96),  DX_ROW(104),
    DX_ROW(112), DX_ROW(120), DX_ROW(128), DX_ROW(136), DX_ROW(144), DX_ROW(152), DX_ROW(160),
    DX_ROW(168), DX_ROW(176), DX_ROW(184), DX_ROW(192), DX_ROW(200), DX_ROW(208), DX_ROW(216),
    DX_ROW(224), DX_ROW(232), DX_ROW(240), DX_ROW(248),
#undef DX_ROW
};

ScannedNode CNodeScanner::ReportUnterminated(int32_t pos, NodeKind kind) const {
  if (m_diagnostics) {
    AddDiagnostic(*m_diagnostics, "unterminated_tag_syntax",
                  {{"type", AsciiToUtf16(KindName(kind))}, {"offset", pos}});
  }
  // The error node runs from the cut-off markup to the end of the text and has no name.
  return {NodeKind::kErrorNode, pos, m_end - pos, 0, false};
}

// Everything but start and end tags, which ScanMarkup reads itself.
CNodeScanner::Markup CNodeScanner::ScanOtherMarkup(int32_t pos, bool insideDoctype) const {
  int32_t i = pos + 1;
  // A "<" as the last unit cannot be classified, so it is reported as an unterminated error node.
  if (i >= m_end) return Unterminated(NodeKind::kErrorNode);
  char16_t c = m_text[i];
  if (c == u'?') return ScanToDelimiter(pos, NodeKind::kProcessingInstruction, u'?', false);
  if (c != u'!') return ScanErrorNode(pos, "first_tag_syntax");
  if (i + 1 >= m_end) return Unterminated(NodeKind::kErrorNode);
  char16_t c2 = m_text[i + 1];
  if (insideDoctype) {
    // Only the letter after "<!" is checked, so anything starting "<!A", "<!E" or "<!N" is read as
    // an inner declaration.
    if (c2 == u'A' || c2 == u'E' || c2 == u'N') return ScanInnerDeclaration(pos);
    if (c2 == u'-' && i + 2 < m_end && m_text[i + 2] == u'-') {
      return ScanToDelimiter(pos, NodeKind::kComment, u'-', true);
    }
    // "<!-" at the very end of the text may still be a comment, so it is reported as unterminated
    // rather than as a syntax error.
    if (c2 == u'-' && i + 2 >= m_end) return Unterminated(NodeKind::kErrorNode);
    return ScanErrorNode(pos, "doctype_tag_syntax");
  }
  // Only the "D" is checked; the rest of the keyword is never compared.
  if (c2 == u'D') return ScanDoctype(pos);
  if (c2 != u'-' && c2 != u'[') return ScanErrorNode(pos, "exclamation_tag_syntax");
  if (i + 2 >= m_end) return Unterminated(NodeKind::kErrorNode);
  char16_t c3 = m_text[i + 2];
  if (c2 == u'-') {
    if (c3 != u'-') return ScanErrorNode(pos, "comment_tag_syntax");
    return ScanToDelimiter(pos, NodeKind::kComment, u'-', true);
  }
  // After "<![" only the "C" is checked before the text is scanned as a CDATA section up to "]]>".
  if (c3 != u'C') return ScanErrorNode(pos, "cdata_section_syntax");
  return ScanToDelimiter(pos, NodeKind::kCdataSection, u']', true);
}

// Ends at the first ">" preceded by `before` (twice when `twoBefore`), as
// long as the delimiter lies wholly after the node's start.
CNodeScanner::Markup CNodeScanner::ScanToDelimiter(int32_t pos, NodeKind kind, char16_t before,
                                                   bool twoBefore) const {
  const int32_t delimiterLength = twoBefore ? 3 : 2;
  for (int32_t i = pos + 2; i < m_end; ++i) {
    if (m_text[i] != u'>' || i - pos <= delimiterLength) continue;
    if (m_text[i - 1] == before && (!twoBefore || m_text[i - 2] == before)) {
      return {kind, i + 1, 0, false, false};
    }
  }
  return Unterminated(kind);
}

CNodeScanner::Markup CNodeScanner::ScanDoctype(int32_t pos) const {
  for (int32_t i = pos + 3; i < m_end;) {
    char16_t c = m_text[i];
    // The document type ends at the first ">" outside nested markup; quotes directly inside it are
    // not tracked here.
    if (c == u'>') return {NodeKind::kDocumentType, i + 1, 0, false, false};
    if (c != u'<') {
      ++i;
      continue;
    }
    // Nested markup is scanned with insideDoctype set, so a ">" inside an inner declaration or
    // comment does not end the document type. An inner node cut off by the end of the text makes
    // the whole document type unterminated.
    Markup inner = ScanMarkup(i, true);
    if (inner.unterminated) break;
    i = inner.end;
  }
  return Unterminated(NodeKind::kDocumentType);
}

// <!ELEMENT, <!ATTLIST, <!ENTITY, <!NOTATION: up to the first ">" outside quotes.
CNodeScanner::Markup CNodeScanner::ScanInnerDeclaration(int32_t pos) const {
  char16_t quote = 0;
  // Scanning starts after "<!", and a ">" inside single or double quotes is ignored.
  for (int32_t i = pos + 2; i < m_end; ++i) {
    char16_t c = m_text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'>') {
      return {NodeKind::kDocumentType, i + 1, 0, false, false};
    }
  }
  return Unterminated(NodeKind::kDocumentType);
}

// Reports `error` at the node start; the error node runs to the next ">"
// outside quotes (inclusive) or to just before the next "<".
CNodeScanner::Markup CNodeScanner::ScanErrorNode(int32_t pos, const char* error) const {
  // The diagnostic is added before the node's extent is known; it records only the start offset.
  if (m_diagnostics) AddDiagnostic(*m_diagnostics, error, {{"offset", pos}});
  char16_t quote = 0;
  for (int32_t i = pos + 1; i < m_end; ++i) {
    char16_t c = m_text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'>') {
      return {NodeKind::kErrorNode, i + 1, 0, false, false};
    } else if (c == u'<') {
      // Stopping before a "<" leaves it for the next Scan, so one broken tag does not swallow the
      // markup after it.
      return {NodeKind::kErrorNode, i, 0, false, false};
    }
  }
  return Unterminated(NodeKind::kErrorNode);
}

}  // namespace xml_detail

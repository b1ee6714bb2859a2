/*
 * Keeps a whole XML document as one UTF-16 string plus an element index, m_entries, whose entries
 * hold offsets into that text; Parse builds the index with CNodeScanner. Entries form a tree
 * through parent, firstChild, next and prev links, where the first child's prev points at the last
 * child, and entry 0 stands for the document. Navigation holds three positions (parent, main and
 * child) that the Find, Enter and Leave methods move, and the reading methods slice the text at
 * those entries. AddElement edits the text in place and then patches the offsets and lengths it
 * affected instead of parsing again.
 */
#include "shared/xml/xml_document.h"

#include <algorithm>
#include <limits>

#include "shared/xml/xml_diagnostics.h"
#include "shared/xml/xml_entities.h"
#include "shared/xml/xml_names.h"
#include "shared/xml/xml_scanner.h"

using xml_detail::AddDiagnostic;
using xml_detail::CNodeScanner;
using xml_detail::NameCase;
using xml_detail::NodeKind;
using xml_detail::ScannedNode;

namespace {

// Entry offsets are int32_t, so longer texts are never parsed.
constexpr int64_t kMaxTextLength = std::numeric_limits<int32_t>::max();
// Returned by FindOpenElement when no open element has the end tag's name.
constexpr size_t kNotOpen = size_t(-1);
// A zero count in a bucket proves that no open element has a name with that hash bucket.
constexpr uint32_t kNameCountBuckets = 4096;
constexpr std::u16string_view kLineBreak = u"\r\n";
constexpr int32_t kPrefetchDistance = 256;  // characters

// The depth is stored in the flag bits and saturates at kLevelMask, so very deep elements share
// the top level.
uint32_t LevelBelow(size_t openCount) {
  return uint32_t(std::min<size_t>(openCount, ElementEntry::kLevelMask));
}

}  // namespace

CXmlDocument::CXmlDocument() {
  // Parsing the empty text sets up entry 0, so navigation works on a new document.
  Parse();
}

bool CXmlDocument::SetText(std::u16string text) {
  m_text = std::move(text);
  m_diagnostics.clear();
  return Parse();
}

bool CXmlDocument::LoadFile(const std::u16string& path) {
  std::u16string text;
  bool read = ReadDecodedFile(path, text, m_diagnostics, m_fileFlags);
  m_text = std::move(text);
  // Parse runs even when reading failed, so the index always matches m_text.
  bool wellFormed = Parse();
  return read && wellFormed;
}

bool CXmlDocument::SaveFile(const std::u16string& path) {
  return WriteEncodedFile(path, m_text, m_diagnostics, m_fileFlags);
}

void CXmlDocument::ResetPosition() {
  m_parentPos = 0;
  m_mainPos = 0;
  m_childPos = 0;
  m_mainIsElement = false;
}

// --- Parsing ----------------------------------------------------------------

int32_t CXmlDocument::NewEntry() {
  // Index 0 is the document and is never handed out, so 0 can signal failure.
  if (!m_entries.EnsureRoom(m_freeIndex)) return 0;
  return m_freeIndex++;
}

inline void CXmlDocument::LinkAsLastChild(int32_t parent, int32_t index) {
  ElementEntry& entry = m_entries[index];
  entry.parent = parent;
  entry.next = 0;
  int32_t first = m_entries[parent].firstChild;
  if (first == 0) {
    m_entries[parent].firstChild = index;
    entry.flags |= ElementEntry::kFirstChild;
    entry.prev = index;
    return;
  }
  int32_t last = m_entries[first].prev;
  m_entries[last].next = index;
  entry.prev = last;
  m_entries[first].prev = index;
}

uint32_t CXmlDocument::NameHash(int32_t nameStart, int32_t nameLength) const {
  uint32_t hash = 2166136261u;
  // This is FNV-1a, applied to whole UTF-16 units.
  for (int32_t i = 0; i < nameLength; ++i) hash = (hash ^ m_text[nameStart + i]) * 16777619u;
  return hash;
}

inline void CXmlDocument::PushOpenElement(const OpenElement& open) {
  if (m_open.size() == m_open.capacity()) m_open.reserve(m_open.capacity() * 2);
  m_open.push_back(open);
  // Hashes are kept only after FindOpenElement has built the bucket table; before that nameHash
  // stays 0.
  if (!m_openNameCounts.empty()) [[unlikely]] {
    OpenElement& pushed = m_open.back();
    pushed.nameHash = NameHash(pushed.nameStart, pushed.nameLength);
    ++m_openNameCounts[pushed.nameHash % kNameCountBuckets];
  }
}

void CXmlDocument::PopOpenElement() {
  if (!m_openNameCounts.empty()) --m_openNameCounts[m_open.back().nameHash % kNameCountBuckets];
  m_open.pop_back();
}

bool CXmlDocument::EndTagMatches(const OpenElement& open, int32_t nameStart,
                                 int32_t nameLength) const {
  // Names are compared unit by unit, so case matters.
  if (open.nameLength != nameLength) return false;
  const char16_t* a = m_text.data() + open.nameStart;
  const char16_t* b = m_text.data() + nameStart;
  for (int32_t i = 0; i < nameLength; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The depth of the innermost open element named like the end tag, or
// kNotOpen. The innermost element is the usual answer and is tried first.
size_t CXmlDocument::FindOpenElement(int32_t nameStart, int32_t nameLength) {
  if (m_open.empty()) return kNotOpen;
  if (EndTagMatches(m_open.back(), nameStart, nameLength)) return m_open.size() - 1;
  // The table is built the first time an end tag does not match the innermost element. From then
  // on, PushOpenElement and PopOpenElement keep the counts current.
  if (m_openNameCounts.empty()) {
    m_openNameCounts.assign(kNameCountBuckets, 0);
    for (OpenElement& open : m_open) {
      open.nameHash = NameHash(open.nameStart, open.nameLength);
      ++m_openNameCounts[open.nameHash % kNameCountBuckets];
    }
  }
  uint32_t hash = NameHash(nameStart, nameLength);
  // A non-zero count can come from a hash collision, so candidates are still compared in full.
  if (m_openNameCounts[hash % kNameCountBuckets] == 0) return kNotOpen;
  for (size_t depth = m_open.size(); depth-- > 0;) {
    if (m_open[depth].nameHash == hash && EndTagMatches(m_open[depth], nameStart, nameLength)) {
      return depth;
    }
  }
  return kNotOpen;
}

void CXmlDocument::CloseOpenElement(size_t depth, int32_t endTagStart, int32_t endTagLength) {
  ElementEntry& entry = m_entries[m_open[depth].entry];
  // The length now spans from the start tag through the end tag. For example, start 10 with an end
  // tag at 40 of length 6 gives 36.
  entry.length = endTagStart + endTagLength - entry.start;
  entry.SetTagLengths(entry.StartTagLength(), endTagLength);
  PopOpenElement();
}

// Unends the open elements from `fromDepth` inwards, innermost first. Their
// children become their following siblings under the parent of the
// outermost one; each moved child is touched once.
void CXmlDocument::UnendOpenElements(size_t fromDepth, int32_t offset2) {
  if (fromDepth >= m_open.size()) return;
  for (size_t depth = m_open.size(); depth-- > fromDepth;) {
    const OpenElement& open = m_open[depth];
    ElementEntry& entry = m_entries[open.entry];
    entry.flags |= ElementEntry::kUnended;
    // An unended element shrinks to its start tag alone, since its content now belongs to its
    // parent.
    entry.length = entry.StartTagLength();
    entry.SetTagLengths(entry.StartTagLength(), 0);
    // Bad markup inside the element moves to the parent, along with the content.
    if (entry.Has(ElementEntry::kHasBadMarkup)) {
      entry.flags &= ~ElementEntry::kHasBadMarkup;
      m_entries[entry.parent].flags |= ElementEntry::kHasBadMarkup;
    }
    AddDiagnostic(m_diagnostics, "unended_start_tag",
                  {{"tagname", std::u16string_view(m_text).substr(size_t(open.nameStart),
                                                                  size_t(open.nameLength))},
                   {"offset", entry.start},
                   {"offset2", offset2}});
  }
  m_entries[0].flags |= ElementEntry::kDocIllFormed;
  // The target is the still-open element just outside `fromDepth`, or the document.
  const int32_t target = fromDepth == 0 ? 0 : m_open[fromDepth - 1].entry;
  // Going outward to inward works because each deeper unended element was the last child of the
  // one before it, and so has already become the last child of `target`. For example, T with
  // children X and U, where U holds C1 and C2, becomes T with X, U, C1, C2.
  for (size_t depth = fromDepth; depth < m_open.size(); ++depth) {
    const int32_t unended = m_open[depth].entry;
    const int32_t first = m_entries[unended].firstChild;
    if (first == 0) continue;
    // `unended` is the last child of `target` here: append its children.
    for (int32_t child = first; child != 0; child = m_entries[child].next) {
      m_entries[child].parent = target;
    }
    const int32_t last = m_entries[first].prev;
    m_entries[first].flags &= ~ElementEntry::kFirstChild;
    m_entries[first].prev = unended;
    m_entries[unended].next = first;
    m_entries[unended].firstChild = 0;
    // The new last child of `target` is recorded in its first child's prev.
    m_entries[m_entries[target].firstChild].prev = last;
  }
  while (m_open.size() > fromDepth) PopOpenElement();
}

bool CXmlDocument::Parse() {
  ResetPosition();
  const int64_t length = int64_t(m_text.size());
  // The first guess is one entry per 64 characters plus 8; EnsureRoom grows the table when needed.
  m_entries.Reset(int32_t(std::min<int64_t>(length / 64 + 8, kMaxTextLength)));
  m_freeIndex = 1;
  m_entries[0] = ElementEntry{};
  // An empty text returns false without recording any diagnostic.
  if (length == 0) return false;
  if (length > kMaxTextLength) {
    // Offsets are 32-bit; such a text is kept but not parsed.
    m_entries[0].flags |= ElementEntry::kDocIllFormed;
    return false;
  }

  m_open.clear();
  // Releasing the stack drops memory kept from a previous deep parse.
  m_open.shrink_to_fit();
  m_open.reserve(7);
  // An empty table turns off name hashing until FindOpenElement needs it.
  m_openNameCounts.clear();
  CNodeScanner scanner(m_text.data(), int32_t(length), &m_diagnostics);
  int32_t parent = 0;
  // The lambda reads `parent` when called, so the element open at that moment is marked.
  auto markBadMarkup = [&] {
    m_entries[0].flags |= ElementEntry::kDocIllFormed;
    m_entries[parent].flags |= ElementEntry::kHasBadMarkup;
  };
  const char16_t* text = m_text.data();
  for (int32_t pos = 0;;) {
    // Text makes no entries: skip straight to the next markup.
    if (pos < length && text[pos] != u'<') pos = scanner.SkipText(pos);
#if defined(__GNUC__)
    // The parse is bound by reading the text: ask for it a few lines ahead.
    __builtin_prefetch(text + std::min(pos + kPrefetchDistance, int32_t(length)));
#endif
    const ScannedNode node = scanner.Scan(pos);
    // The next scan starts right after this node.
    pos = node.start + node.length;
    if (node.kind == NodeKind::kElement) {
      int32_t index = 0;
      // A start tag too long for the entry fields gets no entry, and any children it has attach to
      // the current parent.
      if (uint32_t(node.length) <= ElementEntry::kMaxStartTagLength) index = NewEntry();
      if (index == 0) {
        AddDiagnostic(m_diagnostics, "tag_too_long", {{"offset", node.start}});
        markBadMarkup();
        continue;
      }
      ElementEntry& entry = m_entries[index];
      entry.start = node.start;
      entry.length = node.length;
      entry.SetTagLengths(node.length, 0);
      entry.flags = LevelBelow(m_open.size());
      entry.firstChild = 0;
      LinkAsLastChild(parent, index);
      if (!node.emptyElement) {
        // The name starts right after "<". Empty elements are never pushed and stay leaves.
        PushOpenElement({index, node.start + 1, node.nameLength, 0});
        parent = index;
      }
    } else if (node.kind == NodeKind::kEndTag) {
      // The name starts after "</".
      const int32_t nameStart = node.start + 2;
      if (uint32_t(node.length) > ElementEntry::kMaxEndTagLength) {
        AddDiagnostic(m_diagnostics, "tag_too_long", {{"offset", node.start}});
        markBadMarkup();
        continue;
      }
      size_t depth = FindOpenElement(nameStart, node.nameLength);
      if (depth == kNotOpen) {
        AddDiagnostic(m_diagnostics, "lone_end_tag",
                      {{"tagname", std::u16string_view(m_text).substr(size_t(nameStart),
                                                                      size_t(node.nameLength))},
                       {"offset", node.start}});
        markBadMarkup();
        continue;
      }
      // An end tag for an outer element unends every element opened inside it. For example, in
      // <a><b></a> the element b is unended and its children move under a, and offset2 points at
      // the end tag's name.
      if (depth + 1 < m_open.size()) UnendOpenElements(depth + 1, node.start + 1);
      CloseOpenElement(depth, node.start, node.length);
      parent = m_open.empty() ? 0 : m_open.back().entry;
    } else if (node.kind == NodeKind::kErrorNode) {
      markBadMarkup();
    } else if (node.kind == NodeKind::kEndOfText) {
      // At the end of the text every element still open is unended, with offset2 at the text's
      // end.
      UnendOpenElements(0, int32_t(length));
      break;
    }
  }

  ElementEntry& document = m_entries[0];
  document.length = int32_t(length);
  if (document.firstChild == 0) {
    AddDiagnostic(m_diagnostics, "no_root_element");
  } else if (m_entries[document.firstChild].next != 0) {
    AddDiagnostic(m_diagnostics, "root_has_sibling");
  }
  ResetPosition();
  const ElementEntry& result = m_entries[0];
  // A missing root or a second root is only recorded as a diagnostic, yet it still makes the
  // result false.
  return !result.Has(ElementEntry::kDocIllFormed) && result.firstChild != 0 &&
         m_entries[result.firstChild].next == 0;
}

// --- Navigation ---------------------------------------------------------------

std::u16string_view CXmlDocument::NameOf(int32_t index) const {
  // The name is read from just after "<".
  return xml_detail::ReadName(m_text, size_t(m_entries[index].start) + 1);
}

bool CXmlDocument::FindElement(std::u16string_view name) {
  // The search continues after the current main element, or starts at the parent's first child
  // when there is none. An empty name matches any element.
  int32_t candidate = m_mainPos ? m_entries[m_mainPos].next : m_entries[m_parentPos].firstChild;
  for (; candidate != 0; candidate = m_entries[candidate].next) {
    if (name.empty() || xml_detail::NameMatches(NameOf(candidate), name, NameCase::kExact)) {
      m_mainPos = candidate;
      m_parentPos = m_entries[candidate].parent;
      m_childPos = 0;
      m_mainIsElement = true;
      return true;
    }
  }
  return false;
}

bool CXmlDocument::FindChildElement(std::u16string_view name) {
  // With no main element, the first element under the parent becomes main first.
  if (m_mainPos == 0 && !FindElement()) return false;
  // The search continues after the current child, so repeated calls visit the children in order.
  int32_t candidate = m_childPos ? m_entries[m_childPos].next : m_entries[m_mainPos].firstChild;
  for (; candidate != 0; candidate = m_entries[candidate].next) {
    if (name.empty() || xml_detail::NameMatches(NameOf(candidate), name, NameCase::kExact)) {
      m_childPos = candidate;
      m_mainPos = m_entries[candidate].parent;
      m_parentPos = m_entries[m_mainPos].parent;
      m_mainIsElement = m_mainPos != 0;
      return true;
    }
  }
  return false;
}

bool CXmlDocument::EnterElement() {
  if (m_mainPos == 0 || !m_mainIsElement) return false;
  m_parentPos = m_mainPos;
  // The current child, possibly 0 (meaning before the first child), becomes main.
  m_mainPos = m_childPos;
  m_childPos = 0;
  m_mainIsElement = m_mainPos != 0;
  return true;
}

bool CXmlDocument::LeaveElement() {
  // At the top level, where the parent is the document, there is nothing to leave.
  if (m_parentPos == 0) return false;
  m_childPos = m_mainPos;
  m_mainPos = m_parentPos;
  m_parentPos = m_entries[m_parentPos].parent;
  m_mainIsElement = true;
  return true;
}

// --- Reading --------------------------------------------------------------------

std::u16string CXmlDocument::GetAttribute(std::u16string_view name) const {
  if (m_mainPos == 0 || !m_mainIsElement) return {};
  const ElementEntry& entry = m_entries[m_mainPos];
  // The attribute is searched only between the name and the end of the start tag.
  auto value = xml_detail::FindAttribute(m_text, size_t(entry.start) + 1,
                                         size_t(entry.start) + size_t(entry.StartTagLength()), name,
                                         NameCase::kExact);
  return value ? xml_detail::DecodeEntities(*value) : std::u16string();
}

std::u16string CXmlDocument::GetElementText() const {
  return m_mainIsElement ? TextOf(m_mainPos) : std::u16string();
}

std::u16string CXmlDocument::GetChildText() const {
  return TextOf(m_childPos);
}

std::u16string CXmlDocument::TextOf(int32_t index) const {
  if (index == 0) return {};
  const ElementEntry& entry = m_entries[index];
  // Elements that are empty, unended or that hold child elements give no text.
  if (entry.EndTagLength() == 0 || entry.firstChild != 0) return {};
  const int32_t contentStart = entry.start + entry.StartTagLength();
  const int32_t contentEnd = entry.start + entry.length - entry.EndTagLength();
  std::u16string_view content(m_text.data() + contentStart, size_t(contentEnd - contentStart));
  // Without markup, the content needs only entity decoding.
  if (content.find(u'<') == std::u16string_view::npos) return xml_detail::DecodeEntities(content);

  static constexpr int32_t kCdataOpen = 9;   // <![CDATA[
  static constexpr int32_t kCdataClose = 3;  // ]]>
  std::u16string result;
  // The scanner stops at the end tag and records no diagnostics. Comments and other nodes add
  // nothing to the result.
  CNodeScanner scanner(m_text.data(), contentEnd, nullptr);
  for (int32_t pos = contentStart; pos < contentEnd;) {
    ScannedNode node = scanner.Scan(pos);
    std::u16string_view nodeText(m_text.data() + node.start, size_t(node.length));
    if (node.kind == NodeKind::kText) {
      xml_detail::AppendDecodedEntities(result, nodeText);
    } else if (node.kind == NodeKind::kCdataSection && node.length >= kCdataOpen + kCdataClose) {
      result.append(nodeText.substr(kCdataOpen, size_t(node.length - kCdataOpen - kCdataClose)));
    }
    pos = node.start + node.length;
  }
  return result;
}

// --- Adding ----------------------------------------------------------------------

void CXmlDocument::ShiftFollowing(int32_t index, int32_t delta) {
  // Everything behind an element in the text is the subtrees of the next
  // siblings of the element and of each of its ancestors.
  for (int32_t ancestor = index; ancestor != 0; ancestor = m_entries[ancestor].parent) {
    // Walks each following sibling's subtree in preorder without a stack, climbing by parent links
    // when a branch ends.
    for (int32_t root = m_entries[ancestor].next; root != 0; root = m_entries[root].next) {
      for (int32_t node = root;;) {
        m_entries[node].start += delta;
        if (m_entries[node].firstChild != 0) {
          node = m_entries[node].firstChild;
          continue;
        }
        while (node != root && m_entries[node].next == 0) node = m_entries[node].parent;
        if (node == root) break;
        node = m_entries[node].next;
      }
    }
  }
}

bool CXmlDocument::AddElement(std::u16string_view name, std::u16string_view text) {
  // The end tag "</name>" is the name plus 3 characters.
  if (name.empty() || name.size() + 3 > ElementEntry::kMaxEndTagLength) return false;
  std::u16string element;
  element.reserve(name.size() * 2 + text.size() + 8);
  element += u'<';
  element += name;
  int32_t startTagLength, endTagLength;
  if (text.empty()) {
    element += u"/>";
    // "<name/>" is the name plus 3 characters, and "<name>" below is the name plus 2.
    startTagLength = int32_t(name.size()) + 3;
    endTagLength = 0;
  } else {
    element += u'>';
    element += xml_detail::EncodeEntities(text, xml_detail::EntityContext::kText);
    element += u"</";
    element += name;
    element += u'>';
    startTagLength = int32_t(name.size()) + 2;
    endTagLength = int32_t(name.size()) + 3;
  }

  const int32_t parent = m_parentPos;
  const int32_t main = m_mainPos;
  const ElementEntry& p = m_entries[parent];
  std::u16string inserted;
  size_t insertAt;
  size_t removed = 0;
  size_t elementOffset = 0;
  bool parentWasEmptyTag = false;
  // With a main element, the new element follows it directly as its next sibling.
  if (main != 0) {
    insertAt = size_t(m_entries[main].start) + size_t(m_entries[main].length);
    inserted.append(element).append(kLineBreak);
  } else if (parent != 0 && p.EndTagLength() == 0 && !p.Has(ElementEntry::kUnended) &&
             p.StartTagLength() >= 3 && m_text[size_t(p.start + p.StartTagLength() - 2)] == u'/') {
    // <p/> becomes <p> CR LF <new/> CR LF </p>: the "/" gives way.
    insertAt = size_t(p.start + p.StartTagLength() - 2);
    removed = 1;
    inserted.append(u">").append(kLineBreak).append(element).append(kLineBreak).append(u"</");
    inserted.append(NameOf(parent));
    elementOffset = 3;
    parentWasEmptyTag = true;
  } else if (parent != 0 && p.length == p.StartTagLength() + p.EndTagLength()) {
    insertAt = size_t(p.start + p.StartTagLength());
    inserted.append(kLineBreak).append(element).append(kLineBreak);
    elementOffset = kLineBreak.size();
  } else {
    // Otherwise the element goes just before the parent's end tag, as the last child.
    insertAt = size_t(p.start + p.length - p.EndTagLength());
    inserted.append(element).append(kLineBreak);
  }
  if (!parentWasEmptyTag) {
    // Step over whitespace that only separates elements, so that elements
    // follow one another one per line.
    size_t after = insertAt;
    while (after < m_text.size() && xml_detail::IsWhitespace(m_text[after])) ++after;
    // For example, inserting after <a/> in "<a/>\r\n<b/>" moves from offset 4 to 6 and gives
    // "<a/>\r\n<new/>\r\n<b/>".
    if (after == m_text.size() || m_text[after] == u'<') insertAt = after;
  }

  const size_t needed = m_text.size() + inserted.size() - removed;
  // Limits are checked before the text or the links are changed.
  if (needed > size_t(kMaxTextLength)) return false;
  const int32_t index = NewEntry();
  if (index == 0) return false;
  // Extra room is reserved so that repeated adds do not reallocate each time.
  if (needed > m_text.capacity()) m_text.reserve(needed + needed / 2 + 128);
  m_text.replace(insertAt, removed, inserted);
  const int32_t delta = int32_t(inserted.size()) - int32_t(removed);

  ElementEntry& entry = m_entries[index];
  entry.start = int32_t(insertAt + elementOffset);
  entry.length = int32_t(element.size());
  entry.SetTagLengths(startTagLength, endTagLength);
  // Elements directly under the document are at level 0; others sit one level below their parent.
  entry.flags = parent == 0 ? 0 : LevelBelow(size_t(m_entries[parent].Level()) + 1);
  entry.firstChild = 0;
  if (main != 0) {
    entry.parent = parent;
    entry.prev = main;
    entry.next = m_entries[main].next;
    m_entries[main].next = index;
    // When main was the last child, the first child's prev is moved to the new last child.
    if (entry.next != 0) {
      m_entries[entry.next].prev = index;
    } else {
      m_entries[m_entries[parent].firstChild].prev = index;
    }
  } else {
    LinkAsLastChild(parent, index);
  }
  // Everything behind the new element moves by delta, and every ancestor, the document included,
  // grows by it.
  ShiftFollowing(index, delta);
  for (int32_t ancestor = parent;; ancestor = m_entries[ancestor].parent) {
    m_entries[ancestor].length += delta;
    if (ancestor == 0) break;
  }
  if (parentWasEmptyTag) {
    ElementEntry& grown = m_entries[parent];
    // The parent's start tag lost its "/" and the parent gained the end tag "</name>".
    grown.SetTagLengths(grown.StartTagLength() - 1, int32_t(NameOf(parent).size()) + 3);
  }

  m_parentPos = parent;
  // The new element becomes main, so repeated calls append siblings in order.
  m_mainPos = index;
  m_childPos = 0;
  m_mainIsElement = true;
  return true;
}

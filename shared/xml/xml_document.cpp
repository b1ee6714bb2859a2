#include "xml/xml_document.h"

#include <algorithm>
#include <limits>

#include "xml/xml_diagnostics.h"
#include "xml/xml_entities.h"
#include "xml/xml_names.h"
#include "xml/xml_scanner.h"

using xml_detail::AddDiagnostic;
using xml_detail::CNodeScanner;
using xml_detail::NameCase;
using xml_detail::NodeKind;
using xml_detail::ScannedNode;

namespace {

constexpr int64_t kMaxTextLength = std::numeric_limits<int32_t>::max();
constexpr size_t kNotOpen = size_t(-1);
constexpr uint32_t kNameCountBuckets = 4096;
constexpr std::u16string_view kLineBreak = u"\r\n";
constexpr int32_t kPrefetchDistance = 256;  // characters

uint32_t LevelBelow(size_t open_count) {
  return uint32_t(std::min<size_t>(open_count, ElementEntry::kLevelMask));
}

}  // namespace

CXmlDocument::CXmlDocument() {
  Parse();
}

bool CXmlDocument::SetText(std::u16string text) {
  text_ = std::move(text);
  diagnostics_.clear();
  return Parse();
}

bool CXmlDocument::LoadFile(const std::u16string& path) {
  std::u16string text;
  bool read = ReadDecodedFile(path, text, diagnostics_, file_flags_);
  text_ = std::move(text);
  bool well_formed = Parse();
  return read && well_formed;
}

bool CXmlDocument::SaveFile(const std::u16string& path) {
  return WriteEncodedFile(path, text_, diagnostics_, file_flags_);
}

void CXmlDocument::ResetPosition() {
  parent_pos_ = 0;
  main_pos_ = 0;
  child_pos_ = 0;
  main_is_element_ = false;
}

// --- Parsing ----------------------------------------------------------------

int32_t CXmlDocument::NewEntry() {
  if (!entries_.EnsureRoom(free_index_)) return 0;
  return free_index_++;
}

inline void CXmlDocument::LinkAsLastChild(int32_t parent, int32_t index) {
  ElementEntry& entry = entries_[index];
  entry.parent = parent;
  entry.next = 0;
  int32_t first = entries_[parent].first_child;
  if (first == 0) {
    entries_[parent].first_child = index;
    entry.flags |= ElementEntry::kFirstChild;
    entry.prev = index;
    return;
  }
  int32_t last = entries_[first].prev;
  entries_[last].next = index;
  entry.prev = last;
  entries_[first].prev = index;
}

uint32_t CXmlDocument::NameHash(int32_t name_start, int32_t name_length) const {
  uint32_t hash = 2166136261u;
  for (int32_t i = 0; i < name_length; ++i) hash = (hash ^ text_[name_start + i]) * 16777619u;
  return hash;
}

inline void CXmlDocument::PushOpenElement(const OpenElement& open) {
  if (open_.size() == open_.capacity()) open_.reserve(open_.capacity() * 2);
  open_.push_back(open);
  if (!open_name_counts_.empty()) [[unlikely]] {
    OpenElement& pushed = open_.back();
    pushed.name_hash = NameHash(pushed.name_start, pushed.name_length);
    ++open_name_counts_[pushed.name_hash % kNameCountBuckets];
  }
}

void CXmlDocument::PopOpenElement() {
  if (!open_name_counts_.empty()) --open_name_counts_[open_.back().name_hash % kNameCountBuckets];
  open_.pop_back();
}

bool CXmlDocument::EndTagMatches(const OpenElement& open, int32_t name_start,
                                 int32_t name_length) const {
  if (open.name_length != name_length) return false;
  const char16_t* a = text_.data() + open.name_start;
  const char16_t* b = text_.data() + name_start;
  for (int32_t i = 0; i < name_length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The depth of the innermost open element named like the end tag, or
// kNotOpen. The innermost element is the usual answer and is tried first.
size_t CXmlDocument::FindOpenElement(int32_t name_start, int32_t name_length) {
  if (open_.empty()) return kNotOpen;
  if (EndTagMatches(open_.back(), name_start, name_length)) return open_.size() - 1;
  if (open_name_counts_.empty()) {
    open_name_counts_.assign(kNameCountBuckets, 0);
    for (OpenElement& open : open_) {
      open.name_hash = NameHash(open.name_start, open.name_length);
      ++open_name_counts_[open.name_hash % kNameCountBuckets];
    }
  }
  uint32_t hash = NameHash(name_start, name_length);
  if (open_name_counts_[hash % kNameCountBuckets] == 0) return kNotOpen;
  for (size_t depth = open_.size(); depth-- > 0;) {
    if (open_[depth].name_hash == hash && EndTagMatches(open_[depth], name_start, name_length)) {
      return depth;
    }
  }
  return kNotOpen;
}

void CXmlDocument::CloseOpenElement(size_t depth, int32_t end_tag_start, int32_t end_tag_length) {
  ElementEntry& entry = entries_[open_[depth].entry];
  entry.length = end_tag_start + end_tag_length - entry.start;
  entry.SetTagLengths(entry.StartTagLength(), end_tag_length);
  PopOpenElement();
}

// Unends the open elements from `from_depth` inwards, innermost first. Their
// children become their following siblings under the parent of the
// outermost one; each moved child is touched once.
void CXmlDocument::UnendOpenElements(size_t from_depth, int32_t offset2) {
  if (from_depth >= open_.size()) return;
  for (size_t depth = open_.size(); depth-- > from_depth;) {
    const OpenElement& open = open_[depth];
    ElementEntry& entry = entries_[open.entry];
    entry.flags |= ElementEntry::kUnended;
    entry.length = entry.StartTagLength();
    entry.SetTagLengths(entry.StartTagLength(), 0);
    if (entry.Has(ElementEntry::kHasBadMarkup)) {
      entry.flags &= ~ElementEntry::kHasBadMarkup;
      entries_[entry.parent].flags |= ElementEntry::kHasBadMarkup;
    }
    AddDiagnostic(diagnostics_, "unended_start_tag",
                  {{"tagname", std::u16string_view(text_).substr(size_t(open.name_start),
                                                                 size_t(open.name_length))},
                   {"offset", entry.start},
                   {"offset2", offset2}});
  }
  entries_[0].flags |= ElementEntry::kDocIllFormed;
  const int32_t target = from_depth == 0 ? 0 : open_[from_depth - 1].entry;
  for (size_t depth = from_depth; depth < open_.size(); ++depth) {
    const int32_t unended = open_[depth].entry;
    const int32_t first = entries_[unended].first_child;
    if (first == 0) continue;
    // `unended` is the last child of `target` here: append its children.
    for (int32_t child = first; child != 0; child = entries_[child].next) {
      entries_[child].parent = target;
    }
    const int32_t last = entries_[first].prev;
    entries_[first].flags &= ~ElementEntry::kFirstChild;
    entries_[first].prev = unended;
    entries_[unended].next = first;
    entries_[unended].first_child = 0;
    entries_[entries_[target].first_child].prev = last;
  }
  while (open_.size() > from_depth) PopOpenElement();
}

bool CXmlDocument::Parse() {
  ResetPosition();
  const int64_t length = int64_t(text_.size());
  entries_.Reset(int32_t(std::min<int64_t>(length / 64 + 8, kMaxTextLength)));
  free_index_ = 1;
  entries_[0] = ElementEntry{};
  if (length == 0) return false;
  if (length > kMaxTextLength) {
    // Offsets are 32-bit; such a text is kept but not parsed.
    entries_[0].flags |= ElementEntry::kDocIllFormed;
    return false;
  }

  open_.clear();
  open_.shrink_to_fit();
  open_.reserve(7);
  open_name_counts_.clear();
  CNodeScanner scanner(text_.data(), int32_t(length), &diagnostics_);
  int32_t parent = 0;
  auto mark_bad_markup = [&] {
    entries_[0].flags |= ElementEntry::kDocIllFormed;
    entries_[parent].flags |= ElementEntry::kHasBadMarkup;
  };
  const char16_t* text = text_.data();
  for (int32_t pos = 0;;) {
    // Text makes no entries: skip straight to the next markup.
    if (pos < length && text[pos] != u'<') pos = scanner.SkipText(pos);
#if defined(__GNUC__)
    // The parse is bound by reading the text: ask for it a few lines ahead.
    __builtin_prefetch(text + std::min(pos + kPrefetchDistance, int32_t(length)));
#endif
    const ScannedNode node = scanner.Scan(pos);
    pos = node.start + node.length;
    if (node.kind == NodeKind::kElement) {
      int32_t index = 0;
      if (uint32_t(node.length) <= ElementEntry::kMaxStartTagLength) index = NewEntry();
      if (index == 0) {
        AddDiagnostic(diagnostics_, "tag_too_long", {{"offset", node.start}});
        mark_bad_markup();
        continue;
      }
      ElementEntry& entry = entries_[index];
      entry.start = node.start;
      entry.length = node.length;
      entry.SetTagLengths(node.length, 0);
      entry.flags = LevelBelow(open_.size());
      entry.first_child = 0;
      LinkAsLastChild(parent, index);
      if (!node.empty_element) {
        PushOpenElement({index, node.start + 1, node.name_length, 0});
        parent = index;
      }
    } else if (node.kind == NodeKind::kEndTag) {
      const int32_t name_start = node.start + 2;
      if (uint32_t(node.length) > ElementEntry::kMaxEndTagLength) {
        AddDiagnostic(diagnostics_, "tag_too_long", {{"offset", node.start}});
        mark_bad_markup();
        continue;
      }
      size_t depth = FindOpenElement(name_start, node.name_length);
      if (depth == kNotOpen) {
        AddDiagnostic(diagnostics_, "lone_end_tag",
                      {{"tagname", std::u16string_view(text_).substr(size_t(name_start),
                                                                     size_t(node.name_length))},
                       {"offset", node.start}});
        mark_bad_markup();
        continue;
      }
      if (depth + 1 < open_.size()) UnendOpenElements(depth + 1, node.start + 1);
      CloseOpenElement(depth, node.start, node.length);
      parent = open_.empty() ? 0 : open_.back().entry;
    } else if (node.kind == NodeKind::kErrorNode) {
      mark_bad_markup();
    } else if (node.kind == NodeKind::kEndOfText) {
      UnendOpenElements(0, int32_t(length));
      break;
    }
  }

  ElementEntry& document = entries_[0];
  document.length = int32_t(length);
  if (document.first_child == 0) {
    AddDiagnostic(diagnostics_, "no_root_element");
  } else if (entries_[document.first_child].next != 0) {
    AddDiagnostic(diagnostics_, "root_has_sibling");
  }
  ResetPosition();
  const ElementEntry& result = entries_[0];
  return !result.Has(ElementEntry::kDocIllFormed) && result.first_child != 0 &&
         entries_[result.first_child].next == 0;
}

// --- Navigation ---------------------------------------------------------------

std::u16string_view CXmlDocument::NameOf(int32_t index) const {
  return xml_detail::ReadName(text_, size_t(entries_[index].start) + 1);
}

bool CXmlDocument::FindElement(std::u16string_view name) {
  int32_t candidate = main_pos_ ? entries_[main_pos_].next : entries_[parent_pos_].first_child;
  for (; candidate != 0; candidate = entries_[candidate].next) {
    if (name.empty() || xml_detail::NameMatches(NameOf(candidate), name, NameCase::kExact)) {
      main_pos_ = candidate;
      parent_pos_ = entries_[candidate].parent;
      child_pos_ = 0;
      main_is_element_ = true;
      return true;
    }
  }
  return false;
}

bool CXmlDocument::FindChildElement(std::u16string_view name) {
  if (main_pos_ == 0 && !FindElement()) return false;
  int32_t candidate = child_pos_ ? entries_[child_pos_].next : entries_[main_pos_].first_child;
  for (; candidate != 0; candidate = entries_[candidate].next) {
    if (name.empty() || xml_detail::NameMatches(NameOf(candidate), name, NameCase::kExact)) {
      child_pos_ = candidate;
      main_pos_ = entries_[candidate].parent;
      parent_pos_ = entries_[main_pos_].parent;
      main_is_element_ = main_pos_ != 0;
      return true;
    }
  }
  return false;
}

bool CXmlDocument::EnterElement() {
  if (main_pos_ == 0 || !main_is_element_) return false;
  parent_pos_ = main_pos_;
  main_pos_ = child_pos_;
  child_pos_ = 0;
  main_is_element_ = main_pos_ != 0;
  return true;
}

bool CXmlDocument::LeaveElement() {
  if (parent_pos_ == 0) return false;
  child_pos_ = main_pos_;
  main_pos_ = parent_pos_;
  parent_pos_ = entries_[parent_pos_].parent;
  main_is_element_ = true;
  return true;
}

// --- Reading --------------------------------------------------------------------

std::u16string CXmlDocument::GetAttribute(std::u16string_view name) const {
  if (main_pos_ == 0 || !main_is_element_) return {};
  const ElementEntry& entry = entries_[main_pos_];
  auto value = xml_detail::FindAttribute(text_, size_t(entry.start) + 1,
                                         size_t(entry.start) + size_t(entry.StartTagLength()), name,
                                         NameCase::kExact);
  return value ? xml_detail::DecodeEntities(*value) : std::u16string();
}

std::u16string CXmlDocument::GetElementText() const {
  return main_is_element_ ? TextOf(main_pos_) : std::u16string();
}

std::u16string CXmlDocument::GetChildText() const {
  return TextOf(child_pos_);
}

std::u16string CXmlDocument::TextOf(int32_t index) const {
  if (index == 0) return {};
  const ElementEntry& entry = entries_[index];
  if (entry.EndTagLength() == 0 || entry.first_child != 0) return {};
  const int32_t content_start = entry.start + entry.StartTagLength();
  const int32_t content_end = entry.start + entry.length - entry.EndTagLength();
  std::u16string_view content(text_.data() + content_start, size_t(content_end - content_start));
  if (content.find(u'<') == std::u16string_view::npos) return xml_detail::DecodeEntities(content);

  static constexpr int32_t kCdataOpen = 9;   // <![CDATA[
  static constexpr int32_t kCdataClose = 3;  // ]]>
  std::u16string result;
  CNodeScanner scanner(text_.data(), content_end, nullptr);
  for (int32_t pos = content_start; pos < content_end;) {
    ScannedNode node = scanner.Scan(pos);
    std::u16string_view node_text(text_.data() + node.start, size_t(node.length));
    if (node.kind == NodeKind::kText) {
      xml_detail::AppendDecodedEntities(result, node_text);
    } else if (node.kind == NodeKind::kCdataSection && node.length >= kCdataOpen + kCdataClose) {
      result.append(node_text.substr(kCdataOpen, size_t(node.length - kCdataOpen - kCdataClose)));
    }
    pos = node.start + node.length;
  }
  return result;
}

// --- Adding ----------------------------------------------------------------------

void CXmlDocument::ShiftFollowing(int32_t index, int32_t delta) {
  // Everything behind an element in the text is the subtrees of the next
  // siblings of the element and of each of its ancestors.
  for (int32_t ancestor = index; ancestor != 0; ancestor = entries_[ancestor].parent) {
    for (int32_t root = entries_[ancestor].next; root != 0; root = entries_[root].next) {
      for (int32_t node = root;;) {
        entries_[node].start += delta;
        if (entries_[node].first_child != 0) {
          node = entries_[node].first_child;
          continue;
        }
        while (node != root && entries_[node].next == 0) node = entries_[node].parent;
        if (node == root) break;
        node = entries_[node].next;
      }
    }
  }
}

bool CXmlDocument::AddElement(std::u16string_view name, std::u16string_view text) {
  if (name.empty() || name.size() + 3 > ElementEntry::kMaxEndTagLength) return false;
  std::u16string element;
  element.reserve(name.size() * 2 + text.size() + 8);
  element += u'<';
  element += name;
  int32_t start_tag_length, end_tag_length;
  if (text.empty()) {
    element += u"/>";
    start_tag_length = int32_t(name.size()) + 3;
    end_tag_length = 0;
  } else {
    element += u'>';
    element += xml_detail::EncodeEntities(text, xml_detail::EntityContext::kText);
    element += u"</";
    element += name;
    element += u'>';
    start_tag_length = int32_t(name.size()) + 2;
    end_tag_length = int32_t(name.size()) + 3;
  }

  const int32_t parent = parent_pos_;
  const int32_t main = main_pos_;
  const ElementEntry& p = entries_[parent];
  std::u16string inserted;
  size_t insert_at;
  size_t removed = 0;
  size_t element_offset = 0;
  bool parent_was_empty_tag = false;
  if (main != 0) {
    insert_at = size_t(entries_[main].start) + size_t(entries_[main].length);
    inserted.append(element).append(kLineBreak);
  } else if (parent != 0 && p.EndTagLength() == 0 && !p.Has(ElementEntry::kUnended) &&
             p.StartTagLength() >= 3 && text_[size_t(p.start + p.StartTagLength() - 2)] == u'/') {
    // <p/> becomes <p> CR LF <new/> CR LF </p>: the "/" gives way.
    insert_at = size_t(p.start + p.StartTagLength() - 2);
    removed = 1;
    inserted.append(u">").append(kLineBreak).append(element).append(kLineBreak).append(u"</");
    inserted.append(NameOf(parent));
    element_offset = 3;
    parent_was_empty_tag = true;
  } else if (parent != 0 && p.length == p.StartTagLength() + p.EndTagLength()) {
    insert_at = size_t(p.start + p.StartTagLength());
    inserted.append(kLineBreak).append(element).append(kLineBreak);
    element_offset = kLineBreak.size();
  } else {
    insert_at = size_t(p.start + p.length - p.EndTagLength());
    inserted.append(element).append(kLineBreak);
  }
  if (!parent_was_empty_tag) {
    // Step over whitespace that only separates elements, so that elements
    // follow one another one per line.
    size_t after = insert_at;
    while (after < text_.size() && xml_detail::IsWhitespace(text_[after])) ++after;
    if (after == text_.size() || text_[after] == u'<') insert_at = after;
  }

  const size_t needed = text_.size() + inserted.size() - removed;
  if (needed > size_t(kMaxTextLength)) return false;
  const int32_t index = NewEntry();
  if (index == 0) return false;
  if (needed > text_.capacity()) text_.reserve(needed + needed / 2 + 128);
  text_.replace(insert_at, removed, inserted);
  const int32_t delta = int32_t(inserted.size()) - int32_t(removed);

  ElementEntry& entry = entries_[index];
  entry.start = int32_t(insert_at + element_offset);
  entry.length = int32_t(element.size());
  entry.SetTagLengths(start_tag_length, end_tag_length);
  entry.flags = parent == 0 ? 0 : LevelBelow(size_t(entries_[parent].Level()) + 1);
  entry.first_child = 0;
  if (main != 0) {
    entry.parent = parent;
    entry.prev = main;
    entry.next = entries_[main].next;
    entries_[main].next = index;
    if (entry.next != 0) {
      entries_[entry.next].prev = index;
    } else {
      entries_[entries_[parent].first_child].prev = index;
    }
  } else {
    LinkAsLastChild(parent, index);
  }
  ShiftFollowing(index, delta);
  for (int32_t ancestor = parent;; ancestor = entries_[ancestor].parent) {
    entries_[ancestor].length += delta;
    if (ancestor == 0) break;
  }
  if (parent_was_empty_tag) {
    ElementEntry& grown = entries_[parent];
    grown.SetTagLengths(grown.StartTagLength() - 1, int32_t(NameOf(parent).size()) + 3);
  }

  parent_pos_ = parent;
  main_pos_ = index;
  child_pos_ = 0;
  main_is_element_ = true;
  return true;
}

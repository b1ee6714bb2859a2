// CXmlDocument: a light markup document. The whole document is one UTF-16
// text; parsing builds no node objects, only a table of element entries that
// hold offsets into the text. Navigation moves three positions (parent
// level, main element, child of the main element) over sibling lists.
// Failures never throw: a bool result plus the diagnostics markup.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/xml/xml_element_table.h"
#include "shared/xml/xml_file.h"

class CXmlDocument {
 public:
  CXmlDocument();

  // Replaces the text, empties the diagnostics and parses; true when the
  // text is well-formed (no markup errors and exactly one top-level element).
  bool SetText(std::u16string text);
  const std::u16string& GetText() const { return m_text; }
  const std::u16string& GetDiagnostics() const { return m_diagnostics; }

  // Reads and parses a file in any supported encoding; true when it was read
  // and is well-formed. The byte-order mark travels to SaveFile.
  bool LoadFile(const std::u16string& path);
  // Writes the text back in the form it was read in (or as its declaration
  // says, or UTF-8).
  bool SaveFile(const std::u16string& path);

  void ResetPosition();
  // Moves the main position to the next element of the parent level with the
  // given name (any name when empty).
  bool FindElement(std::u16string_view name = {});
  // Moves the child position to the next child of the main element with the
  // given name (any name when empty).
  bool FindChildElement(std::u16string_view name = {});
  bool EnterElement();
  bool LeaveElement();

  std::u16string GetAttribute(std::u16string_view name) const;
  std::u16string GetElementText() const;
  std::u16string GetChildText() const;

  // Inserts <name/> (or <name>text</name>, text encoded) after the main
  // element, or as the last element of the parent level, one per line. False
  // only for a name that is empty or too long for an end tag, or when the
  // text would outgrow 32-bit offsets.
  bool AddElement(std::u16string_view name, std::u16string_view text = {});

  uint32_t GetFileFlags() const { return m_fileFlags; }
  void SetFileFlags(uint32_t flags) { m_fileFlags = flags; }

  // Read-only view of the parse result, for callers that inspect structure.
  const ElementEntry& Entry(int32_t index) const { return m_entries[index]; }
  int32_t EntryCount() const { return m_freeIndex; }
  int32_t ParentPosition() const { return m_parentPos; }
  int32_t MainPosition() const { return m_mainPos; }
  int32_t ChildPosition() const { return m_childPos; }

 private:
  struct OpenElement {
    int32_t entry;
    int32_t nameStart;
    int32_t nameLength;
    uint32_t nameHash;
  };

  bool Parse();
  int32_t NewEntry();
  void LinkAsLastChild(int32_t parent, int32_t index);
  void CloseOpenElement(size_t depth, int32_t endTagStart, int32_t endTagLength);
  void UnendOpenElements(size_t fromDepth, int32_t offset2);
  bool EndTagMatches(const OpenElement& open, int32_t nameStart, int32_t nameLength) const;
  size_t FindOpenElement(int32_t nameStart, int32_t nameLength);
  uint32_t NameHash(int32_t nameStart, int32_t nameLength) const;
  void PushOpenElement(const OpenElement& open);
  void PopOpenElement();

  std::u16string_view NameOf(int32_t index) const;
  std::u16string TextOf(int32_t index) const;
  void ShiftFollowing(int32_t index, int32_t delta);

  std::u16string m_text;
  std::u16string m_diagnostics;
  int32_t m_parentPos = 0;
  int32_t m_mainPos = 0;
  int32_t m_childPos = 0;
  bool m_mainIsElement = false;
  int32_t m_freeIndex = 1;
  uint32_t m_fileFlags = 0;
  CElementTable m_entries;

  // Parse state: the stack of open elements. Counts of open names by hash
  // bucket are kept only after the first end tag that does not close the
  // innermost element, so that runs of stray end tags stay linear.
  std::vector<OpenElement> m_open;
  std::vector<uint32_t> m_openNameCounts;
};

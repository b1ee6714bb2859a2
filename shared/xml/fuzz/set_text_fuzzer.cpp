// Parses arbitrary text and walks everything the document offers, checking
// that every entry describes a range inside the text.
#include <cstdlib>

#include "shared/xml/fuzz/fuzz_input.h"
#include "shared/xml/xml_document.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckEntries(const CXmlDocument& document) {
  const int64_t size = int64_t(document.GetText().size());
  Check(document.Entry(0).length == size);
  for (int32_t i = 1; i < document.EntryCount(); ++i) {
    const ElementEntry& entry = document.Entry(i);
    Check(entry.start >= 0 && entry.length > 0 && int64_t(entry.start) + entry.length <= size);
    Check(entry.StartTagLength() + entry.EndTagLength() <= entry.length);
    Check(document.GetText()[size_t(entry.start)] == u'<');
    Check(entry.parent >= 0 && entry.parent < document.EntryCount());
  }
}

void Walk(CXmlDocument& document, int depth) {
  while (document.FindElement()) {
    document.GetAttribute(u"a");
    document.GetAttribute(u"x y");
    document.GetElementText();
    while (document.FindChildElement()) document.GetChildText();
    if (depth < 64 && document.EnterElement()) {
      Walk(document, depth + 1);
      document.LeaveElement();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CXmlDocument document;
  document.SetText(FuzzText(data, size));
  CheckEntries(document);
  Walk(document, 0);
  // Findings stop once the markup reaches 1,000 characters: only the last
  // entry may start beyond that.
  const std::u16string& diagnostics = document.GetDiagnostics();
  Check(diagnostics.empty() || diagnostics.rfind(u'<') < 1000);

  // Add where the walk left the positions, then inside the first element.
  document.AddElement(u"added", u"a<b&c");
  CheckEntries(document);
  document.ResetPosition();
  if (document.FindElement() && document.EnterElement()) {
    document.AddElement(u"inner");
    document.AddElement(u"second", u"x");
    CheckEntries(document);
  }
  document.ResetPosition();
  Walk(document, 0);
  return 0;
}

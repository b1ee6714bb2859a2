#include "update/core/update_description.h"

#include "shared/xml/xml_document.h"
#include "update/core/number_text.h"

namespace update {

namespace {

void ApplyRootElement(CXmlDocument& document, UpdateValues* values) {
  // Each search continues after the child found last, so a field written
  // before an earlier-found one is not seen.
  if (document.FindChildElement(u"is_force")) {
    values->forced = ParseLeadingInteger(document.GetChildText()) != 0;
  }
  if (document.FindChildElement(u"curversionnow_name")) {
    values->newestVersion = document.GetChildText();
  }
  if (document.FindChildElement(u"curversionnow_title")) {
    values->notesTitle = document.GetChildText();
  }
  if (document.FindChildElement(u"updaateExeUrl")) {
    values->installerUrl = document.GetChildText();
  }
  values->updateNotes.clear();
  long long lineCount = 0;
  if (document.FindChildElement(u"num_description")) {
    lineCount = ParseLeadingInteger(document.GetChildText());
  }
  for (long long taken = 0; taken < lineCount && document.FindChildElement(u"description");
       ++taken) {
    values->updateNotes += document.GetChildText();
    values->updateNotes += u"$$";
  }
}

}  // namespace

void ApplyUpdateDescription(CXmlDocument& document, UpdateValues* values) {
  document.ResetPosition();
  while (document.FindElement(u"root")) ApplyRootElement(document, values);
  // The digest came later than the other fields: it is looked for among all of root's
  // children in a pass of its own, so it may stand anywhere without hiding a field from the
  // ordered search above.
  document.ResetPosition();
  while (document.FindElement(u"root")) {
    if (document.FindChildElement(u"Sha256")) values->installerDigest = document.GetChildText();
  }
}

bool ReadUpdateDescription(const std::u16string& path, UpdateValues* values) {
  CXmlDocument document;
  if (!document.LoadFile(path)) return false;
  ApplyUpdateDescription(document, values);
  return true;
}

}  // namespace update

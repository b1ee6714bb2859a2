#include "update_description.h"

#include "number_text.h"
#include "shared/xml/xml_document.h"

namespace update {

namespace {

void ApplyRootElement(CXmlDocument& document, UpdateValues* values) {
  // Each search continues after the child found last, so a field written
  // before an earlier-found one is not seen.
  if (document.FindChildElement(u"is_force")) {
    values->forced = ParseLeadingInteger(document.GetChildText()) != 0;
  }
  if (document.FindChildElement(u"curversionnow_name")) {
    values->newest_version = document.GetChildText();
  }
  if (document.FindChildElement(u"curversionnow_title")) {
    values->notes_title = document.GetChildText();
  }
  if (document.FindChildElement(u"updaateExeUrl")) {
    values->installer_url = document.GetChildText();
  }
  values->update_notes.clear();
  long long line_count = 0;
  if (document.FindChildElement(u"num_description")) {
    line_count = ParseLeadingInteger(document.GetChildText());
  }
  for (long long taken = 0; taken < line_count && document.FindChildElement(u"description");
       ++taken) {
    values->update_notes += document.GetChildText();
    values->update_notes += u"$$";
  }
}

}  // namespace

void ApplyUpdateDescription(CXmlDocument& document, UpdateValues* values) {
  document.ResetPosition();
  while (document.FindElement(u"root")) ApplyRootElement(document, values);
}

bool ReadUpdateDescription(const std::u16string& path, UpdateValues* values) {
  CXmlDocument document;
  if (!document.LoadFile(path)) return false;
  ApplyUpdateDescription(document, values);
  return true;
}

}  // namespace update

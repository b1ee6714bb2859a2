/*
 * The command line is parsed by mapping its commas and full stops back to angle brackets and
 * loading the result into a CXmlDocument. The run element's attributes are read only after its
 * flag exactly matches the handshake, and the window attribute text goes through ParseHostWindow.
 */
#include "gallery/app/core/launch_markup.h"

#include <climits>

#include "shared/xml/xml_document.h"

namespace gallery {

std::u16string RestoreMarkup(std::u16string commandLine) {
  // Quoted values are affected too, so a '.' inside a class path comes out as '>'.
  for (char16_t& c : commandLine) {
    if (c == u',') {
      c = u'<';
    } else if (c == u'.') {
      c = u'>';
    }
  }
  return commandLine;
}

int64_t ParseHostWindow(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Stopping here keeps value * 10 from overflowing int64. "-2147483648" reaches exactly INT_MAX
    // + 1, which negates to INT_MIN.
    if (value > static_cast<int64_t>(INT_MAX) + 1) break;  // clamped below
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<int32_t>(value);
}

LaunchParameters ParseLaunchCommandLine(const std::u16string& commandLine) {
  LaunchParameters parameters;
  CXmlDocument document;
  if (!document.SetText(RestoreMarkup(commandLine))) return parameters;
  if (!document.FindElement(u"run")) return parameters;
  // The comparison is exact and case-sensitive.
  if (document.GetAttribute(u"flag") != kHandshakeFlag) return parameters;
  std::u16string search = document.GetAttribute(u"search");
  if (!search.empty()) {
    parameters.search = search;
    parameters.hostWindow = ParseHostWindow(document.GetAttribute(u"hwnd"));
  } else {
    parameters.categoryPath = document.GetAttribute(u"class");
    parameters.hostWindow = ParseHostWindow(document.GetAttribute(u"hwnd"));
    parameters.oper = document.GetAttribute(u"oper");
  }
  return parameters;
}

}  // namespace gallery

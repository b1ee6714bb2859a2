#pragma once
// Reads the product's update description, the XML file the host leaves in the
// work folder, into the update values.
#include <string>

#include "update/core/update_values.h"

class CXmlDocument;

namespace update {

// Loads the file; false (values untouched) when it is missing or malformed.
bool ReadUpdateDescription(const std::u16string& path, UpdateValues* values);

// Takes the values from every "root" element of a parsed document. Fields are
// searched in a fixed order, each after the one found before it; the optional
// installer digest ("Sha256") may stand anywhere.
void ApplyUpdateDescription(CXmlDocument& document, UpdateValues* values);

}  // namespace update

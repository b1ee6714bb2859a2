// Arbitrary bytes as a UTF-16 command line: parsing must never read out of
// bounds, and whatever parses must survive the derived paths and layout.
#include <cstddef>
#include <cstdint>
#include <string>

#include "update/core/renewal_layout.h"
#include "update/core/update_values.h"
#include "update/core/usage_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  update::UpdateValues values;
  if (!update::ParseUpdateCommandLine(text, &values)) return 0;
  update::ComputeRenewalLayout(update::UsableScale(values.scale), values.forced);
  update::SplitNotes(values.updateNotes);
  update::BuildReportBody(values.productKey, values.versionNumber, u"00-00");
  update::InstallerPath(values);
  update::UpdateDescriptionPath(values);
  return 0;
}

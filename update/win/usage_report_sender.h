#pragma once
// Sends the usage report when the user starts an update. Runs on the
// window's thread; any failure ends it silently.
#include <string>

#include "update/core/update_values.h"

namespace update {

// The first adapter's address, taken once per process; "00-00" without one.
std::u16string CachedAdapterAddress();

void SendUsageReport(const UpdateValues& values, const std::u16string& reportServer);

}  // namespace update

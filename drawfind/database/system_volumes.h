// The system's fixed NTFS volumes with their labels (none outside Windows).
#pragma once

#include <vector>

#include "drawfind/database/database.h"

namespace drawfind {

std::vector<VolumeCandidate> ListSystemNtfsVolumes();

}  // namespace drawfind

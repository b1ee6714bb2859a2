/*
 * Reports no volumes: the function always returns an empty list.
 */
#include "drawfind/database/system_volumes.h"

namespace drawfind {

std::vector<VolumeCandidate> ListSystemNtfsVolumes() {
  return {};
}

}  // namespace drawfind

#include "row_info_vect.h"

namespace {
constexpr size_t kInitialCapacity = 50;
constexpr size_t kGrowth = 10;
}  // namespace

CRowInfoVect::CRowInfoVect() { rows_.reserve(kInitialCapacity); }

void CRowInfoVect::Append(const CRowInfo& row) {
  if (rows_.size() == rows_.capacity()) rows_.reserve(rows_.capacity() + kGrowth);
  rows_.push_back(row);
}

void CRowInfoVect::AddVolumeRow(uint32_t recordKey) {
  Append({true, recordKey, true});
  volumeRowCount_ = rows_.size();
}

bool CRowInfoVect::AddDirectoryRow(uint32_t recordKey) {
  for (const CRowInfo& row : rows_) {
    if (row.recordKey == recordKey) return false;
  }
  Append({true, recordKey, true});
  ApplyExclusivity(rows_.size() - 1);
  return true;
}

bool CRowInfoVect::SetChecked(size_t row, bool checked) {
  if (row >= rows_.size() || rows_[row].checked == checked) return false;
  rows_[row].checked = checked;
  if (checked) ApplyExclusivity(row);
  return true;
}

void CRowInfoVect::ApplyExclusivity(size_t checkedRow) {
  const uint32_t volume = VolumeSlotOf(rows_[checkedRow].recordKey);
  if (IsVolumeRow(checkedRow)) {
    for (size_t row = volumeRowCount_; row < rows_.size(); ++row) {
      if (VolumeSlotOf(rows_[row].recordKey) == volume) rows_[row].checked = false;
    }
  } else {
    for (size_t row = 0; row < volumeRowCount_; ++row) {
      if (VolumeSlotOf(rows_[row].recordKey) == volume) rows_[row].checked = false;
    }
  }
}

bool CRowInfoVect::RemoveDirectoryRow(size_t row) {
  if (row >= rows_.size() || IsVolumeRow(row)) return false;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  return true;
}

void CRowInfoVect::RemoveAllDirectoryRows() { rows_.resize(volumeRowCount_); }

void CRowInfoVect::CheckAllVolumes() {
  // Each newly checked volume row takes its volume back from directory rows.
  for (size_t row = 0; row < volumeRowCount_; ++row) SetChecked(row, true);
}

bool CRowInfoVect::CoversEverything() const {
  for (size_t row = 0; row < volumeRowCount_; ++row) {
    if (!rows_[row].checked || !rows_[row].includeSubfolders) return false;
  }
  return true;
}

/*
 * Holds the directory panel's rows: volume rows come first and are counted by m_volumeRowCount,
 * then directory rows follow. Each row has a checked flag, a record key and an include-subfolders
 * flag. When a row is checked, rows of the other kind on the same volume are unchecked, so a
 * volume is filtered either whole or through its directories. Index changes go through this class,
 * and the list view mirrors them.
 */
#include "drawfind/app/row_info_vect.h"

namespace {
constexpr size_t kInitialCapacity = 50;
constexpr size_t kGrowth = 10;
}  // namespace

CRowInfoVect::CRowInfoVect() {
  m_rows.reserve(kInitialCapacity);
}

void CRowInfoVect::Append(const CRowInfo& row) {
  // Grows by 10 instead of the vector's own growth: a full capacity of 50 becomes 60.
  if (m_rows.size() == m_rows.capacity()) m_rows.reserve(m_rows.capacity() + kGrowth);
  m_rows.push_back(row);
}

void CRowInfoVect::AddVolumeRow(uint32_t recordKey) {
  // Every new row starts checked and including subfolders.
  Append({true, recordKey, true});
  // Volume rows must all come before any directory row, since the count is set to the whole size.
  m_volumeRowCount = m_rows.size();
}

bool CRowInfoVect::AddDirectoryRow(uint32_t recordKey) {
  // Keys of volume rows are compared too, so a directory whose key equals a volume row's key is
  // refused.
  for (const CRowInfo& row : m_rows) {
    if (row.recordKey == recordKey) return false;
  }
  Append({true, recordKey, true});
  ApplyExclusivity(m_rows.size() - 1);
  return true;
}

bool CRowInfoVect::SetIncludeSubfolders(size_t row, bool include) {
  if (row >= m_rows.size() || m_rows[row].includeSubfolders == include) return false;
  m_rows[row].includeSubfolders = include;
  return true;
}

bool CRowInfoVect::SetChecked(size_t row, bool checked) {
  if (row >= m_rows.size() || m_rows[row].checked == checked) return false;
  m_rows[row].checked = checked;
  if (checked) ApplyExclusivity(row);
  return true;
}

// A checked volume row unchecks directory rows on its slot; a checked directory row unchecks only
// the volume row, so other directory rows on the same volume stay checked.
void CRowInfoVect::ApplyExclusivity(size_t checkedRow) {
  const uint32_t volume = VolumeSlotOf(m_rows[checkedRow].recordKey);
  if (IsVolumeRow(checkedRow)) {
    for (size_t row = m_volumeRowCount; row < m_rows.size(); ++row) {
      if (VolumeSlotOf(m_rows[row].recordKey) == volume) m_rows[row].checked = false;
    }
  } else {
    for (size_t row = 0; row < m_volumeRowCount; ++row) {
      if (VolumeSlotOf(m_rows[row].recordKey) == volume) m_rows[row].checked = false;
    }
  }
}

bool CRowInfoVect::RemoveDirectoryRow(size_t row) {
  if (row >= m_rows.size() || IsVolumeRow(row)) return false;
  m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row));
  return true;
}

void CRowInfoVect::RemoveAllDirectoryRows() {
  m_rows.resize(m_volumeRowCount);
}

void CRowInfoVect::CheckAllVolumes() {
  // Each newly checked volume row takes its volume back from directory rows.
  for (size_t row = 0; row < m_volumeRowCount; ++row) SetChecked(row, true);
}

// With no volume rows this returns true.
bool CRowInfoVect::CoversEverything() const {
  for (size_t row = 0; row < m_volumeRowCount; ++row) {
    if (!m_rows[row].checked || !m_rows[row].includeSubfolders) return false;
  }
  return true;
}

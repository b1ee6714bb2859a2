#pragma once
// Rows of the directory panel: the volume rows first, then the directories
// the user added. A record key carries the volume slot in its top 5 bits.
#include <cstddef>
#include <cstdint>
#include <vector>

struct CRowInfo {
  bool checked = true;
  uint32_t recordKey = 0;
  bool includeSubfolders = true;
};

class CRowInfoVect {
 public:
  CRowInfoVect();

  static uint32_t VolumeSlotOf(uint32_t recordKey) { return recordKey >> 27; }

  // Volume rows must all be added before the first directory row.
  void AddVolumeRow(uint32_t recordKey);
  // Adds a checked directory row (unchecking its volume's row); false when
  // a row with that key exists already.
  bool AddDirectoryRow(uint32_t recordKey);

  // Stores a check box change; a newly checked row makes its volume
  // exclusive (see ApplyExclusivity). Returns true when the flag changed.
  bool SetChecked(size_t row, bool checked);
  // True when the flag changed.
  bool SetIncludeSubfolders(size_t row, bool include);

  // Removes a directory row; volume rows stay. True when a row went.
  bool RemoveDirectoryRow(size_t row);
  void RemoveAllDirectoryRows();
  void CheckAllVolumes();

  bool IsVolumeRow(size_t row) const { return row < m_volumeRowCount; }
  size_t VolumeRowCount() const { return m_volumeRowCount; }
  size_t Count() const { return m_rows.size(); }
  size_t Capacity() const { return m_rows.capacity(); }
  const CRowInfo& operator[](size_t row) const { return m_rows[row]; }

  // True when every volume row is checked with subfolders: the search then
  // needs no directory filter at all.
  bool CoversEverything() const;

 private:
  void Append(const CRowInfo& row);
  // Checking a volume row unchecks the directory rows on that volume;
  // checking a directory row unchecks its volume row.
  void ApplyExclusivity(size_t checkedRow);

  std::vector<CRowInfo> m_rows;
  size_t m_volumeRowCount = 0;
};

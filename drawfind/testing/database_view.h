// Readable descriptions of a directory database for tests: every list entry and map entry in
// order, and the full paths it holds; plus a user interface that records what it was told.
#pragma once

#include <string>
#include <vector>

#include "drawfind/database/database.h"

namespace drawfind::test {

// Folder lines "F key parent-key name", file lines "f flags parent-key name", map lines
// "M key value" (value as the record's key, or "-" when removed), in list and map order,
// and the pool references when withReferences is set.
std::vector<std::string> DescribeDatabase(CDatabase& database, bool withReferences);

// "D:\Work\Plans\" for folders and "D:\Work\plan.dwg #34" (record number) for files, sorted.
std::vector<std::string> DatabasePaths(CDatabase& database);

class CRecordingUi : public CUserInterface {
 public:
  void ShowStatus(const std::u16string& text) override { statuses.push_back(text); }
  void ShowError(const std::u16string& text) override { errors.push_back(text); }
  std::vector<std::u16string> statuses;
  std::vector<std::u16string> errors;
};

}  // namespace drawfind::test

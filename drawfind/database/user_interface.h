// What the directory database and the search report to the person using the program.
// The window supplies the real implementation (status bar, message boxes); the command-line
// tool prints; tests record.
#pragma once

#include <cstdint>
#include <string>

namespace drawfind {

class CUserInterface {
 public:
  virtual ~CUserInterface() = default;
  // Progress text for the status bar.
  virtual void ShowStatus(const std::u16string& text) = 0;
  // Error message box: title "错误", error icon, no owner window.
  virtual void ShowError(const std::u16string& text) = 0;
  // A volume row for the directory panel: text "%s (%c:)", the root folder's record key.
  virtual void AddVolumeRow(const std::u16string& text, uint32_t rootKey) {
    (void)text;
    (void)rootKey;
  }
};

// Used where nobody listens.
class CSilentInterface : public CUserInterface {
 public:
  void ShowStatus(const std::u16string&) override {}
  void ShowError(const std::u16string&) override {}
};

// UTF-16 decimal text of a number, for the messages that carry one.
std::u16string DecimalText(long long value);

}  // namespace drawfind

// The library downloads and updates as the main dialog runs them: the catalogue it holds, the
// update indicator, the download and update commands, the progress codes of the worker, the
// status timer and the texts of the bottom line. Everything here runs on the dialog's thread;
// the worker (library_task.h) reports only through the posted progress messages that the
// dialog hands to OnProgress. What is drawn and started is asked of the dialog through
// CLibraryDownloadsView, so these rules run and are tested without a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gallery/model/catalogue/catalogue.h"
#include "gallery/model/catalogue/library_task.h"

namespace gallery {

// Texts of the bottom line and of the message box.
inline constexpr char16_t kTaskBusyMessage[] = u"正在下载或更新，请稍候重试";
inline constexpr char16_t kCannotDownloadMessage[] = u"下载失败，请重试";
inline constexpr char16_t kUpdateNoticeFormat[] = u"%s有新内容，";

// The progress bar while downloading: trunc(bytes × 60 / size), at least 8 and at most 60.
// Null when the size is unknown (0 or less): the bar then stays where it is.
std::optional<int> DownloadPercent(int64_t bytesReceived, int64_t packageSize);
// The progress bar while extracting: trunc(percent of entries × 0.4 + 60), at most 100.
int ExtractPercent(int64_t entriesPercent);
// Extraction progress moves the bar at most once per this, except for its end (100).
inline constexpr uint64_t kExtractBarIntervalMs = 400;
// Timer 1001 clears the finished or failed state this long after the end.
inline constexpr uint32_t kStatusTimerMs = 3000;

enum class DownloadState : int { kIdle = 0, kWorking = 1, kFinished = 2, kFailed = 3 };

// The bottom-right text of a library task: "正在下载" … "更新失败，请检查网络"; empty when idle.
std::u16string LibraryTaskText(DownloadState state, bool isDownload);
// "%s有新内容，" with the library's name.
std::u16string UpdateNoticeText(const std::u16string& library);

class CLibraryDownloadsView {
 public:
  virtual ~CLibraryDownloadsView() = default;
  // The message box titled "Tesselo" with the buttons "确定" and "取消".
  virtual void ShowMessage(const std::u16string& text) = 0;
  // Starts the worker thread with its own copy of the task; false when it cannot start.
  virtual bool StartLibraryWorker(const LibraryTask& task) = 0;
  virtual bool LibraryWorkerExists() const = 0;
  // Posts action 7 with 0 (the indicator is looked at again once the dialog's queue has run).
  virtual void PostUpdateIndicator() = 0;
  virtual void ShowProgressBar(bool shown) = 0;
  virtual void SetProgressBar(int percent) = 0;
  virtual void ShowUpdateButton(bool shown) = 0;
  // Repaints (500, 428)–(730, 448): the bottom line with the task's text and the notice.
  virtual void RepaintTaskLine() = 0;
  // Timer 1001, one-shot, kStatusTimerMs.
  virtual void StartStatusTimer() = 0;
  virtual void StopStatusTimer() = 0;
  // Reads the library anew from disk (ReloadGalleryPath).
  virtual void ReloadLibrary(const std::u16string& libraryPath) = 0;
};

// What the dialog shows when the indicator is looked at (action 7).
struct IndicatorContext {
  bool ownListShown = false;  // lParam 1: recently used, favourites or search mode
  size_t shownCount = 0;
  bool hasTree = false;
  // The text of the selected sidebar button; null when none is selected.
  const std::u16string* selectedLibrary = nullptr;
};

class CLibraryDownloads {
 public:
  CLibraryDownloads(std::u16string libraryRoot, CLibraryDownloadsView& view);

  const std::u16string& LibraryRoot() const { return m_libraryRoot; }
  const std::vector<CatalogueEntry>& Catalogue() const { return m_catalogue; }
  // LoadCatalogue into the catalogue held here (entries are appended); the library root is
  // made first when a text is given, so a fetched catalogue can be kept.
  void LoadCatalogue(const std::u16string& text);

  // Action 7.
  void RefreshUpdateIndicator(const IndicatorContext& context);
  // Commands 2151 (isUpdate false) and 2152 (true); `selectedLibrary` null when no sidebar
  // button is selected. The update command posts action 7 first.
  void OnLibraryCommand(bool isUpdate, bool hasTree, const std::u16string* selectedLibrary);
  // WM_DOWNLOAD_PROGRESS of the library task (code 0 only with the library's task id).
  void OnProgress(uint16_t code, int64_t value, uint64_t nowMs);
  // Timer 1001.
  void OnStatusTimer();

  // For painting.
  DownloadState State() const { return m_state; }
  bool IsDownload() const { return m_isDownload; }
  bool TaskRunning() const { return m_taskRunning; }
  bool TaskQueued() const { return m_queued.has_value(); }
  bool UpdateAvailable() const { return m_updateAvailable; }

 private:
  void SetIndicator(bool on);
  void FinishTask(bool succeeded);

  std::u16string m_libraryRoot;
  CLibraryDownloadsView& m_view;
  std::vector<CatalogueEntry> m_catalogue;
  // The task map: at most one library, queued by a command until its worker finishes.
  std::optional<std::u16string> m_queued;
  DownloadState m_state = DownloadState::kIdle;
  bool m_isDownload = false;
  bool m_taskRunning = false;
  bool m_updateAvailable = false;
  uint64_t m_lastExtractBarMs = 0;
  bool m_extractBarMoved = false;
};

}  // namespace gallery

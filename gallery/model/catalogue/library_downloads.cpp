/*
 * Runs library downloads and updates on the dialog's side. A command queues one library in
 * m_queued and starts a worker through the view. The worker's posted codes reach OnProgress, which
 * moves the bar and sets m_state. FinishTask and the one-shot status timer then take a finished or
 * failed state back to idle. The update indicator is worked out again from the selected library's
 * catalogue entry and version.ini, but only while nothing is queued or running. Every visible
 * change goes through CLibraryDownloadsView.
 */
#include "gallery/model/catalogue/library_downloads.h"

#include <algorithm>
#include <cstdint>

#include "gallery/model/catalogue/library_versions.h"
#include "shared/base/file.h"

namespace gallery {

std::optional<int> DownloadPercent(int64_t bytesReceived, int64_t packageSize) {
  if (packageSize <= 0) return std::nullopt;
  // The download owns the bar from 8 to 60; extraction later takes it from 60 to 100.
  constexpr int kFirst = 8, kLast = 60;
  // Bytes beyond the announced size (a catalogue behind its package) stop at the end of the
  // download's share of the bar.
  if (bytesReceived >= packageSize) return kLast;
  // Exact integer math is used while bytes × 60 cannot overflow, and a double ratio beyond that.
  // Example: 300 of 1200 bytes gives 300 × 60 / 1200 = 15, while 50 of 1200 gives 2, which the
  // clamp raises to 8.
  int64_t percent = bytesReceived <= 0 ? 0
                    : bytesReceived <= INT64_MAX / kLast
                        ? bytesReceived * kLast / packageSize
                        : int64_t(double(bytesReceived) / double(packageSize) * kLast);
  return int(std::clamp<int64_t>(percent, kFirst, kLast));
}

// Maps extraction onto the bar's last 40 points: 50 percent of entries gives 50 × 0.4 + 60 = 80.
// The clamp keeps out-of-range input inside the bar, so 150 gives 120 and shows as 100.
int ExtractPercent(int64_t entriesPercent) {
  double percent = double(entriesPercent) * 0.4 + 60;
  return int(std::clamp(percent, 0.0, 100.0));
}

std::u16string LibraryTaskText(DownloadState state, bool isDownload) {
  switch (state) {
    case DownloadState::kWorking:
      return isDownload ? u"正在下载" : u"正在更新";
    case DownloadState::kFinished:
      return isDownload ? u"下载完成" : u"更新完成";
    case DownloadState::kFailed:
      return isDownload ? u"下载失败，请检查网络" : u"更新失败，请检查网络";
    case DownloadState::kIdle:
      break;
  }
  // kIdle and any value outside the enum fall through to the empty text.
  return std::u16string();
}

// kUpdateNoticeFormat must keep its "%s": replace at npos throws std::out_of_range. Only the first
// occurrence is filled.
std::u16string UpdateNoticeText(const std::u16string& library) {
  std::u16string format = kUpdateNoticeFormat;
  return format.replace(format.find(u"%s"), 2, library);
}

CLibraryDownloads::CLibraryDownloads(std::u16string libraryRoot, CLibraryDownloadsView& view)
    : m_libraryRoot(std::move(libraryRoot)), m_view(view) {}

// An empty text creates no folder; LoadCatalogue then only reads the stored file. Entries are
// appended to m_catalogue, never replacing earlier ones.
void CLibraryDownloads::LoadCatalogue(const std::u16string& text) {
  // At the first start the root may not be there yet to keep the fetched catalogue.
  if (!text.empty()) base::CreateFolders(m_libraryRoot);
  gallery::LoadCatalogue(CatalogueFilePathOf(m_libraryRoot), text, &m_catalogue);
}

// The task line is repainted too, because the notice painted there depends on m_updateAvailable.
void CLibraryDownloads::SetIndicator(bool on) {
  m_updateAvailable = on;
  m_view.ShowUpdateButton(on);
  m_view.RepaintTaskLine();
}

void CLibraryDownloads::RefreshUpdateIndicator(const IndicatorContext& context) {
  // In the own-list modes, or with nothing shown, the indicator is only switched off if it was on,
  // which saves a repaint.
  if (context.ownListShown || context.shownCount == 0) {
    if (m_updateAvailable) SetIndicator(false);
    return;
  }
  if (!context.hasTree || context.selectedLibrary == nullptr || m_queued || m_taskRunning) {
    SetIndicator(false);
    return;
  }
  // A lingering finished or failed state is cleared now, by the same steps as OnStatusTimer, so
  // the bottom line does not show old text beside a new notice.
  if (m_state != DownloadState::kIdle) {
    m_view.StopStatusTimer();
    m_state = DownloadState::kIdle;
    OnProgress(kLibraryTaskIdle, 0, 0);
  }
  CatalogueEntry entry = FindCatalogueEntry(m_catalogue, *context.selectedLibrary);
  // Both name and url are required, so a listed library without a url never lights the indicator.
  // Example: catalogue "12" against installed "9" turns it on.
  SetIndicator(!entry.name.empty() && !entry.url.empty() &&
               IsNewerVersion(entry.ver, ReadInstalledVersion(m_libraryRoot, entry.name)));
}

void CLibraryDownloads::OnLibraryCommand(bool isUpdate, bool hasTree,
                                         const std::u16string* selectedLibrary) {
  if (isUpdate) m_view.PostUpdateIndicator();
  // A second command while one library is queued only shows the busy message. If the worker is
  // already gone, the queue is dropped so the next command can start.
  if (m_queued) {
    m_view.ShowMessage(kTaskBusyMessage);
    if (!m_view.LibraryWorkerExists()) m_queued.reset();
    return;
  }
  if (!hasTree || selectedLibrary == nullptr) return;
  // The library is queued before the lookup, so every path below either starts a worker or resets
  // the queue again.
  m_queued = *selectedLibrary;
  CatalogueEntry entry = FindCatalogueEntry(m_catalogue, *selectedLibrary);
  if (!entry.name.empty() && !entry.url.empty()) {
    // An update with nothing newer quietly unqueues and asks for the indicator again, which
    // switches it off.
    if (isUpdate && !IsNewerVersion(entry.ver, ReadInstalledVersion(m_libraryRoot, entry.name))) {
      m_queued.reset();
      m_view.PostUpdateIndicator();
      return;
    }
    m_isDownload = !isUpdate;
    m_taskRunning = true;
    // m_taskRunning is set before the start so it already holds when the worker's first message
    // arrives. It is undone if the worker cannot start.
    if (m_view.StartLibraryWorker(LibraryTask{m_libraryRoot, entry})) return;
    m_taskRunning = false;
  }
  m_queued.reset();
  m_view.ShowMessage(kCannotDownloadMessage);
}

void CLibraryDownloads::OnProgress(uint16_t code, int64_t value, uint64_t nowMs) {
  switch (code) {
    case kLibraryBytesReceived:
      // Byte counts move the bar only while a library is queued. The size comes from that
      // library's catalogue entry, so a missing or non-numeric size leaves the bar where it is.
      if (m_queued) {
        int64_t size = DecimalValue(FindCatalogueEntry(m_catalogue, *m_queued).size);
        if (std::optional<int> percent = DownloadPercent(value, size)) {
          m_view.SetProgressBar(*percent);
        }
      }
      break;
    case kLibraryTaskFinished:
      // Only 1 (success) and 0 (failure) end the task; any other value is ignored.
      if (value == 0 || value == 1) FinishTask(value == 1);
      break;
    case kLibraryTaskStarted:
      m_view.StopStatusTimer();
      m_state = DownloadState::kWorking;
      // Resetting the throttle flag lets the first extraction report of this task move the bar at
      // once.
      m_extractBarMoved = false;
      m_view.SetProgressBar(8);
      m_view.ShowProgressBar(true);
      m_view.RepaintTaskLine();
      break;
    case kLibraryTaskIdle:
      m_view.StopStatusTimer();
      m_taskRunning = false;
      m_view.RepaintTaskLine();
      break;
    case kLibraryEntriesExtracted:
      // The end of the extraction always shows.
      if (!m_extractBarMoved || nowMs - m_lastExtractBarMs >= kExtractBarIntervalMs ||
          value >= 100) {
        m_extractBarMoved = true;
        m_lastExtractBarMs = nowMs;
        m_view.SetProgressBar(ExtractPercent(value));
      }
      break;
    default:
      break;
  }
}

void CLibraryDownloads::FinishTask(bool succeeded) {
  // The reload path is built from m_queued, so it must come before the queue is reset.
  if (succeeded && m_queued) m_view.ReloadLibrary(m_libraryRoot + u"\\" + *m_queued);
  m_state = succeeded ? DownloadState::kFinished : DownloadState::kFailed;
  m_queued.reset();
  m_view.ShowProgressBar(false);
  m_view.RepaintTaskLine();
  // Stopping before starting restarts the one-shot countdown, so the finished or failed text stays
  // for the full kStatusTimerMs.
  m_view.StopStatusTimer();
  m_view.StartStatusTimer();
}

void CLibraryDownloads::OnStatusTimer() {
  m_view.StopStatusTimer();
  m_state = DownloadState::kIdle;
  // The idle code is reused so that m_taskRunning is cleared and the line repainted. The posted
  // action 7 then works out the indicator again in the idle state.
  OnProgress(kLibraryTaskIdle, 0, 0);
  m_view.PostUpdateIndicator();
}

}  // namespace gallery

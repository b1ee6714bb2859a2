// The main dialog's library catalogue: read or fetched at start and refreshed in the
// background, the download and update of a library on its worker with the progress bar and
// the bottom line, the update indicator, and the shown libraries after the selector.
#include "gallery/app/gallery_environment.h"
#include "gallery/app/tessel_dlg.h"
#include "gallery/controls/skin_cells.h"
#include "gallery/controls/win/pop_tip_dlg.h"
#include "gallery/controls/win/skin_drawing.h"
#include "gallery/gallery_messages.h"
#include "gallery/model/catalogue/service_address.h"
#include "gallery/model/catalogue/show_list.h"
#include "gallery/model/gallery_paths.h"
#include "gallery/net/platform_http_win32.h"
#include "gallery/net/window_progress_win32.h"
#include "shared/base/file.h"
#include "shared/base/wide_text.h"

namespace {

constexpr UINT kRightLine = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
// The bar's positions kept for the state report: one task's worth.
constexpr size_t kMaxTraceLength = 256;
// How long the end of the dialog waits for a worker before the process goes on ending.
constexpr DWORD kWorkerEndWaitMs = 3000;

}  // namespace

void CTesselDlg::LoadCatalogueAtStart() {
  const std::u16string root = gallery::LibraryRootOf(gallery::GetDataFolder());
  gallery::CLibraryDownloadsView& view = *this;
  m_downloads = std::make_unique<gallery::CLibraryDownloads>(root, view);
  m_serviceUrl = gallery::GalleryServiceUrl();
  const std::u16string file = gallery::CatalogueFilePathOf(root);
  if (!base::FileExists(file)) {
    FetchCatalogueNow();
    return;
  }
  m_downloads->LoadCatalogue(u"");
  gallery::CAppProfileStore profile;
  if (!gallery::CGallerySettings(profile).CatalogueRefreshWanted()) return;
  // The new file is read at the next start; the catalogue in memory stays.
  m_catalogueRefreshStarted = m_catalogueRefresh.Start([url = m_serviceUrl, file] {
    gallery::CProfileTransportSetting setting;
    gallery::CPlatformHttp http(setting);
    gallery::RefreshCatalogueFile(http.Client(), url, file);
  });
}

void CTesselDlg::FetchCatalogueNow() {
  gallery::CProfileTransportSetting setting;
  gallery::CPlatformHttp http(setting);
  std::u16string reply;
  gallery::FetchCatalogue(http.Client(), m_serviceUrl, &reply);
  m_downloads->LoadCatalogue(reply);
}

void CTesselDlg::OnLibraryCommand(bool isUpdate) {
  if (!m_downloads) return;
  const std::u16string selected =
      m_selectedButton != nullptr ? base::ToU16(m_selectedButton->GetText()) : u"";
  m_downloads->OnLibraryCommand(isUpdate, Root() != nullptr,
                                m_selectedButton != nullptr ? &selected : nullptr);
}

void CTesselDlg::OnDownloadProgress(WPARAM wParam, LPARAM lParam) {
  const uint16_t code = LOWORD(wParam);
  // Downloads of online results report their bytes under task ids of their own.
  if (code == gallery::kLibraryBytesReceived && HIWORD(wParam) != gallery::kLibraryTaskId) return;
  if (!m_downloads) return;
  // The worker's last act is this message: it has ended or is about to.
  if (code == gallery::kLibraryTaskFinished) m_libraryWorker.Wait(kWorkerEndWaitMs);
  m_downloads->OnProgress(code, int64_t(lParam), ::GetTickCount64());
}

void CTesselDlg::RefreshUpdateIndicator(LPARAM ownListShown) {
  if (!m_downloads) return;
  gallery::IndicatorContext context;
  context.ownListShown = ownListShown == 1;
  context.shownCount = m_shownCount;
  context.hasTree = Root() != nullptr;
  std::u16string selected;
  if (m_selectedButton != nullptr) {
    selected = base::ToU16(m_selectedButton->GetText());
    context.selectedLibrary = &selected;
  }
  m_downloads->RefreshUpdateIndicator(context);
}

void CTesselDlg::ApplyShowList() {
  if (!IsVisible() || Root() == nullptr) return;
  // Libraries no longer listed go with their nodes.
  m_shownItems.clear();
  m_localResults.clear();
  gallery::ApplyShowList(*m_tree);
  Post(gallery::WM_GALLERY_ACTION, gallery::kActionRebuildSidebar);
}

void CTesselDlg::PaintLibraryTask(HDC dc) const {
  if (!m_downloads) return;
  if (UpdateAvailable() && m_selectedButton != nullptr) {
    dx::DrawLabel(dc,
                  base::ToWide(gallery::UpdateNoticeText(base::ToU16(m_selectedButton->GetText()))),
                  m_display.ScaledRect(400, 428, 676, 448), m_display.NormalFont(), dx::kTextColour,
                  kRightLine | DT_END_ELLIPSIS);
  }
  if (!LibraryTaskRunning()) return;
  const gallery::DownloadState state = m_downloads->State();
  const std::wstring text =
      base::ToWide(gallery::LibraryTaskText(state, m_downloads->IsDownload()));
  if (state == gallery::DownloadState::kWorking) {
    // Left of the bar.
    dx::DrawLabel(dc, text, m_display.ScaledRect(500, 428, 618, 448), m_display.NormalFont(),
                  dx::kTextColour, kRightLine);
    return;
  }
  if (state != gallery::DownloadState::kFinished && state != gallery::DownloadState::kFailed) {
    return;
  }
  // The result in the bar's place, after its status picture.
  const bool failed = state == gallery::DownloadState::kFailed;
  const RECT area = m_display.ScaledRect(500, 428, 730, 448);
  SIZE size{};
  {
    base::CSelection font(dc, m_display.NormalFont());
    ::GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  }
  const int picture = m_display.Scaled(14);
  const int gap = m_display.Scaled(4);
  dx::DrawSkinCell(dc, m_display, failed ? dx::kCellFailure : dx::kCellSuccess, false,
                   area.right - size.cx - gap - picture, (area.top + area.bottom - picture) / 2,
                   picture, picture);
  dx::DrawLabel(dc, text, area, m_display.NormalFont(), failed ? dx::kErrorColour : dx::kTextColour,
                kRightLine);
}

void CTesselDlg::WaitForWorkers() {
  m_catalogueRefresh.Wait(kWorkerEndWaitMs);
  m_libraryWorker.Wait(kWorkerEndWaitMs);
}

// --- What the download rules ask of the dialog -------------------------------------------

void CTesselDlg::ShowMessage(const std::u16string& text) {
  m_lastMessage = text;
  dx::CPopTipDlg tip(m_display, Handle());
  tip.Configure(L"Tesselo", true, base::ToWide(text), L"", L"确定", L"取消");
  tip.DoModal();
}

bool CTesselDlg::StartLibraryWorker(const gallery::LibraryTask& task) {
  // The worker owns everything it uses: it may outlive the dialog by a moment at exit.
  return m_libraryWorker.Start([task, window = Handle()] {
    gallery::CProfileTransportSetting setting;
    gallery::CPlatformHttp http(setting);
    gallery::CWindowProgress progress(window);
    gallery::RunLibraryTask(task, http.Client(), progress);
  });
}

bool CTesselDlg::LibraryWorkerExists() const {
  return m_libraryWorker.IsRunning();
}

void CTesselDlg::PostUpdateIndicator() {
  Post(gallery::WM_GALLERY_ACTION, gallery::kActionUpdateIndicator, 0);
}

void CTesselDlg::ShowProgressBar(bool shown) {
  ShowControl(m_progress.Handle(), shown);
}

void CTesselDlg::SetProgressBar(int percent) {
  // A hidden bar starts a new task's trace.
  if (!m_progress.IsVisible()) m_progressTrace.clear();
  if (m_progressTrace.size() < kMaxTraceLength &&
      (m_progressTrace.empty() || m_progressTrace.back() != percent)) {
    m_progressTrace.push_back(percent);
  }
  m_progress.SetPos(percent);
}

void CTesselDlg::ShowUpdateButton(bool shown) {
  ShowControl(m_updateButton.Handle(), shown);
}

void CTesselDlg::RepaintTaskLine() {
  // With the update notice left of the button.
  Repaint(400, 424, 730, 450);
}

void CTesselDlg::StartStatusTimer() {
  StartTimer(kStatusTimerId, gallery::kStatusTimerMs);
}

void CTesselDlg::StopStatusTimer() {
  StopTimer(kStatusTimerId);
}

void CTesselDlg::ReloadLibrary(const std::u16string& libraryPath) {
  if (m_tree && Root() != nullptr) m_tree->ReloadGalleryPath(libraryPath);
}

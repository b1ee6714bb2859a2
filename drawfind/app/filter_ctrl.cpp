/*
 * Drives a filter panel made of controls that already exist in the dialog template. It fills the
 * drop-downs and sets defaults. It records each control's client position at creation, so Place
 * can shift the whole group horizontally from those fixed points. It enables each group of
 * controls from its check box and reads the current state into CFilterSettings. Create must run
 * first, since it sets m_dialog, m_controls and m_templatePlaces.
 */
#include "drawfind/app/filter_ctrl.h"

#include <commctrl.h>

#include <initializer_list>

#include "drawfind/app/search_layout.h"
#include "drawfind/res/resource.h"

namespace {

// Index 0 must stay the filter button, because Place measures and anchors the group on it.
constexpr int kControlIds[CFilterCtrl::kControlCount] = {
    IDC_FILTER_BUTTON,     IDC_SIZE_CHECK,       IDC_SIZE_COMPARISON,    IDC_SIZE_NUMBER,
    IDC_SIZE_UNIT,         IDC_TIME_CHECK,       IDC_TIME_KIND,          IDC_TIME_BEFORE,
    IDC_TIME_BEFORE_RADIO, IDC_TIME_AFTER_RADIO, IDC_TIME_BETWEEN_RADIO, IDC_TIME_AFTER,
    IDC_TIME_BETWEEN_FROM, IDC_TIME_BETWEEN_TO,  IDC_ATTR_CHECK,         IDC_ATTR_NORMAL,
    IDC_ATTR_HIDDEN,       IDC_ATTR_SYSTEM};

// `selected` is an index into the order of `items`.
void FillList(HWND dialog, int id, std::initializer_list<const wchar_t*> items, int selected) {
  HWND list = GetDlgItem(dialog, id);
  for (const wchar_t* item : items)
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessageW(list, CB_SETCURSEL, selected, 0);
}

void EnableAll(HWND dialog, std::initializer_list<int> ids, bool enabled) {
  for (int id : ids) EnableWindow(GetDlgItem(dialog, id), enabled);
}

}  // namespace

void CFilterCtrl::Create(HWND dialog) {
  m_dialog = dialog;
  // ReadSettings casts these selection indices straight to SizeComparison, SizeUnit and TimeKind,
  // so the item order must follow those enums.
  FillList(dialog, IDC_SIZE_COMPARISON, {L"等于", L"大于", L"小于", L"大于等于", L"小于等于"}, 0);
  FillList(dialog, IDC_SIZE_UNIT, {L"B", L"KB", L"MB", L"GB"}, 1);
  FillList(dialog, IDC_TIME_KIND, {L"按创建时间", L"按最近修改时间", L"按最近访问时间"}, 0);
  SendDlgItemMessageW(dialog, IDC_SIZE_NUMBER, EM_LIMITTEXT, 32, 0);
  SetDlgItemTextW(dialog, IDC_SIZE_NUMBER, L"0");
  CheckRadioButton(dialog, IDC_TIME_BEFORE_RADIO, IDC_TIME_AFTER_RADIO, IDC_TIME_AFTER_RADIO);
  for (int i = 0; i < kControlCount; ++i) {
    m_controls[i] = GetDlgItem(dialog, kControlIds[i]);
    RECT place;
    GetWindowRect(m_controls[i], &place);
    // GetWindowRect gives screen coordinates; mapping to the dialog gives the positions that
    // SetWindowPos takes later.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    m_templatePlaces[i] = {place.left, place.top};
  }
  SyncEnabledGroups();
  Show(false);
}

void CFilterCtrl::Show(bool visible) {
  for (HWND control : m_controls) ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

void CFilterCtrl::Place(int clientWidth) {
  RECT button;
  GetWindowRect(m_controls[0], &button);
  // Shifts are taken from the stored template positions rather than the current ones, so repeated
  // calls do not add up.
  const int shift =
      FilterPanelShift(clientWidth, m_templatePlaces[0].x, button.right - button.left);
  for (int i = 0; i < kControlCount; ++i) {
    // Every control moves by the same shift and keeps its template y, so the group keeps its
    // internal layout.
    SetWindowPos(m_controls[i], nullptr, m_templatePlaces[i].x + shift, m_templatePlaces[i].y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CFilterCtrl::SyncEnabledGroups() {
  EnableAll(m_dialog, {IDC_SIZE_COMPARISON, IDC_SIZE_NUMBER, IDC_SIZE_UNIT},
            IsDlgButtonChecked(m_dialog, IDC_SIZE_CHECK) == BST_CHECKED);
  EnableAll(m_dialog,
            {IDC_TIME_KIND, IDC_TIME_AFTER_RADIO, IDC_TIME_AFTER, IDC_TIME_BEFORE_RADIO,
             IDC_TIME_BEFORE, IDC_TIME_BETWEEN_RADIO, IDC_TIME_BETWEEN_FROM, IDC_TIME_BETWEEN_TO},
            IsDlgButtonChecked(m_dialog, IDC_TIME_CHECK) == BST_CHECKED);
  EnableAll(m_dialog, {IDC_ATTR_NORMAL, IDC_ATTR_HIDDEN, IDC_ATTR_SYSTEM},
            IsDlgButtonChecked(m_dialog, IDC_ATTR_CHECK) == BST_CHECKED);
}

namespace {

int Selection(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

bool Checked(HWND dialog, int id) {
  return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// The picker's local date and time as a UTC file time, and its local date.
uint64_t PickerTime(HWND dialog, int id, drawfind::LocalDate* date) {
  SYSTEMTIME local{}, utc{};
  SendDlgItemMessageW(dialog, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&local));
  if (date) *date = {local.wYear, local.wMonth, local.wDay};
  FILETIME time{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) ||
      !SystemTimeToFileTime(&utc, &time)) {
    return 0;
  }
  // The two halves form the 64-bit count of 100 ns ticks.
  return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

}  // namespace

// Values are read whether or not their group is enabled; the *On flags say which groups apply.
drawfind::CFilterSettings CFilterCtrl::ReadSettings() const {
  using namespace drawfind;
  CFilterSettings settings;
  settings.sizeOn = Checked(m_dialog, IDC_SIZE_CHECK);
  settings.sizeComparison = static_cast<SizeComparison>(Selection(m_dialog, IDC_SIZE_COMPARISON));
  wchar_t number[40] = {};
  GetDlgItemTextW(m_dialog, IDC_SIZE_NUMBER, number, 40);
  // On Windows wchar_t is 16 bits of UTF-16, so the buffer's code units read unchanged as
  // char16_t.
  settings.sizeNumber = reinterpret_cast<const char16_t*>(number);
  settings.sizeUnit = static_cast<SizeUnit>(Selection(m_dialog, IDC_SIZE_UNIT));

  settings.timeOn = Checked(m_dialog, IDC_TIME_CHECK);
  settings.timeKind = static_cast<TimeKind>(Selection(m_dialog, IDC_TIME_KIND));
  // The between radio wins over before, and after is the fallback when neither is checked.
  settings.timeMode = Checked(m_dialog, IDC_TIME_BETWEEN_RADIO)  ? TimeMode::kBetween
                      : Checked(m_dialog, IDC_TIME_BEFORE_RADIO) ? TimeMode::kBefore
                                                                 : TimeMode::kAfter;
  const int firstPicker = settings.timeMode == TimeMode::kBetween  ? IDC_TIME_BETWEEN_FROM
                          : settings.timeMode == TimeMode::kBefore ? IDC_TIME_BEFORE
                                                                   : IDC_TIME_AFTER;
  settings.time1 = PickerTime(m_dialog, firstPicker, &settings.date1);
  // The end picker is always read, although only the between mode uses it.
  settings.time2 = PickerTime(m_dialog, IDC_TIME_BETWEEN_TO, nullptr);
  SYSTEMTIME today;
  GetLocalTime(&today);
  // Today's local date is taken on every read.
  settings.today = {today.wYear, today.wMonth, today.wDay};

  settings.attributesOn = Checked(m_dialog, IDC_ATTR_CHECK);
  settings.normal = Checked(m_dialog, IDC_ATTR_NORMAL);
  settings.hidden = Checked(m_dialog, IDC_ATTR_HIDDEN);
  settings.system = Checked(m_dialog, IDC_ATTR_SYSTEM);
  return settings;
}

/*
 * Implements the shared folder-name dialog behind the new-folder and rename dialogs. OnInitDialog
 * places the two buttons and a 50-character edit holding the starting name. Confirm, reached from
 * the button or from Enter in the edit, passes the typed text to DecideFolderName and either ends
 * the dialog or sets an error state. OnPaint shows the error as a red edit frame and a message,
 * and the first change to the edit clears it. The subclass hooks Label, OldName and Extension
 * supply what differs between the two uses.
 */
#include "gallery/dialogs/win/folder_dialogs.h"

#include "gallery/controls/win/skin_drawing.h"
#include "gallery/dialogs/block_names.h"
#include "shared/base/wide_text.h"

namespace dx {

CFolderNameDlg::CFolderNameDlg(const CDisplayValues& display, HWND parent, std::wstring title,
                               std::wstring confirmText)
    : CSkinDialog(display, kFolderDialogTemplate, parent, 347, 183, RGB(136, 136, 136)),
      m_title(std::move(title)),
      m_confirmText(std::move(confirmText)) {}

bool CFolderNameDlg::OnInitDialog() {
  // The close cross sits 24 logical pixels in from the right edge of the 347-wide frame, 7 down.
  SetUpFrame(kCloseId, m_display.Scaled(347) - m_display.Scaled(24), m_display.Scaled(7));
  framework::ControlSpec spec;
  spec.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  spec.id = kConfirmId;
  spec.text = m_confirmText;
  m_confirmButton.Create(Handle(), spec);
  // Place takes logical left, top, right and bottom, so this button is 80 by 24.
  Place(m_confirmButton.Handle(), 80, 138, 160, 162);
  spec.id = kCloseButtonId;
  spec.text = L"关闭";
  m_closeTextButton.Create(Handle(), spec);
  Place(m_closeTextButton.Handle(), 190, 138, 270, 162);
  // The edit starts with m_name, so whatever SetName gave before the dialog ran is shown first.
  HWND edit = ::CreateWindowExW(
      0, L"EDIT", base::AsWide(m_name), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0,
      0, 0, Handle(), reinterpret_cast<HMENU>(INT_PTR(kEditId)), nullptr, nullptr);
  Place(edit, 36, 80, 309, 101);
  ::SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(m_display.NormalFont()), TRUE);
  ::SendMessageW(edit, EM_LIMITTEXT, 50, 0);
  ::SetFocus(edit);
  return false;
}

void CFolderNameDlg::RepaintMessageArea() const {
  // The message and the frame around the edit change together.
  const RECT message = m_display.ScaledRect(31, 49, 316, 108);
  ::InvalidateRect(Handle(), &message, FALSE);
}

void CFolderNameDlg::OnCommand(UINT id, UINT notifyCode, HWND control) {
  switch (id) {
    case kCloseId:
    case kCloseButtonId:
      EndDialog(IDCANCEL);
      return;
    case kConfirmId:
      Confirm();
      return;
    case kEditId:
      // Only the first change after an error repaints; later keystrokes find kNoError and do
      // nothing.
      if (notifyCode == EN_CHANGE && m_error != kNoError) {
        m_error = kNoError;
        RepaintMessageArea();
      }
      return;
  }
  (void)control;
}

void CFolderNameDlg::Confirm() {
  // The whole text: a name given longer than the typing limit must not come back cut.
  HWND edit = Control(kEditId);
  // One extra character leaves room for the terminator. The resize then trims to the count
  // GetWindowTextW actually copied.
  std::wstring text(size_t(::GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(size_t(::GetWindowTextW(edit, text.data(), int(text.size()))));
  const std::u16string typed = base::ToU16(text);
  // The callback reports whether a path exists on disk, which the decision uses for the
  // name-exists case.
  const FolderNameDecision decision = DecideFolderName(
      {typed, m_parentFolder, Extension(), OldName()}, [](const std::u16string& path) {
        return ::GetFileAttributesW(base::AsWide(path)) != INVALID_FILE_ATTRIBUTES;
      });
  switch (decision.outcome) {
    // The dialog stays open with no error shown.
    case FolderNameOutcome::kNothing:
      return;
    case FolderNameOutcome::kCancel:
      m_name = decision.name;
      EndDialog(IDCANCEL);
      return;
    // Both error outcomes leave the dialog open and fall through to the repaint after the switch.
    case FolderNameOutcome::kSpecialCharacters:
      m_error = kSpecialCharacters;
      break;
    case FolderNameOutcome::kNameExists:
      m_error = kNameExists;
      break;
    case FolderNameOutcome::kAccept:
      m_name = decision.name;
      EndDialog(IDOK);
      return;
  }
  RepaintMessageArea();
}

// Enter is reported handled whatever has focus; only with the edit focused does it confirm.
bool CFolderNameDlg::OnEnterKey(HWND focus) {
  if (focus == Control(kEditId)) Confirm();
  return true;
}

bool CFolderNameDlg::OnLButtonDown(UINT, POINT point) {
  // Only the top 30 logical pixels, the title band, start a drag.
  if (float(point.y) < m_display.Scale() * 30.0f) StartDrag();
  return true;
}

bool CFolderNameDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The edit on the white body.
  if (message != WM_CTLCOLOREDIT) return false;
  (void)lParam;
  HDC dc = reinterpret_cast<HDC>(wParam);
  ::SetTextColor(dc, kTextColour);
  ::SetBkColor(dc, kWhite);
  *result = reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
  return true;
}

bool CFolderNameDlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC target = ::BeginPaint(Handle(), &paint);
  RECT client;
  ::GetClientRect(Handle(), &client);
  {
    COffscreen offscreen(target, client);
    HDC dc = offscreen.Dc();
    PaintFrame(dc, m_title, m_display.ScaledRect(11, 0, 100, 30));
    DrawLabel(dc, Label(), m_display.ScaledRect(31, 49, 109, 69), m_display.BoldFont(), kTextColour,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    const RECT frame = m_display.ScaledRect(31, 76, 315, 107);
    {
      // The frame is red while an error is set, grey otherwise. The pen and selections are
      // released at the closing brace, before the message is drawn.
      base::CPen pen(
          ::CreatePen(PS_SOLID, 1, m_error != kNoError ? kErrorColour : RGB(183, 183, 183)));
      base::CSelection penSelection(dc, pen.Get());
      base::CSelection brushSelection(dc, ::GetStockObject(NULL_BRUSH));
      ::RoundRect(dc, frame.left, frame.top, frame.right, frame.bottom, 2, 2);
    }
    if (m_error != kNoError) {
      // A name-exists error selects the first text; any other error selects the special-characters
      // text.
      DrawLabel(dc,
                m_error == kNameExists ? L"已有此文件，请修改" : L"文件名含有特殊字符，请重新输入",
                m_display.ScaledRect(135, 49, 315, 69), m_display.NormalFont(), kErrorColour,
                DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
  }
  ::EndPaint(Handle(), &paint);
  return true;
}

}  // namespace dx

#include "dialogs/win/folder_dialogs.h"

#include "controls/win/skin_drawing.h"
#include "dialogs/block_names.h"
#include "framework/text.h"
#include "preview/win/display_values.h"

namespace dx {

CFolderNameDlg::CFolderNameDlg(HWND parent, std::wstring title, std::wstring confirmText)
    : CSkinDialog(kFolderDialogTemplate, parent, 347, 183, RGB(136, 136, 136)),
      title_(std::move(title)),
      confirmText_(std::move(confirmText)) {}

bool CFolderNameDlg::OnInitDialog() {
  SetUpFrame(kCloseId, Scaled(347) - Scaled(24), Scaled(7));
  framework::ControlSpec spec;
  spec.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  spec.id = kConfirmId;
  spec.text = confirmText_;
  confirmButton_.Create(Handle(), spec);
  Place(confirmButton_.Handle(), 80, 138, 160, 162);
  spec.id = kCloseButtonId;
  spec.text = L"关闭";
  closeTextButton_.Create(Handle(), spec);
  Place(closeTextButton_.Handle(), 190, 138, 270, 162);
  HWND edit = ::CreateWindowExW(
      0, L"EDIT", framework::AsWide(name_), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0,
      0, 0, 0, Handle(), reinterpret_cast<HMENU>(INT_PTR(kEditId)), nullptr, nullptr);
  Place(edit, 36, 80, 309, 101);
  ::SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(NormalFont()), TRUE);
  ::SendMessageW(edit, EM_LIMITTEXT, 50, 0);
  ::SetFocus(edit);
  return false;
}

void CFolderNameDlg::RepaintMessageArea() const {
  // The message and the frame around the edit change together.
  const RECT message = ScaledRect(31, 49, 316, 108);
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
      if (notifyCode == EN_CHANGE && error_ != kNoError) {
        error_ = kNoError;
        RepaintMessageArea();
      }
      return;
  }
  (void)control;
}

void CFolderNameDlg::Confirm() {
  wchar_t text[64] = {};
  ::GetWindowTextW(Control(kEditId), text, 64);
  const std::u16string typed = framework::ToU16(text);
  const FolderNameDecision decision = DecideFolderName(
      {typed, parentFolder_, Extension(), OldName()}, [](const std::u16string& path) {
        return ::GetFileAttributesW(framework::AsWide(path)) != INVALID_FILE_ATTRIBUTES;
      });
  switch (decision.outcome) {
    case FolderNameOutcome::kNothing:
      return;
    case FolderNameOutcome::kCancel:
      name_ = decision.name;
      EndDialog(IDCANCEL);
      return;
    case FolderNameOutcome::kSpecialCharacters:
      error_ = kSpecialCharacters;
      break;
    case FolderNameOutcome::kNameExists:
      error_ = kNameExists;
      break;
    case FolderNameOutcome::kAccept:
      name_ = decision.name;
      EndDialog(IDOK);
      return;
  }
  RepaintMessageArea();
}

bool CFolderNameDlg::OnEnterKey(HWND focus) {
  if (focus == Control(kEditId)) Confirm();
  return true;
}

bool CFolderNameDlg::OnLButtonDown(UINT, POINT point) {
  if (float(point.y) < SharedDisplay().scale * 30.0f) StartDrag();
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
    PaintFrame(dc, title_, ScaledRect(11, 0, 100, 30));
    DrawLabel(dc, Label(), ScaledRect(31, 49, 109, 69), BoldFont(), kTextColour,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    const RECT frame = ScaledRect(31, 76, 315, 107);
    HPEN pen = ::CreatePen(PS_SOLID, 1, error_ != kNoError ? kErrorColour : RGB(183, 183, 183));
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::RoundRect(dc, frame.left, frame.top, frame.right, frame.bottom, 2, 2);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
    if (error_ != kNoError) {
      DrawLabel(dc,
                error_ == kNameExists ? L"已有此文件，请修改" : L"文件名含有特殊字符，请重新输入",
                ScaledRect(135, 49, 315, 69), NormalFont(), kErrorColour,
                DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
  }
  ::EndPaint(Handle(), &paint);
  return true;
}

}  // namespace dx

// Sharing the favourites under Wine: the category list, the archive packed and uploaded to a
// loopback server (entries "A/" and "A//b.dwg", readable with the empty password, the user id
// in the address), the success and failure looks, and the retry that replaces the archive.
// The loopback server's sockets header must come before windows.h.
#include "gallery/net/tests/capture_server.h"
// Then the rest.
#include "gallery/dialogs/win/share_dwg_block_dlg.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <zlib.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gallery/controls/win/tests/gallery_test_window.h"
#include "gallery/gallery_messages.h"
#include "gallery/net/platform_http_win32.h"
#include "gallery/net/zip_streams.h"
#include "shared/base/file.h"
#include "shared/base/text.h"
#include "shared/base/wide_text.h"

namespace dx {
namespace {

using gallery::nettest::CCaptureServer;
using gallery::nettest::HttpReply;
using test::CCapture;
using test::RunWithSteps;

// Reports that no transport is stored and drops every write, so the HTTP client starts from the
// not-stored state and the tests leave no setting behind.
class CMemorySetting : public gallery::CTransportSetting {
 public:
  int Read() override { return gallery::kTransportNotStored; }
  void Write(int) override {}
};

// The file part of a multipart request, as sent.
std::string UploadedFile(const std::string& request) {
  // The part's body starts after the blank line ending that part's headers and runs to the last
  // "\r\n--", the closing boundary; either marker missing gives an empty string.
  const size_t part = request.find("name=\"file\"");
  const size_t start = part == std::string::npos ? part : request.find("\r\n\r\n", part);
  if (start == std::string::npos) return "";
  const size_t end = request.rfind("\r\n--");
  return end == std::string::npos || end < start + 4 ? "" : request.substr(start + 4, end - start - 4);
}

// The traditional zip decryption, keyed by the empty password (the reader of the minizip
// built here leaves decryption out).
class CEmptyPasswordDecryption {
 public:
  // The keys start at the scheme's fixed initial values and are afterwards advanced only by the
  // decrypted bytes.
  CEmptyPasswordDecryption() : m_keys{0x12345678, 0x23456789, 0x34567890} {}
  void Decrypt(std::string& data) {
    for (char& byte : data) {
      // Each byte is XORed with a stream byte made from key 2, then the plain byte advances all
      // three keys, so bytes must be decrypted in order from the entry's first byte.
      const uint32_t temp = (m_keys[2] & 0xFFFF) | 2;
      const auto plain = static_cast<unsigned char>(static_cast<unsigned char>(byte) ^
                                                    ((temp * (temp ^ 1)) >> 8));
      byte = static_cast<char>(plain);
      m_keys[0] = Crc(m_keys[0], plain);
      m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813 + 1;
      m_keys[2] = Crc(m_keys[2], static_cast<unsigned char>(m_keys[1] >> 24));
    }
  }

 private:
  // One byte of the reflected CRC-32 (polynomial 0xEDB88320) done bit by bit; 0u - (crc & 1) is
  // all ones only when the low bit is set, so the polynomial is XORed only then.
  static uint32_t Crc(uint32_t crc, unsigned char byte) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    return crc;
  }
  uint32_t m_keys[3];
};

// Entry name -> content opened with the empty password; "<not encrypted>" for a file entry
// without the encryption flag, "<bad>" when it does not open.
std::map<std::string, std::string> ReadWithEmptyPassword(const std::u16string& zipPath) {
  std::map<std::string, std::string> entries;
  zlib_filefunc64_def io;
  gallery::FillFileReadFunctions(&io);
  // Opens through the functions FillFileReadFunctions fills, passing the address of the UTF-16
  // path as the file name; a failed open gives an empty map.
  unzFile zip = unzOpen2_64(&zipPath, &io);
  if (zip == nullptr) return entries;
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    char name[512] = {};
    unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    // The slot is made before the directory check, so a folder entry such as "A/" stays in the
    // result with empty content.
    std::string& content = entries[name];
    if (name[0] == 0 || name[std::strlen(name) - 1] == '/') continue;
    if ((info.flag & 1) == 0) {
      content = "<not encrypted>";
      continue;
    }
    int method = 0, level = 0;
    std::string raw;
    // With raw set to 1 minizip returns the stored bytes undecompressed, here still encrypted, and
    // reports the method; a failed open leaves raw empty, which the size check turns into "<bad>".
    if (unzOpenCurrentFile2(zip, &method, &level, 1) == UNZ_OK) {
      char buffer[4096];
      for (int got; (got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;) {
        raw.append(buffer, size_t(got));
      }
      unzCloseCurrentFile(zip);
    }
    CEmptyPasswordDecryption decryption;
    decryption.Decrypt(raw);
    // The 12-byte header ends with the high byte of the entry's CRC.
    if (raw.size() < 12 || static_cast<unsigned char>(raw[11]) != (info.crc >> 24) ||
        method != Z_DEFLATED) {
      content = "<bad>";
      continue;
    }
    z_stream stream{};
    // Negative window bits select raw deflate, without zlib header or trailer, as the entry stores
    // it after the 12-byte header.
    inflateInit2(&stream, -MAX_WBITS);
    // The output is sized from the recorded uncompressed size and filled by one Z_FINISH call; a
    // stream that does not end in that room, or whose CRC differs, is "<bad>".
    std::string plain(size_t(info.uncompressed_size), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(raw.data() + 12);
    stream.avail_in = uInt(raw.size() - 12);
    stream.next_out = reinterpret_cast<Bytef*>(plain.data());
    stream.avail_out = uInt(plain.size());
    const int inflated = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    content = inflated == Z_STREAM_END && crc32(0, reinterpret_cast<const Bytef*>(plain.data()),
                                                 uInt(plain.size())) == info.crc
                  ? plain
                  : "<bad>";
  }
  unzClose(zip);
  return entries;
}

class Share : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_host.Open(760, 480));
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    m_root = base::ToU16(temp) + u"dx_share_tests\\Blocara";
    // Clears what an earlier run left, so the favourites hold exactly A\b.dwg and d.dwg and no
    // archive exists yet.
    base::RemoveFolderTree(m_root);
    ASSERT_TRUE(base::CreateFolders(m_root + u"\\我的收藏\\A"));
    ASSERT_TRUE(base::WriteFileAtomically(m_root + u"\\我的收藏\\A\\b.dwg", "block b"));
    ASSERT_TRUE(base::WriteFileAtomically(m_root + u"\\我的收藏\\d.dwg", "block d"));
  }
  void TearDown() override {
    m_host.EndDialog(0);
    base::RemoveFolderTree(m_root);
  }
  // Two categories, the temporary library root and an upload address for user id 42, which the
  // first test expects in the request line.
  void Prepare(CShareDWGblockDlg& dialog, const std::string& serverAddress) {
    dialog.SetCategories({u"门窗", u"家具"});
    dialog.SetLibraryRoot(m_root);
    dialog.SetUploadAddress(ShareUploadAddress(base::Utf8ToUtf16(serverAddress), 42));
  }
  // The click is posted, not sent, so it is handled after the current step returns.
  static void Press(HWND dialog, int id) {
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
  }
  static std::wstring Text(HWND dialog, int id) {
    wchar_t buffer[32] = {};
    ::GetWindowTextW(::GetDlgItem(dialog, id), buffer, 32);
    return buffer;
  }
  // Steps that wait (up to 20 s) until the dialog's outcome is known.
  static std::vector<std::function<void()>> WaitForOutcome(CShareDWGblockDlg& dialog,
                                                           std::function<void()> then) {
    // The flag is shared by every step, so `then` runs once, in the first step that finds the
    // outcome settled, and later steps do nothing; the dialog must outlive the steps, which hold
    // it by reference.
    auto done = std::make_shared<bool>(false);
    std::vector<std::function<void()>> steps;
    for (int i = 0; i < 130; ++i) {
      steps.push_back([&dialog, done, then] {
        if (*done || dialog.Outcome() == CShareDWGblockDlg::kRunning) return;
        *done = true;
        then();
      });
    }
    return steps;
  }

  test::CHostDialog m_host;
  std::u16string m_root;
  CMemorySetting m_setting;
  // m_http takes m_setting by reference at construction, so m_setting must stay declared above it.
  gallery::CPlatformHttp m_http{m_setting};
};

TEST_F(Share, PacksTheFavouritesUploadsThemUnderTheUserIdAndCleansUp) {
  CCaptureServer server([](const std::string&) {
    ::Sleep(1500);  // long enough to see the dialog while it shares
    return HttpReply(200, "ok");
  });
  CShareDWGblockDlg dialog(test::GalleryDisplay(), m_http.Client(), m_host.Handle());
  Prepare(dialog, server.Address());
  std::u16string picked;
  bool boxBlue = false, listOpened = false, shareHidden = false;
  std::wstring cancelText;
  std::vector<std::function<void()>> steps = {
      [&] {
        HWND window = dialog.Handle();
        test::SaveShot(window, L"share_before");
        ::SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(100, 225));
        boxBlue = CCapture(window).Contains(RECT{77, 214, 78, 238}, RGB(41, 117, 230));
        ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 225));
        HWND list = ::GetDlgItem(window, CShareDWGblockDlg::kCategoryListId);
        listOpened = ::IsWindowVisible(list) != FALSE;
        ::SendMessageW(list, CB_SHOWDROPDOWN, FALSE, 0);
      },
      [&] {
        // Setting the selection by message raises no notification, so CBN_SELENDOK is sent by hand
        // as a pick would send it; index 1 is the second category.
        HWND window = dialog.Handle();
        HWND list = ::GetDlgItem(window, CShareDWGblockDlg::kCategoryListId);
        ::SendMessageW(list, CB_SETCURSEL, 1, 0);
        ::SendMessageW(window, WM_COMMAND,
                       MAKEWPARAM(CShareDWGblockDlg::kCategoryListId, CBN_SELENDOK),
                       reinterpret_cast<LPARAM>(list));
      },
      [&] {
        picked = dialog.Category();
        Press(dialog.Handle(), CShareDWGblockDlg::kShareId);
      },
      [] {},
      [] {},
      [&] {
        // Two empty steps let the posted click start the share; with the server holding its reply,
        // the Share button is expected hidden by now.
        shareHidden = !::IsWindowVisible(::GetDlgItem(dialog.Handle(), CShareDWGblockDlg::kShareId));
        test::SaveShot(dialog.Handle(), L"share_during");
      },
  };
  for (auto& step : WaitForOutcome(dialog, [&] {
         // After success the cancel button is expected to carry the close caption, and pressing it
         // ends the dialog with IDCANCEL.
         cancelText = Text(dialog.Handle(), CShareDWGblockDlg::kCancelId);
         test::SaveShot(dialog.Handle(), L"share_after_success");
         Press(dialog.Handle(), CShareDWGblockDlg::kCancelId);
       })) {
    steps.push_back(std::move(step));
  }
  const INT_PTR result = RunWithSteps(dialog, std::move(steps));
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(boxBlue);
  EXPECT_TRUE(listOpened);
  EXPECT_EQ(picked, u"家具");
  EXPECT_TRUE(shareHidden);
  EXPECT_EQ(dialog.Outcome(), CShareDWGblockDlg::kSucceeded);
  EXPECT_EQ(dialog.ProgressPosition(), 100);
  EXPECT_EQ(cancelText, L"关闭");
  EXPECT_FALSE(base::FileExists(m_root + u"\\家具_Share.zip"));

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("Post /oss/mini_uploadfile?user_id=42 HTTP/1.1\r\n", 0), 0u)
      << requests[0].substr(0, 200);
  EXPECT_NE(requests[0].find("filename=\"" + base::Utf16ToUtf8(u"家具_Share.zip") + "\""),
            std::string::npos);
  const std::u16string received = m_root + u"\\received.zip";
  // The uploaded bytes go back to disk because ReadWithEmptyPassword reads a zip only by path.
  ASSERT_TRUE(base::WriteFileAtomically(received, UploadedFile(requests[0])));
  // The favourites folder itself is not an entry; the folder keeps its trailing slash and the file
  // name joins "A/" and "/b.dwg".
  EXPECT_EQ(ReadWithEmptyPassword(received),
            (std::map<std::string, std::string>{
                {"A/", ""}, {"A//b.dwg", "block b"}, {"d.dwg", "block d"}}));
  // The favourites were only read.
  std::string kept;
  EXPECT_TRUE(base::ReadWholeFile(m_root + u"\\我的收藏\\A\\b.dwg", &kept));
  EXPECT_EQ(kept, "block b");
}

TEST_F(Share, AFailedUploadKeepsTheArchiveAndARetryReplacesIt) {
  std::string nowhere;
  {
    // The server is destroyed at the end of this block, so the upload to its address is expected
    // to fail.
    CCaptureServer closed;
    nowhere = closed.Address();
  }
  CShareDWGblockDlg dialog(test::GalleryDisplay(), m_http.Client(), m_host.Handle());
  Prepare(dialog, nowhere);
  // On failure the archive stays under the library root, named after the first category.
  const std::u16string archive = m_root + u"\\门窗_Share.zip";
  std::wstring shareText, cancelText;
  bool shareShown = false, archiveAfterFirst = false;
  std::map<std::string, std::string> firstEntries;
  std::vector<std::function<void()>> steps = {
      [&] { Press(dialog.Handle(), CShareDWGblockDlg::kShareId); },
  };
  for (auto& step : WaitForOutcome(dialog, [&] {
         shareText = Text(dialog.Handle(), CShareDWGblockDlg::kShareId);
         cancelText = Text(dialog.Handle(), CShareDWGblockDlg::kCancelId);
         shareShown = ::IsWindowVisible(::GetDlgItem(dialog.Handle(), CShareDWGblockDlg::kShareId));
         archiveAfterFirst = base::FileExists(archive);
         firstEntries = ReadWithEmptyPassword(archive);
         test::SaveShot(dialog.Handle(), L"share_after_failure");
         // A new favourite, then the retry packs again.
         base::WriteFileAtomically(m_root + u"\\我的收藏\\e.dwg", "block e");
         Press(dialog.Handle(), CShareDWGblockDlg::kShareId);
       })) {
    steps.push_back(std::move(step));
  }
  // Leaves one step between the retry click, which is only posted, and the first check of the
  // second wait.
  steps.push_back([] {});
  for (auto& step : WaitForOutcome(dialog, [&] {
         // kCloseId, not kCancelId, closes the dialog here; the test expects IDCANCEL from it too.
         Press(dialog.Handle(), CShareDWGblockDlg::kCloseId);
       })) {
    steps.push_back(std::move(step));
  }
  const INT_PTR result = RunWithSteps(dialog, std::move(steps));
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(shareText, L"重新分享");
  EXPECT_EQ(cancelText, L"关闭");
  EXPECT_TRUE(shareShown);
  EXPECT_TRUE(archiveAfterFirst);
  EXPECT_EQ(firstEntries.count("e.dwg"), 0u);
  EXPECT_EQ(dialog.Outcome(), CShareDWGblockDlg::kFailed);
  EXPECT_EQ(ReadWithEmptyPassword(archive).count("e.dwg"), 1u);
}

TEST_F(Share, UploadProgressIsHeldBetween20And90AndPacedTo100Ms) {
  CShareDWGblockDlg dialog(test::GalleryDisplay(), m_http.Client(), m_host.Handle());
  Prepare(dialog, "http://127.0.0.1:9");
  std::vector<int> positions;
  // Sends one upload-progress report with the percentage in lParam and records the bar position
  // right after it.
  auto post = [&](LPARAM percent) {
    ::SendMessageW(dialog.Handle(), gallery::WM_DOWNLOAD_PROGRESS, gallery::kUploadProgressCode,
                   percent);
    positions.push_back(dialog.ProgressPosition());
  };
  const INT_PTR result = RunWithSteps(
      dialog, {
                  [&] { post(-15); post(60); },  // the second within 100 ms: ignored
                  [&] { post(95); },
                  [&] { post(50); },
                  [&] { Press(dialog.Handle(), CShareDWGblockDlg::kCancelId); },
              });
  EXPECT_EQ(result, IDCANCEL);
  // -15 is raised to 20, 60 comes too soon and leaves 20, 95 is capped at 90, and 50 is taken as
  // is, so the bar may move back; this needs each later step at least 100 ms after the previous
  // accepted report.
  EXPECT_EQ(positions, (std::vector<int>{20, 20, 90, 50}));
}

}  // namespace
}  // namespace dx

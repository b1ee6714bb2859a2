// The installer is held from its check until it has started (opened for reading, denying
// writers): nobody may write, replace or delete it meanwhile, and it still starts.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tools/wintest/wintest/program_under_test.h"
#include "shared/base/file.h"
#include "shared/base/wide_text.h"

namespace update {
namespace {

TEST(LockedFile, KeepsOthersFromChangingTheFileButLetsItRun) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder =
      std::wstring(temp) + L"locked-file-" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  std::wstring program = folder + L"\\DraftixDraw.exe";
  ASSERT_TRUE(
      CopyFileW((wintest::ProgramFolder() + L"DraftixHost.exe").c_str(), program.c_str(), FALSE));
  std::wstring other = folder + L"\\other.exe";
  ASSERT_TRUE(CopyFileW(program.c_str(), other.c_str(), FALSE));

  base::CFile held;
  ASSERT_TRUE(held.OpenForReadingDenyWrite(base::ToU16(program)));
  EXPECT_GT(held.Size(), 0);
  HANDLE writer = CreateFileW(program.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  EXPECT_FALSE(DeleteFileW(program.c_str()));
  EXPECT_FALSE(MoveFileExW(other.c_str(), program.c_str(), MOVEFILE_REPLACE_EXISTING));
  // Started while held, as the updater starts the installer.
  wintest::CProgramUnderTest started;
  ASSERT_TRUE(started.Start(program, L"-started while held"));
  DWORD exitCode = 1;
  EXPECT_TRUE(started.WaitForExit(20000, &exitCode));
  EXPECT_EQ(exitCode, 0u);
  held.Close();

  EXPECT_TRUE(DeleteFileW(program.c_str()));
  DeleteFileW(other.c_str());
  DeleteFileW((folder + L"\\host-starts.log").c_str());
  EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
}

}  // namespace
}  // namespace update

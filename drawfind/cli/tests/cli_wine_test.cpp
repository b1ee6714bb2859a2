// drawfind-cli.exe under Wine: Chinese names typed on the command line reach the search intact
// (the wide command line is read, not the ANSI one), over an image named by its Windows path.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Returns the path of a program in the test executable's own folder. The folder ends at the last
// backslash or slash and keeps that separator.
std::wstring ProgramBeside(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

std::wstring Environment(const wchar_t* name) {
  wchar_t value[1024];
  DWORD length = GetEnvironmentVariableW(name, value, 1024);
  // A value too long for the buffer makes the call return the size it needs, so it is treated as
  // unset, the same as a missing variable returning 0.
  return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

std::string Utf8(const std::wstring& text) {
  // The size query counts the terminating NUL, which the string leaves out.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(bytes > 0 ? bytes - 1 : 0, '\0');
  if (bytes > 1)
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), bytes, nullptr, nullptr);
  return out;
}

// Runs drawfind-cli.exe with `arguments`; its standard output, or "exit N" on failure.
std::string RunCli(const std::wstring& arguments) {
  // Both pipe ends start inheritable so the child can receive the write end. The read end is made
  // non-inheritable next, so the child does not keep the pipe open.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return "no pipe";
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  // Errors share the pipe with output, so a failing run's messages end up in the returned text.
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring program = ProgramBeside(L"drawfind-cli.exe");
  // The program path is quoted so spaces in the folder survive. The arguments are passed as
  // written, and the caller has already quoted them.
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                nullptr, nullptr, &startup, &process);
  // The parent closes its write end at once, otherwise ReadFile would not see the pipe end when
  // the child exits.
  CloseHandle(writeEnd);
  std::string output;
  if (started) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      output.append(buffer, got);
    }
    // Waits at most 60 seconds, then reads the exit code. Any nonzero code is appended as "exit
    // N".
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (code != 0) output += "exit " + std::to_string(code);
  } else {
    output = "not started";
  }
  CloseHandle(readEnd);
  // Lines end in "\n"; drop any "\r" a console layer may add.
  std::string lines;
  for (char c : output) {
    if (c != '\r') lines += c;
  }
  return lines;
}

TEST(DrawfindCliUnderWine, ChineseArgumentsAndWindowsImagePath) {
  std::wstring image = Environment(L"DRAWFIND_CLI_IMAGE");
  ASSERT_FALSE(image.empty());
  // The image must be on Wine's Z: drive, so that the CLI opens it through a Windows path.
  ASSERT_EQ(image.substr(0, 3), L"Z:\\");
  const std::wstring volume = L"--volume \"D=" + image + L"\" ";
  struct Case {
    std::wstring arguments;
    std::wstring expected;
  } cases[] = {
      {L"search " + volume + L"图纸", L"D:\\图纸.dwg\nD:\\资料\\图纸说明.txt\n2 results\n"},
      {L"search " + volume + L"资料", L"D:\\资料\n1 results\n"},
      {L"search " + volume + L"--dir \"D:\\资料\" --ext \"dwg txt\" \"?*\"",
       L"D:\\资料\\plan.dwg\nD:\\资料\\图纸说明.txt\n2 results\n"},
      {L"search " + volume + L"说明.txt", L"D:\\资料\\图纸说明.txt\n1 results\n"},
  };
  // The expected text is built wide and then converted, so the comparison is made on the UTF-8
  // bytes the CLI prints.
  for (const Case& c : cases) {
    EXPECT_EQ(RunCli(c.arguments), Utf8(c.expected)) << Utf8(c.arguments);
  }
}

}  // namespace

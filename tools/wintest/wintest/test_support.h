#pragma once
// What Windows-side tests need beside the programs they drive: UTF-8 for their messages, whole
// files read and written through the platform layer, and waiting for a condition.
#include <windows.h>

#include <functional>
#include <string>

namespace wintest {

std::string Utf8(const std::wstring& text);

// The whole file; empty when it cannot be read.
std::string ReadBytes(const std::wstring& path);
// Replaces the file atomically, creating its folder first.
bool WriteBytes(const std::wstring& path, const std::string& bytes);
bool Exists(const std::wstring& path);

// Polls `condition` until it holds (true) or the time is up (false).
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);

}  // namespace wintest

// The platform-independent half of the file layer: whole files, atomic replacement, tree
// removal and the test write budget.
#include <atomic>
#include <utility>

#include "shared/base/file.h"
#include "shared/base/file_detail.h"

namespace base {
namespace {

// Holds the parts of the file layer that need no system call of their own: the per-thread last
// error that the platform halves record, the process-wide test write budget that their Write
// methods draw from, and the whole-file, copy, tree and atomic-replacement helpers built on CFile
// and the path functions. CAtomicFile is used as Begin, any number of Writes, then Commit or
// Discard; the first failed Write makes every later Write and the Commit fail.
thread_local FileError t_lastError;
std::atomic<int64_t> g_writeBudget{-1};
std::atomic<uint32_t> g_temporaryCounter{0};

// Decimal digits, most significant first; the do-while gives "0" for zero.
std::u16string Digits(uint64_t number) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), char16_t(u'0' + number % 10));
    number /= 10;
  } while (number);
  return digits;
}

}  // namespace

namespace detail {

void SetLastFileError(uint32_t number, std::u16string message) {
  t_lastError.number = number;
  t_lastError.message = std::move(message);
}

// Compare-and-swap loop: on a lost race compare_exchange_weak reloads budget and the split is
// redone. With 100 left and count 150, 100 are allowed and 0 remain, so that Write and every later
// one fail as a full disk would.
int64_t TakeWriteBudget(int64_t count) {
  int64_t budget = g_writeBudget.load();
  for (;;) {
    if (budget < 0) return count;
    int64_t allowed = count < budget ? count : budget;
    if (g_writeBudget.compare_exchange_weak(budget, budget - allowed)) return allowed;
  }
}

}  // namespace detail

FileError LastFileError() { return t_lastError; }

void SetWriteBudgetForTesting(int64_t bytes) { g_writeBudget.store(bytes < 0 ? -1 : bytes); }

CAtomicFile::~CAtomicFile() { Discard(); }

bool CAtomicFile::Begin(const std::u16string& target) {
  Discard();
  m_failed = false;
  m_target = target;
  // In the target's folder, so the final rename stays on one volume; unique per process and
  // call, so two writers never share it; short, so any name the target may have still fits.
  const size_t separator = target.find_last_of(u"\\/");
  // For target "C:\d\a.txt", process 1234 and counter 7 this gives "C:\d\~dx1234-7.tmp"; a target
  // without a separator gives a bare name in the current folder.
  m_temporary = target.substr(0, separator == std::u16string::npos ? 0 : separator + 1) + u"~dx" +
                Digits(detail::ProcessId()) + u"-" + Digits(g_temporaryCounter.fetch_add(1)) +
                u".tmp";
  if (!m_file.CreateForWriting(m_temporary)) {
    m_temporary.clear();
    m_failed = true;
    return false;
  }
  return true;
}

bool CAtomicFile::Write(const void* buffer, int64_t count) {
  if (m_failed || !m_file.IsOpen()) return false;
  if (!m_file.Write(buffer, count)) m_failed = true;
  return !m_failed;
}

bool CAtomicFile::Commit() {
  if (m_failed || !m_file.IsOpen()) {
    Discard();
    return false;
  }
  bool written = m_file.Flush();
  written = m_file.Close() && written;
  if (!written || !RenameReplacing(m_temporary, m_target)) {
    // Saved before Discard, whose Close and RemoveFile may overwrite the thread's error, and
    // restored so the caller sees the first failure.
    FileError error = LastFileError();
    Discard();
    detail::SetLastFileError(error.number, error.message);
    return false;
  }
  m_temporary.clear();
  return true;
}

void CAtomicFile::Discard() {
  m_file.Close();
  if (!m_temporary.empty()) RemoveFile(m_temporary);
  m_temporary.clear();
}

bool ReadWholeFile(const std::u16string& path, std::string* bytes, uint64_t maxSize) {
  CFile file;
  if (!file.OpenForReading(path)) return false;
  int64_t size = file.Size();
  if (size < 0) return false;
  if (uint64_t(size) > maxSize) {
    detail::SetLastFileError(detail::kErrorFileTooLarge, u"file too large");
    return false;
  }
  std::string content(size_t(size), '\0');
  // Read returns fewer bytes only at the end of the file, so a file that shrank since Size fails
  // here; *bytes changes only on success.
  if (size > 0 && file.Read(content.data(), size) != size) return false;
  *bytes = std::move(content);
  return true;
}

bool WriteFileAtomically(const std::u16string& path, std::string_view bytes) {
  CAtomicFile file;
  return file.Begin(path) && file.Write(bytes.data(), int64_t(bytes.size())) && file.Commit();
}

bool CopyFileNoOverwrite(const std::u16string& from, const std::u16string& to) {
  CFile source;
  CFile target;
  if (!source.OpenForReading(from) || !target.CreateNew(to)) return false;
  char buffer[65536];
  int64_t got;
  while ((got = source.Read(buffer, sizeof buffer)) > 0) {
    if (!target.Write(buffer, got)) break;
  }
  // got is 0 only when the source ended; a failed Write breaks with got above 0, and a failed Read
  // leaves -1.
  if (got == 0 && target.Close()) return true;
  FileError error = LastFileError();
  target.Close();
  RemoveFile(to);  // no half copy under the target's name
  detail::SetLastFileError(error.number, error.message);
  return false;
}

bool RemoveFolderTree(const std::u16string& path) {
  std::vector<FolderEntry> entries;
  if (!IsLink(path) && ListFolder(path, &entries)) {
    for (const FolderEntry& entry : entries) {
      // Backslash joins work on POSIX too, since its path functions turn them into slashes through
      // HostPath.
      std::u16string child = path + u"\\" + entry.name;
      if (entry.isFolder && !entry.isLink) {
        RemoveFolderTree(child);
      } else {
        RemoveFile(child);
      }
    }
  }
  // Errors of the entries are not reported; this final removal fails if anything is left, and its
  // error is what the caller sees.
  return IsLink(path) ? RemoveFile(path) : RemoveEmptyFolder(path);
}

}  // namespace base

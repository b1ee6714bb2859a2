/*
 * Provides two sets of minizip I/O callbacks: a read-only stream over a file opened through
 * base::CFile, and a write-only stream that builds the archive in a caller's std::string. Each
 * open allocates a small stream struct. minizip hands it back to every callback as the opaque
 * stream, and the close callback deletes it. Positions are tracked here, so reads go through
 * ReadAt and writes patch the string at the current position. A failure sets the stream's failed
 * flag, which the error callback reports.
 */
#include "gallery/net/zip_streams.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "shared/base/file.h"

namespace gallery {

namespace {

struct FileStream {
  base::CFile file;
  uint64_t size = 0;
  uint64_t position = 0;
  bool failed = false;
};

struct MemoryStream {
  std::string* archive = nullptr;
  uint64_t position = 0;
  bool failed = false;
};

// Seeking follows fseek: SET, CUR or END plus an offset; a position before the start fails.
bool SeekTo(uint64_t* position, uint64_t size, ZPOS64_T offset, int origin) {
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = *position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = size; break;
    default: return false;
  }
  // minizip passes negative offsets from the end as large unsigned values.
  uint64_t target = base + offset;
  // From END, an offset of -22 arrives as 2^64 - 22 and wraps: with size 100 the target is 78. A
  // sum above size means a position before the start or past the end, and fails.
  if (origin == ZLIB_FILEFUNC_SEEK_END && target > size) return false;
  *position = target;
  return true;
}

voidpf ZCALLBACK OpenFile(voidpf, const void* path, int mode) {
  // Only plain read mode is served; a write or create request gets no stream, so minizip's open
  // fails.
  if (path == nullptr || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) {
    return nullptr;
  }
  auto* stream = new (std::nothrow) FileStream;
  if (stream == nullptr) return nullptr;
  int64_t size = -1;
  if (stream->file.OpenForReading(*static_cast<const std::u16string*>(path))) {
    // The size is taken once at open, and reads are clamped to it.
    size = stream->file.Size();
  }
  if (size < 0) {
    delete stream;
    return nullptr;
  }
  stream->size = static_cast<uint64_t>(size);
  return stream;
}

uLong ZCALLBACK ReadFile(voidpf, voidpf opaqueStream, void* buffer, uLong count) {
  auto* stream = static_cast<FileStream*>(opaqueStream);
  // Reading at or past the end returns 0 bytes without setting failed, which minizip sees as end
  // of data.
  if (stream->position >= stream->size) return 0;
  uint64_t available = std::min<uint64_t>(count, stream->size - stream->position);
  if (!stream->file.ReadAt(stream->position, buffer, static_cast<size_t>(available))) {
    stream->failed = true;
    return 0;
  }
  stream->position += available;
  return static_cast<uLong>(available);
}

uLong ZCALLBACK RefuseWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellFile(voidpf, voidpf stream) {
  return static_cast<FileStream*>(stream)->position;
}

long ZCALLBACK SeekFile(voidpf, voidpf opaqueStream, ZPOS64_T offset, int origin) {
  auto* stream = static_cast<FileStream*>(opaqueStream);
  return SeekTo(&stream->position, stream->size, offset, origin) ? 0 : -1;
}

int ZCALLBACK CloseFile(voidpf, voidpf stream) {
  delete static_cast<FileStream*>(stream);
  return 0;
}

int ZCALLBACK FileError(voidpf, voidpf stream) {
  return static_cast<FileStream*>(stream)->failed ? 1 : 0;
}

voidpf ZCALLBACK OpenMemory(voidpf archive, const void*, int mode) {
  // Only create mode is served. Opening clears the target string, so every archive starts empty.
  if ((mode & ZLIB_FILEFUNC_MODE_CREATE) == 0) return nullptr;
  auto* stream = new (std::nothrow) MemoryStream;
  if (stream == nullptr) return nullptr;
  stream->archive = static_cast<std::string*>(archive);
  stream->archive->clear();
  return stream;
}

uLong ZCALLBACK RefuseRead(voidpf, voidpf, void*, uLong) { return 0; }

uLong ZCALLBACK WriteMemory(voidpf, voidpf opaqueStream, const void* buffer, uLong count) {
  auto* stream = static_cast<MemoryStream*>(opaqueStream);
  std::string& archive = *stream->archive;
  // A write after a seek back overwrites in place; a write past the end grows the string,
  // zero-filling any gap.
  uint64_t end = stream->position + count;
  try {
    if (end > archive.size()) archive.resize(static_cast<size_t>(end));
  } catch (const std::exception&) {
    stream->failed = true;
    return 0;
  }
  std::memcpy(archive.data() + stream->position, buffer, count);
  stream->position = end;
  return count;
}

ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) {
  return static_cast<MemoryStream*>(stream)->position;
}

long ZCALLBACK SeekMemory(voidpf, voidpf opaqueStream, ZPOS64_T offset, int origin) {
  auto* stream = static_cast<MemoryStream*>(opaqueStream);
  return SeekTo(&stream->position, stream->archive->size(), offset, origin) ? 0 : -1;
}

int ZCALLBACK CloseMemory(voidpf, voidpf stream) {
  delete static_cast<MemoryStream*>(stream);
  return 0;
}

int ZCALLBACK MemoryError(voidpf, voidpf stream) {
  return static_cast<MemoryStream*>(stream)->failed ? 1 : 0;
}

}  // namespace

void FillFileReadFunctions(zlib_filefunc64_def* functions) {
  *functions = {};
  functions->zopen64_file = OpenFile;
  functions->zread_file = ReadFile;
  functions->zwrite_file = RefuseWrite;
  functions->ztell64_file = TellFile;
  functions->zseek64_file = SeekFile;
  functions->zclose_file = CloseFile;
  functions->zerror_file = FileError;
}

void FillMemoryWriteFunctions(zlib_filefunc64_def* functions, std::string* archive) {
  *functions = {};
  functions->zopen64_file = OpenMemory;
  functions->zread_file = RefuseRead;
  functions->zwrite_file = WriteMemory;
  functions->ztell64_file = TellMemory;
  functions->zseek64_file = SeekMemory;
  functions->zclose_file = CloseMemory;
  functions->zerror_file = MemoryError;
  // opaque carries the string to OpenMemory as its first argument.
  functions->opaque = archive;
}

}  // namespace gallery

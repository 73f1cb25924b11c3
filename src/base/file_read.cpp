/*
 * Loads a file through one read loop that serves regular files and streams alike. The size from
 * fstat only rejects early and reserves memory; end of file is decided by read() returning 0. Data
 * is appended to the caller's vector, whose existing content counts towards the bound.
 */
#include "base/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

constexpr size_t ReadChunkBytes = 64 * 1024;  // one read()

}  // namespace

int ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int code = 0;
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    code = errno;
  } else if (S_ISREG(info.st_mode)) {
    if (static_cast<uint64_t>(info.st_size) > maxBytes) {
      code = FileReadTooLarge;
    } else {
      bytes.reserve(static_cast<size_t>(info.st_size));
    }
  }
  // Left uninitialised: read() fills what is used of it.
  const std::unique_ptr<uint8_t[]> chunk(new uint8_t[ReadChunkBytes]);
  while (code == 0) {
    const ssize_t got = ::read(fd, chunk.get(), ReadChunkBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      code = errno;
    } else if (got == 0) {
      break;
    } else if (bytes.size() + static_cast<size_t>(got) > maxBytes) {
      // Tested before the insert, so the vector stays within maxBytes; a file of exactly maxBytes
      // still passes.
      code = FileReadTooLarge;
    } else {
      bytes.insert(bytes.end(), chunk.get(), chunk.get() + got);
    }
  }
  // A close error is reported only when nothing failed earlier, so the first cause is kept.
  if (::close(fd) != 0 && code == 0) code = errno;
  return code;
}

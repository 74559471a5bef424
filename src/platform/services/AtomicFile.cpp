/*
 * Fills a sibling temp file, flushes it and swaps it into place, with every reported failure going
 * through one lambda that turns errno into the caller's message.
 */
#include "platform/services/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cr {

bool WriteFileAtomically(const std::filesystem::path& file, const std::string& text, std::string& why) {
  const std::filesystem::path tmp = file.string() + ".tmp";
  auto fail = [&](const char* step) {
    why = std::string(step) + ": " + std::strerror(errno);
    return false;
  };
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("create temp file");
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close and unlink can overwrite errno, so the write's own error is kept for fail to report.
      int saved = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      errno = saved;
      return fail("write temp file");
    }
    // write may accept fewer bytes than asked, so the next pass continues from here.
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return fail("flush temp file");
  }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return fail("rename over the old file");
  }
  // A bare name such as "a.json" has no parent path, so the current folder is flushed. This step
  // is best effort: the new content is already in place.
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace cr

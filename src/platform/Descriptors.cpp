#include "platform/Descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace orvalen {

int FreeDescriptors(int enough) {
  // Each one that can be had is had for a moment: the count is of what the system gives now.
  std::vector<int> taken;
  taken.reserve(static_cast<size_t>(enough));
  for (int i = 0; i < enough; ++i) {
    const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) break;
    taken.push_back(fd);
  }
  for (const int fd : taken) ::close(fd);
  return static_cast<int>(taken.size());
}

}  // namespace orvalen

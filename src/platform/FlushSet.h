#pragma once
// Getting written files onto the disk, so that what a commit promises survives a power loss and not only
// a killed process. The steps of a commit must reach the disk one after another, but the flushes of one
// step need no order among them: they are issued side by side, and whatever other threads of the process
// (the runs of a batch) ask to flush at the same moment is flushed in the same round, a folder they share
// once. The caller's own order is kept: FlushAll returns only once every item it named is on the disk.
#include <string>
#include <vector>

namespace orvalen {

struct FlushItem {
  std::string path;
  bool folder = false;  // a folder's entries rather than a file's data
};

// Flushes every item to the disk: a file's data and what is needed to read it back, a folder's names.
// Returns, for each item in order, 0 or the errno of its failure (a file system that cannot flush, such
// as a read-only one, counts as flushed). Items are opened by name without following a link.
std::vector<int> FlushAll(const std::vector<FlushItem>& items);

// The files a commit replaces, held open across their renames, so that each rename only takes a name
// away: the file system frees an old file's blocks when its last descriptor closes, and here they are
// closed side by side once the renames are done, where each rename would have freed its old file in turn.
class ReplacedFiles {
 public:
  ReplacedFiles() = default;
  ~ReplacedFiles() { Release(); }
  ReplacedFiles(const ReplacedFiles&) = delete;
  ReplacedFiles& operator=(const ReplacedFiles&) = delete;
  // Holds the plain file at `path`, when there is one that can be opened; anything else is left alone.
  void Hold(const std::string& path) noexcept;
  // Closes every file held, all at once.
  void Release() noexcept;

 private:
  std::vector<int> held_;
};

}  // namespace orvalen

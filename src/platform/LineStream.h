#pragma once
// An output read while it grows, such as JSON Lines followed with `tail -f`: the earlier file is replaced
// by an empty one when the stream opens, and each line is appended whole by one write, so a reader never
// sees half a line. A line that the disk takes only in part is cut off again before the failure is
// thrown, so the file always ends at the end of a line. A pipe or a terminal is written directly.
#include <string>

namespace orvalen {

class LineStream {
 public:
  // Replaces `path` by an empty file (or opens the pipe or device it names). Throws FileError.
  explicit LineStream(const std::string& path);
  ~LineStream();
  LineStream(const LineStream&) = delete;
  LineStream& operator=(const LineStream&) = delete;

  // Appends `lines` (whole lines with their line ends). Throws FileError, the file then as it was.
  void Append(const std::string& lines);
  // Syncs and closes the file. Throws FileError.
  void Close();

 private:
  int fd_ = -1;
  bool regular_ = false;
  long long length_ = 0;  // the bytes of the whole lines written so far
};

}  // namespace orvalen

/*
 * Buffers binary records and text in memory, so that many small reads and writes become few system
 * calls. A RecordFile is either reading (after Reset) or writing (after Rewrite), and one buffer
 * serves both as the window last read and as the bytes still to be written. TextWriter only
 * gathers text and writes it out in order. Callers should end with Close, because the destructors
 * swallow a FileError from the last flush and the loss would go unnoticed.
 */
#include "platform/RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileError.h"
#include "platform/RunStaging.h"

namespace orvalen {
namespace {

constexpr size_t kBufferBytes = 1 << 16;

int OpenChecked(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowErrno(errno);
  // A folder opens for reading on this system; as a record or text file it is refused.
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    ThrowErrno(EISDIR);
  }
  return fd;
}

// EINTR is not treated as a failure, nor is the close retried: on Linux the descriptor is already
// released, and its number may belong to another thread's file.
void CloseChecked(int fd) {
  if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
}

}  // namespace

RecordFile::RecordFile(std::string path, int recordSize) : path_(std::move(path)), recordSize_(recordSize) {}

RecordFile::~RecordFile() { CloseQuietly(); }

void RecordFile::CloseQuietly() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (const FileError&) {
  }
  ::close(fd_);
  fd_ = -1;
}

void RecordFile::Reset() {
  if (fd_ >= 0) Close();
  fd_ = OpenChecked(path_, O_RDONLY);
  writing_ = false;
  position_ = 0;
  bufferStart_ = 0;
  bufferFill_ = 0;
}

void RecordFile::Rewrite() {
  if (fd_ >= 0) Close();
  fd_ = CreateRunFile(path_);
  writing_ = true;
  position_ = 0;
  bufferStart_ = 0;
  bufferFill_ = 0;
}

// Pending bytes form one unbroken run from bufferStart_, so one lseek places them all. The count
// is cleared before writing, so after a failure neither Close nor the destructor writes them
// again.
void RecordFile::Flush() {
  if (!writing_ || bufferFill_ == 0) return;
  if (::lseek(fd_, static_cast<off_t>(bufferStart_), SEEK_SET) < 0) ThrowErrno(errno);
  const size_t size = bufferFill_;
  bufferFill_ = 0;
  WriteAll(fd_, buffer_.data(), size);
}

void RecordFile::Seek(uint64_t record) {
  if (fd_ < 0) ThrowErrno(EBADF);
  const uint64_t target = record * static_cast<uint64_t>(recordSize_);
  // Pending records belong at the old offset and must go out before the position moves. When
  // reading, the buffer is kept, as Read checks whether it covers the target.
  if (writing_) {
    Flush();
    bufferStart_ = target;
  }
  position_ = target;
}

void RecordFile::Read(unsigned char* record) {
  if (fd_ < 0 || writing_) ThrowErrno(EBADF);
  StopIfInterrupted();
  const size_t size = static_cast<size_t>(recordSize_);
  // A record is never served in part. With 10-byte records and a full buffer from 0, record 6553
  // spans 65530 to 65540, past 65536, so the refill starts at 65530.
  if (position_ < bufferStart_ || position_ + size > bufferStart_ + bufferFill_) {
    // Refill the buffer from the current position.
    if (buffer_.size() < kBufferBytes) buffer_.resize(kBufferBytes);
    bufferStart_ = position_;
    bufferFill_ = 0;
    while (bufferFill_ < buffer_.size()) {
      const ssize_t n = ::pread(fd_, buffer_.data() + bufferFill_, buffer_.size() - bufferFill_,
                                static_cast<off_t>(bufferStart_ + bufferFill_));
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowErrno(errno);
      }
      if (n == 0) break;
      bufferFill_ += static_cast<size_t>(n);
    }
    // A partial record at the end of the file also counts as reading beyond it, and position_
    // stays put.
    if (bufferFill_ < size) ThrowReadBeyondEnd();
  }
  std::memcpy(record, buffer_.data() + (position_ - bufferStart_), size);
  position_ += size;
}

void RecordFile::Write(const unsigned char* record) {
  if (fd_ < 0 || !writing_) ThrowErrno(EBADF);
  StopIfInterrupted();
  const size_t size = static_cast<size_t>(recordSize_);
  if (buffer_.size() < kBufferBytes) buffer_.resize(kBufferBytes);
  if (bufferFill_ + size > buffer_.size()) Flush();
  if (bufferFill_ == 0) bufferStart_ = position_;
  std::memcpy(buffer_.data() + bufferFill_, record, size);
  bufferFill_ += size;
  position_ += size;
}

void RecordFile::Close() {
  if (fd_ < 0) ThrowErrno(EBADF);
  const int fd = fd_;
  try {
    Flush();
  } catch (...) {
    ::close(fd);
    fd_ = -1;
    throw;
  }
  // Cleared before the checked close, so that if it throws, the destructor does not close the
  // descriptor again.
  fd_ = -1;
  CloseChecked(fd);
}

Extended RecordFile::ReadExtended() {
  unsigned char raw[kExtendedRecordSize];
  Read(raw);
  return DecodeExtended(raw);
}

void RecordFile::WriteExtended(Extended x) {
  unsigned char raw[kExtendedRecordSize];
  EncodeExtended(x, raw);
  Write(raw);
}

// Low byte first: 0x34 0x12 gives 0x1234. The record size must be 2, since Read fills raw with
// recordSize_ bytes.
uint16_t RecordFile::ReadWord() {
  unsigned char raw[2];
  Read(raw);
  return static_cast<uint16_t>(raw[0] | (raw[1] << 8));
}

void RecordFile::WriteWord(uint16_t w) {
  const unsigned char raw[2] = {static_cast<unsigned char>(w & 0xFF), static_cast<unsigned char>(w >> 8)};
  Write(raw);
}

TextWriter::TextWriter(std::string path) : path_(std::move(path)) {}

TextWriter::~TextWriter() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (const FileError&) {
  }
  ::close(fd_);
}

void TextWriter::Open(int flags) {
  if (fd_ >= 0) Close();
  fd_ = OpenChecked(path_, flags);
  pending_.clear();
}

void TextWriter::Create() {
  if (fd_ >= 0) Close();
  fd_ = CreateRunFile(path_);
  pending_.clear();
}
// Without O_CREAT a missing file is an error.
void TextWriter::Append() { Open(O_WRONLY | O_APPEND); }

void TextWriter::Write(const std::string& text) {
  if (fd_ < 0) ThrowErrno(EBADF);
  StopIfInterrupted();
  pending_ += text;
  if (pending_.size() >= kBufferBytes) Flush();
}

void TextWriter::Line(const std::string& text) { Write(text + "\r\n"); }

void TextWriter::Flush() {
  if (pending_.empty()) return;
  std::string data;
  data.swap(pending_);
  WriteAll(fd_, data.data(), data.size());
}

void TextWriter::Close() {
  if (fd_ < 0) ThrowErrno(EBADF);
  const int fd = fd_;
  try {
    Flush();
  } catch (...) {
    ::close(fd);
    fd_ = -1;
    throw;
  }
  fd_ = -1;
  CloseChecked(fd);
}


// lstat does not follow links, so a dangling link counts as existing; any failure gives false.
bool PathExists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace orvalen

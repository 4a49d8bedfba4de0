#pragma once
// Files of fixed-size binary records with positioning, and 8-bit text files with CR LF line ends. Every
// operation is checked at once and a failure throws FileError; the destructor closes quietly, so a file
// is closed on every path out of the routine that opened it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Extended.h"
#include "platform/WholeFile.h"

namespace orvalen {

class RecordFile {
 public:
  RecordFile(std::string path, int recordSize);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens the file for reading, positioned at record 0; an open file is reopened (rewound).
  void Reset();
  // Creates the file anew for writing, positioned at record 0 (see CreateRunFile).
  void Rewrite();
  // Moves to the given record.
  void Seek(uint64_t record);
  // Reads one record at the current position and moves past it ("Read beyond end of file" at the end).
  void Read(unsigned char* record);
  // Writes one record at the current position and moves past it.
  void Write(const unsigned char* record);
  // Writes any pending records and closes; a closed file may be opened again.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

  Extended ReadExtended();
  void WriteExtended(Extended x);
  uint16_t ReadWord();
  void WriteWord(uint16_t w);

 private:
  void Flush();
  void CloseQuietly();

  std::string path_;
  int recordSize_;
  int fd_ = -1;
  bool writing_ = false;
  uint64_t position_ = 0;       // byte offset of the current position
  std::vector<unsigned char> buffer_;
  uint64_t bufferStart_ = 0;    // byte offset of buffer_[0]
  size_t bufferFill_ = 0;       // valid bytes in buffer_ (reading) or pending bytes (writing)
};

// A text file written in 8-bit characters; Line ends a line with CR LF.
class TextWriter {
 public:
  explicit TextWriter(std::string path);
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  void Create();  // creates the file anew, empty
  void Append();  // opens an existing file to write at its end
  void Write(const std::string& text);
  void Line(const std::string& text = "");
  void Close();

 private:
  void Open(int flags);
  void Flush();
  std::string path_;
  int fd_ = -1;
  std::string pending_;
};


// Deletes a file; a failure throws FileError. A file of a run in its staging folder is then erased from
// the results when the run commits.
void EraseFile(const std::string& path);
// True when a file (or anything else) exists at the path.
bool PathExists(const std::string& path);

}  // namespace orvalen

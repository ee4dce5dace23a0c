// The ASCII driver: line files whose record is one text field of a declared length.
// Lines end in CR LF or LF when read and in CR LF when written; text is bytes (Windows-1252),
// never converted. One object is one opener with its own position: a thread reads through its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/files/share.h"

namespace tq::files {

class AsciiFile {
 public:
  // `name` is a program path (mapped on every open, create and remove).
  AsciiFile(std::string name, std::size_t recordLength);
  ~AsciiFile();
  AsciiFile(const AsciiFile&) = delete;
  AsciiFile& operator=(const AsciiFile&) = delete;

  const std::string& name() const { return name_; }
  // A file's name may be set before it is opened (the program names some files at start-up).
  void setName(std::string name) { name_ = std::move(name); }
  std::size_t recordLength() const { return length_; }

  // Every operation returns true on success and clears the error; on failure it sets the error
  // (2 missing file, 3 missing folder, 5 access, 32 locked, 33 end, 37 not open, 52 already
  // open, 90 any other failure with the system's message).
  bool open(unsigned mode = SharedRead);
  // A new empty file (an existing one is emptied); fails with 32 while anyone holds it.
  // The file is left closed.
  bool create();
  // Makes the file when it is missing and keeps an existing one as it is (a file that other
  // openers may be writing, such as the log). Needs no hold; the file is left closed.
  bool createIfMissing();
  bool close();
  // Deletes the file; fails with 32 while anyone holds it.
  bool remove();

  // The next line, without its line end, cut at the record length (cut() tells whether it was).
  // A last line without a line end is read too; at the end, error 33.
  bool next(std::string& record);
  bool cut() const { return cut_; }
  // Writes the record as given (cut at the record length), then CR LF, at the end of the file.
  bool append(std::string_view record);
  // Truncates the open file to nothing.
  bool empty();

  // Byte offset of the line last read (0 before any read or after reset/empty).
  std::int64_t position() const { return position_; }
  // The next read starts at this byte offset.
  bool reset(std::int64_t position);
  // Size of the file in bytes (of the open file, or of the file on disk when closed).
  std::int64_t bytes() const;
  // Bytes the last read took, line end included.
  std::int64_t recordBytes() const { return recordBytes_; }

  bool isOpen() const { return fd_ >= 0; }

 private:
  bool fill();

  std::string name_;
  std::size_t length_;
  int fd_ = -1;
  bool writable_ = false;
  std::unique_ptr<ShareLock> lock_;
  std::string path_;  // the mapped path while open
  std::string buf_;   // bytes read ahead from bufStart_
  std::int64_t bufStart_ = 0;
  std::size_t bufPos_ = 0;  // next unread byte in buf_
  std::int64_t position_ = 0;
  std::int64_t recordBytes_ = 0;
  bool cut_ = false;
};

}  // namespace tq::files

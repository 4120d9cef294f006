// A read buffer over an archive file, for a reader that asks for a few bytes at a time.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "payload/file_system.h"

namespace quorvex {

// The file read through a buffer; a seek that stays inside the buffered bytes does not
// reach the file. minizip reads every header field a byte at a time; a read the current
// window holds is inline, so the reader's callback does not make each byte a call chain.
// It walks the central directory and the local headers by turns, so there are two windows,
// one for each: with one, every entry read the directory's window and the header's again,
// 2.7 times the archive on the large bench one.
class BufferedStream final : public ReadStream {
 public:
  explicit BufferedStream(std::unique_ptr<ReadStream> file);

  size_t Read(void* out, size_t size) override {
    const Window& w = windows_[current_];
    const int64_t offset = position_ - w.start;
    if (offset >= 0 && static_cast<uint64_t>(offset) + size <= w.filled) {
      if (size == 1)
        *static_cast<unsigned char*>(out) = w.bytes[static_cast<size_t>(offset)];
      else
        std::memcpy(out, w.bytes.data() + offset, size);
      position_ += static_cast<int64_t>(size);
      return size;
    }
    return ReadThrough(static_cast<unsigned char*>(out), size);
  }
  bool Seek(int64_t offset, int origin) override;
  int64_t Tell() override { return position_; }
  const unsigned char* View(int64_t offset, size_t size) override { return file_->View(offset, size); }

 private:
  struct Window {
    std::vector<unsigned char> bytes;
    int64_t start = 0;
    size_t filled = 0;
  };

  size_t ReadThrough(unsigned char* dest, size_t size);
  bool FileAtPosition();

  std::unique_ptr<ReadStream> file_;
  Window windows_[2];
  int current_ = 0;
  int64_t position_ = 0;      // of the next byte handed out
  int64_t filePosition_ = 0;  // of the next byte the file gives
};

}  // namespace quorvex

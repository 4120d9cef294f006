#include "payload/buffered_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorvex {
namespace {

// minizip reads every header field a byte at a time; a buffer over the file keeps that
// from becoming a system call per byte. It walks the central directory and the local
// headers by turns, so there are two windows, one for each: with one, every entry read the
// directory's window and the header's again, 2.7 times the archive on the large bench one.
class BufferedStream final : public ReadStream {
 public:
  explicit BufferedStream(std::unique_ptr<ReadStream> file) : file_(std::move(file)) {
    for (Window& w : windows_) w.bytes.resize(kWindowSize);
  }

  size_t Read(void* out, size_t size) override {
    auto* dest = static_cast<unsigned char*>(out);
    size_t done = 0;
    while (done < size) {
      Window& w = windows_[current_];
      int64_t offset = position_ - w.start;
      if (offset >= 0 && offset < static_cast<int64_t>(w.filled)) {
        size_t n = std::min(size - done, w.filled - static_cast<size_t>(offset));
        std::memcpy(dest + done, w.bytes.data() + offset, n);
        done += n;
        position_ += static_cast<int64_t>(n);
        continue;
      }
      if (!FileAtPosition()) break;
      if (size - done >= kDirectRead) {  // entry data skips the copy
        size_t got = file_->Read(dest + done, size - done);
        position_ += static_cast<int64_t>(got);
        filePosition_ = position_;
        return done + got;
      }
      w.start = position_;
      w.filled = file_->Read(w.bytes.data(), w.bytes.size());
      filePosition_ = position_ + static_cast<int64_t>(w.filled);
      if (w.filled == 0) break;
    }
    return done;
  }

  bool Seek(int64_t offset, int origin) override {
    int64_t target;
    if (origin == 2) {
      if (!file_->Seek(offset, 2)) return false;
      target = filePosition_ = file_->Tell();
    } else {
      target = origin == 0 ? offset : origin == 1 ? position_ + offset : -1;
    }
    if (target < 0) return false;
    position_ = target;
    // Stay in a window that holds the target; else reuse the one used less lately.
    for (int i : {current_, 1 - current_}) {
      const Window& w = windows_[i];
      if (target >= w.start && target <= w.start + static_cast<int64_t>(w.filled)) {
        current_ = i;
        return true;
      }
    }
    current_ = 1 - current_;
    windows_[current_].filled = 0;
    return true;
  }

  int64_t Tell() override { return position_; }

 private:
  static constexpr size_t kWindowSize = 65536;
  static constexpr size_t kDirectRead = 16384;

  struct Window {
    std::vector<unsigned char> bytes;
    int64_t start = 0;
    size_t filled = 0;
  };

  bool FileAtPosition() {
    if (filePosition_ == position_) return true;
    if (!file_->Seek(position_, 0)) return false;
    filePosition_ = position_;
    return true;
  }

  std::unique_ptr<ReadStream> file_;
  Window windows_[2];
  int current_ = 0;
  int64_t position_ = 0;      // of the next byte handed out
  int64_t filePosition_ = 0;  // of the next byte the file gives
};

}  // namespace

std::unique_ptr<ReadStream> Buffered(std::unique_ptr<ReadStream> file) {
  return std::make_unique<BufferedStream>(std::move(file));
}

}  // namespace quorvex

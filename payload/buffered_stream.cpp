#include "payload/buffered_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorvex {
namespace {

// minizip reads every header field a byte at a time; a buffer over the file keeps that
// from becoming a system call per byte.
class BufferedStream final : public ReadStream {
 public:
  explicit BufferedStream(std::unique_ptr<ReadStream> file)
      : file_(std::move(file)), buffer_(kBufferSize) {}

  size_t Read(void* out, size_t size) override {
    auto* dest = static_cast<unsigned char*>(out);
    size_t done = 0;
    while (done < size) {
      if (at_ == filled_) {
        if (size - done >= kDirectRead) {  // entry data skips the copy
          size_t got = file_->Read(dest + done, size - done);
          position_ += static_cast<int64_t>(got);
          return done + got;
        }
        if (!Refill()) break;
      }
      size_t n = std::min(size - done, filled_ - at_);
      std::memcpy(dest + done, buffer_.data() + at_, n);
      at_ += n;
      done += n;
      position_ += static_cast<int64_t>(n);
    }
    return done;
  }

  bool Seek(int64_t offset, int origin) override {
    int64_t target = origin == 0 ? offset : origin == 1 ? position_ + offset : -1;
    int64_t bufferStart = position_ - static_cast<int64_t>(at_);
    if (target >= bufferStart && target <= bufferStart + static_cast<int64_t>(filled_)) {
      at_ = static_cast<size_t>(target - bufferStart);
      position_ = target;
      return true;
    }
    at_ = filled_ = 0;
    if (origin == 2) {
      if (!file_->Seek(offset, 2)) return false;
      position_ = file_->Tell();
      return position_ >= 0;
    }
    if (target < 0 || !file_->Seek(target, 0)) return false;
    position_ = target;
    return true;
  }

  int64_t Tell() override { return position_; }

 private:
  static constexpr size_t kBufferSize = 65536;
  static constexpr size_t kDirectRead = 16384;

  bool Refill() {
    at_ = 0;
    filled_ = file_->Read(buffer_.data(), buffer_.size());
    return filled_ > 0;
  }

  std::unique_ptr<ReadStream> file_;
  std::vector<unsigned char> buffer_;
  size_t at_ = 0, filled_ = 0;
  int64_t position_ = 0;  // of the next byte handed out
};

}  // namespace

std::unique_ptr<ReadStream> Buffered(std::unique_ptr<ReadStream> file) {
  return std::make_unique<BufferedStream>(std::move(file));
}

}  // namespace quorvex

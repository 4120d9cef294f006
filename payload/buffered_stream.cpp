/*
 * Serves reads from two 64 KiB windows and goes to the file only when the current one lacks the
 * next byte. Seek just moves position_ and picks a window, except from the end, where the file
 * itself must be asked. Otherwise the file is moved by FileAtPosition, right before a read that
 * needs it.
 */
#include "payload/buffered_stream.h"

#include <algorithm>

namespace quorvex {
namespace {

constexpr size_t kWindowSize = 65536;
constexpr size_t kDirectRead = 16384;  // entry data skips the copy

}  // namespace

BufferedStream::BufferedStream(std::unique_ptr<ReadStream> file) : file_(std::move(file)) {
  for (Window& w : windows_) w.bytes.resize(kWindowSize);
}

size_t BufferedStream::ReadThrough(unsigned char* dest, size_t size) {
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
    // The window keeps its old bytes here, still right for their own range. One call to the file
    // ends the read, so a short count from it is passed on.
    if (size - done >= kDirectRead) {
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

bool BufferedStream::Seek(int64_t offset, int origin) {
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
    // The end counts as inside: with start 0 and 65536 bytes filled, a seek to 65536 keeps this
    // window, and a small read then refills it, leaving the other window's bytes alone.
    if (target >= w.start && target <= w.start + static_cast<int64_t>(w.filled)) {
      current_ = i;
      return true;
    }
  }
  current_ = 1 - current_;
  windows_[current_].filled = 0;
  return true;
}

bool BufferedStream::FileAtPosition() {
  if (filePosition_ == position_) return true;
  if (!file_->Seek(position_, 0)) return false;
  filePosition_ = position_;
  return true;
}

}  // namespace quorvex

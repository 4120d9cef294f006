// Owners for kernel and COM objects: each frees its object once, none can be copied.
#pragma once

#include <windows.h>

namespace quorvex::win32 {

// A handle freed by Free when the owner goes or is given another.
template <typename Handle, typename Free>
class Owned {
 public:
  Owned() = default;
  explicit Owned(Handle handle) : handle_(handle) {}
  ~Owned() { Reset(); }
  Owned(Owned&& other) noexcept : handle_(other.Release()) {}
  Owned& operator=(Owned&& other) noexcept {
    Reset(other.Release());  // safe onto itself too: Release empties this owner first
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  explicit operator bool() const { return handle_ != nullptr; }
  Handle get() const { return handle_; }
  void Reset(Handle handle = nullptr) {
    if (handle_) Free()(handle_);
    handle_ = handle;
  }
  // For a call that takes the object over, such as SetWindowRgn.
  Handle Release() {
    Handle handle = handle_;
    handle_ = nullptr;
    return handle;
  }

 private:
  Handle handle_ = nullptr;
};

struct CloseKernelHandle {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
// A thread, a file mapping, a file.
using OwnedHandle = Owned<HANDLE, CloseKernelHandle>;
struct CloseFind {
  void operator()(HANDLE search) const { FindClose(search); }
};
// A FindFirstFile search; INVALID_HANDLE_VALUE is kept out by the caller.
using OwnedFind = Owned<HANDLE, CloseFind>;

// A COM interface pointer, released once.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  explicit operator bool() const { return pointer_ != nullptr; }
  Interface* operator->() const { return pointer_; }
  // Where a creating call writes the new pointer; the old one is released first.
  void** Out() {
    Reset();
    return reinterpret_cast<void**>(&pointer_);
  }
  void Reset() {
    if (pointer_) pointer_->Release();
    pointer_ = nullptr;
  }

 private:
  Interface* pointer_ = nullptr;
};

}  // namespace quorvex::win32

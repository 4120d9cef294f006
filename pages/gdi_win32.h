// Owners for GDI, COM and kernel objects: each frees its object once, none can be copied.
#pragma once

#include <windows.h>

namespace quorvex::pages {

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

struct DeleteGdiObject {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct DeleteMemoryDc {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
struct CloseKernelHandle {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};

// A font, brush, pen, region or bitmap.
template <typename Handle>
using GdiObject = Owned<Handle, DeleteGdiObject>;
using OwnedFont = GdiObject<HFONT>;
using OwnedBrush = GdiObject<HBRUSH>;
using OwnedPen = GdiObject<HPEN>;
using OwnedRegion = GdiObject<HRGN>;
using OwnedMemoryDc = Owned<HDC, DeleteMemoryDc>;
// A thread, a file mapping.
using OwnedHandle = Owned<HANDLE, CloseKernelHandle>;

// A device context got from a window (the screen's for a null one), released with the owner.
class WindowDc {
 public:
  WindowDc(HWND window, HDC dc) : window_(window), dc_(dc) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// An object selected into a device context for the guard's lifetime.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~SelectedObject() { SelectObject(dc_, old_); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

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

// A rectangle filled or framed in a plain colour.
inline void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  OwnedBrush brush(CreateSolidBrush(colour));
  FillRect(dc, &r, brush.get());
}
inline void FrameSolid(HDC dc, const RECT& r, COLORREF colour) {
  OwnedBrush brush(CreateSolidBrush(colour));
  FrameRect(dc, &r, brush.get());
}

}  // namespace quorvex::pages

// Page pictures decoded into device-independent bitmaps; each unit owns its own copy.
#pragma once

#include <windows.h>

#include <utility>

#include "pages/gdi_win32.h"
#include "pages/model.h"

namespace quorvex::pages {

// A 32-bit top-down DIB section, owned; deleted with the object.
class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(HBITMAP handle, int width, int height) : handle_(handle), width_(width), height_(height) {}
  // A bitmap moved from is empty, its size too.
  Bitmap(Bitmap&& other) noexcept
      : handle_(std::move(other.handle_)), width_(std::exchange(other.width_, 0)),
        height_(std::exchange(other.height_, 0)) {}
  Bitmap& operator=(Bitmap&& other) noexcept {
    handle_ = std::move(other.handle_);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    return *this;
  }

  explicit operator bool() const { return static_cast<bool>(handle_); }
  HBITMAP handle() const { return handle_.get(); }
  int width() const { return width_; }
  int height() const { return height_; }
  // The colour of a pixel as a Windows colour value (red in the low byte).
  COLORREF PixelAt(int x, int y) const;

 private:
  GdiObject<HBITMAP> handle_;
  int width_ = 0, height_ = 0;
};

// An empty bitmap when the picture is absent or cannot be decoded.
Bitmap DecodePicture(const Picture& picture);

// Where a picture lands in a client area by display mode: 0 natural size at the top-left
// corner, 1 stretched to the area, 2 centred (a larger one shrunk, aspect kept).
RECT PicturePlacement(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight, int mode);
// Draws the bitmap into the rectangle, stretching when the sizes differ.
void DrawBitmap(HDC dc, const Bitmap& bitmap, const RECT& target);

}  // namespace quorvex::pages

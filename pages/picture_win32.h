// Page pictures decoded into device-independent bitmaps; each unit owns its own copy.
#pragma once

#include <windows.h>

#include "pages/model.h"

namespace quorvex::pages {

// A 32-bit top-down DIB section, owned; deleted with the object.
class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(HBITMAP handle, int width, int height) : handle_(handle), width_(width), height_(height) {}
  ~Bitmap() { Reset(); }
  Bitmap(Bitmap&& other) noexcept { *this = static_cast<Bitmap&&>(other); }
  Bitmap& operator=(Bitmap&& other) noexcept;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  explicit operator bool() const { return handle_ != nullptr; }
  HBITMAP handle() const { return handle_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The colour of a pixel as a Windows colour value (red in the low byte).
  COLORREF PixelAt(int x, int y) const;

 private:
  void Reset();
  HBITMAP handle_ = nullptr;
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

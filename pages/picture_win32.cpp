#include "pages/picture_win32.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace quorvex::pages {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return.
struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf escape;
};

void OnJpegError(j_common_ptr info) {
  longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}
// A corrupt picture is simply absent: no message is ever made, so the library's table of
// message texts (8 KB) stays out of the program.
void OnJpegMessage(j_common_ptr) {}
void OnJpegTrace(j_common_ptr, int) {}
void FormatNoMessage(j_common_ptr, char* buffer) { buffer[0] = '\0'; }
void ResetErrors(j_common_ptr info) {
  info->err->num_warnings = 0;
  info->err->msg_code = 0;
}

// Only plain C objects live in this frame: longjmp skips destructors.
HBITMAP DecodeJpeg(const unsigned char* data, unsigned long size, int* width, int* height) {
  jpeg_decompress_struct info;
  ErrorManager errors;
  HBITMAP volatile bitmap = nullptr;
  errors.base = jpeg_error_mgr{};
  errors.base.error_exit = OnJpegError;
  errors.base.emit_message = OnJpegTrace;
  errors.base.output_message = OnJpegMessage;
  errors.base.format_message = FormatNoMessage;
  errors.base.reset_error_mgr = ResetErrors;
  info.err = &errors.base;
  if (setjmp(errors.escape)) {
    jpeg_destroy_decompress(&info);
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, size);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRX;  // the byte order of a 32-bit DIB
  jpeg_start_decompress(&info);

  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof header.bmiHeader;
  header.bmiHeader.biWidth = static_cast<LONG>(info.output_width);
  header.bmiHeader.biHeight = -static_cast<LONG>(info.output_height);  // top-down
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  const size_t stride = static_cast<size_t>(info.output_width) * 4;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = static_cast<JSAMPROW>(bits) + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  *width = static_cast<int>(info.output_width);
  *height = static_cast<int>(info.output_height);
  jpeg_destroy_decompress(&info);
  return bitmap;
}

}  // namespace

namespace {

// The lasting pictures decoded now, each with its holders: the welcome page alone shows its
// 1000 x 1000 background five times, 4 MB and up to 10 ms to decode each.
Bitmap::Decoded* shared = nullptr;

}  // namespace

void Bitmap::Reset() {
  if (decoded_ && --decoded_->holders == 0) {
    for (Decoded** link = &shared; *link; link = &(*link)->next) {
      if (*link == decoded_) {
        *link = decoded_->next;
        break;
      }
    }
    delete decoded_;
  }
  decoded_ = nullptr;
}

COLORREF Bitmap::PixelAt(int x, int y) const {
  DIBSECTION section;
  if (!decoded_ || x < 0 || y < 0 || x >= width() || y >= height() ||
      GetObjectA(handle(), sizeof section, &section) != sizeof section)
    return CLR_INVALID;
  const auto* row = static_cast<const unsigned char*>(section.dsBm.bmBits) +
                    static_cast<size_t>(y) * section.dsBm.bmWidthBytes;
  const unsigned char* p = row + x * 4;
  return RGB(p[2], p[1], p[0]);
}

Bitmap DecodePicture(const Picture& picture) {
  if (picture.empty()) return Bitmap();
  if (picture.lasting) {
    for (Bitmap::Decoded* decoded = shared; decoded; decoded = decoded->next) {
      if (decoded->key == picture.data) {
        ++decoded->holders;
        return Bitmap(decoded);
      }
    }
  }
  int width = 0, height = 0;
  HBITMAP handle = DecodeJpeg(picture.data, picture.size, &width, &height);
  if (!handle) return Bitmap();
  auto* decoded = new Bitmap::Decoded{GdiObject<HBITMAP>(handle), width, height, nullptr, 1, nullptr};
  if (picture.lasting) {
    decoded->key = picture.data;
    decoded->next = shared;
    shared = decoded;
  }
  return Bitmap(decoded);
}

RECT PicturePlacement(int pw, int ph, int aw, int ah, int mode) {
  if (mode == 1) return RECT{0, 0, aw, ah};
  if (mode != 2) return RECT{0, 0, pw, ph};
  int w = pw, h = ph;
  if (pw > aw || ph > ah) {
    // The smaller of the two ratios; compared as cross products so nothing rounds.
    if (static_cast<long long>(aw) * ph <= static_cast<long long>(ah) * pw) {
      w = aw;
      h = static_cast<int>(static_cast<long long>(ph) * aw / pw);
    } else {
      h = ah;
      w = static_cast<int>(static_cast<long long>(pw) * ah / ph);
    }
  }
  int left = (aw - w) / 2, top = (ah - h) / 2;
  return RECT{left, top, left + w, top + h};
}

void DrawBitmap(HDC dc, const Bitmap& bitmap, const RECT& target) {
  if (!bitmap) return;
  OwnedMemoryDc memory(CreateCompatibleDC(dc));
  if (!memory) return;
  HDC source = memory.get();
  SelectedObject selected(source, bitmap.handle());
  int w = target.right - target.left, h = target.bottom - target.top;
  if (w == bitmap.width() && h == bitmap.height()) {
    BitBlt(dc, target.left, target.top, w, h, source, 0, 0, SRCCOPY);
  } else {
    int oldMode = GetStretchBltMode(dc);
    if (GetDeviceCaps(dc, BITSPIXEL) > 16) {
      SetStretchBltMode(dc, HALFTONE);
      SetBrushOrgEx(dc, 0, 0, nullptr);
    } else {
      SetStretchBltMode(dc, COLORONCOLOR);
    }
    StretchBlt(dc, target.left, target.top, w, h, source, 0, 0, bitmap.width(), bitmap.height(), SRCCOPY);
    SetStretchBltMode(dc, oldMode);
  }
}

}  // namespace quorvex::pages

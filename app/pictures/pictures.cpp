#include "app/pictures/pictures.h"

#include <cstring>

// Each block is its 32-bit length followed by the file's bytes.
extern "C" {
extern const unsigned char quorvex_picture_background[];
extern const unsigned char quorvex_picture_banner[];
extern const unsigned char quorvex_picture_badge_globe[];
extern const unsigned char quorvex_picture_badge_rosette[];
extern const unsigned char quorvex_picture_badge_person[];
extern const unsigned char quorvex_picture_badge_basket[];
extern const unsigned char quorvex_picture_face_next[];
extern const unsigned char quorvex_picture_face_exit[];
extern const unsigned char quorvex_picture_face_install[];
extern const unsigned char quorvex_picture_face_finish[];
extern const unsigned char quorvex_picture_preview_2_0[];
extern const unsigned char quorvex_picture_preview_classic[];
}

namespace quorvex::pages::pictures {
namespace {

Picture Block(const unsigned char* block) {
  uint32_t size;
  memcpy(&size, block, sizeof size);
  return Picture{block + 4, size, true};
}

}  // namespace

Picture Background() { return Block(quorvex_picture_background); }
Picture Banner() { return Block(quorvex_picture_banner); }
Picture BadgeGlobe() { return Block(quorvex_picture_badge_globe); }
Picture BadgeRosette() { return Block(quorvex_picture_badge_rosette); }
Picture BadgePerson() { return Block(quorvex_picture_badge_person); }
Picture BadgeBasket() { return Block(quorvex_picture_badge_basket); }
Picture FaceNext() { return Block(quorvex_picture_face_next); }
Picture FaceExit() { return Block(quorvex_picture_face_exit); }
Picture FaceInstall() { return Block(quorvex_picture_face_install); }
Picture FaceFinish() { return Block(quorvex_picture_face_finish); }
Picture Preview20() { return Block(quorvex_picture_preview_2_0); }
Picture PreviewClassic() { return Block(quorvex_picture_preview_classic); }

}  // namespace quorvex::pages::pictures

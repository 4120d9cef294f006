#include "pages/descriptions/builder.h"

#include "pages/pictures.h"

namespace quorvex::pages::build {

const FontRecord kPageFont = {-14, 0, 0, 0, 400, 0, 0, 0, 134, 3, 2, 1, 0x22, "微软雅黑"};
const FontRecord kTreeFont = {-12, 0, 0, 0, 400, 0, 0, 0, 134, 3, 2, 1, 0x22, "微软雅黑"};

UnitDescription Unit(int32_t id, const char* name, Kind kind, const char* parent, Place place,
                     std::vector<Setting> settings, std::vector<Binding> bindings) {
  UnitDescription u;
  u.id = id;
  u.name = name;
  u.kind = kind;
  u.parent = parent;
  u.left = place.left;
  u.top = place.top;
  u.width = place.width;
  u.height = place.height;
  u.settings = std::move(settings);
  u.bindings = std::move(bindings);
  if (kind == Kind::PicBtn) u.mousePointer = kHandCursor;
  return u;
}

UnitDescription PageWindow(const char* title, std::vector<Binding> bindings) {
  UnitDescription w = Unit(0, "", Kind::Window, "", {50, 50, 402, 288},
                           {Text(8, title), Number(9, 2), Number(10, static_cast<int32_t>(kDefaultColour)),
                            Number(15, 0), Number(16, 0), Number(17, 0), Number(18, 1),
                            Number(19, 1), Number(22, 1), Number(26, 1)},
                           std::move(bindings));
  return w;
}

std::vector<Setting> PictureSettings(Picture picture, int32_t displayMode) {
  return {Number(8, 0), Number(9, static_cast<int32_t>(kDefaultColour)), Image(10, picture),
          Number(11, displayMode), Number(12, 1), Text(13, ""), Text(14, "")};
}

std::vector<Setting> LabelSettings(const char* caption) {
  const int32_t grey = static_cast<int32_t>(Rgb(128, 128, 128)), white = static_cast<int32_t>(kWhite);
  return {Text(8, caption),
          Number(9, 0),
          Number(10, 0),
          Number(11, 8),
          Number(12, grey),
          Number(13, white),
          Number(14, grey),
          Font(15, &kPageFont),
          Number(16, white),
          Number(17, static_cast<int32_t>(kDefaultColour)),
          Image(18, pictures::Background()),
          Number(19, 1),
          Number(20, 0),
          Number(21, grey),
          Number(22, white),
          Number(23, grey),
          Number(24, 0),
          Number(25, 1),
          Number(26, 1),
          Text(27, ""),
          Text(28, "")};
}

std::vector<Setting> ButtonControlSettings(const char* caption, bool selected, bool withDataFields) {
  std::vector<Setting> s = {Image(8, {}),
                            Number(9, 0),
                            Number(10, 0),
                            Text(11, caption),
                            Number(12, 0),
                            Number(13, 0),
                            Number(14, 1),
                            Number(15, static_cast<int32_t>(kWhite)),
                            Number(16, static_cast<int32_t>(kPageBlue)),
                            Font(17, &kPageFont),
                            Number(18, selected)};
  if (withDataFields) {
    s.push_back(Text(19, ""));
    s.push_back(Text(20, ""));
  }
  return s;
}

std::vector<Setting> ButtonSettings(Picture face) {
  return {Number(8, 0),      Number(9, 0),  Image(10, face),
          Image(11, {}),     Image(12, {}), Image(13, {}),
          Number(14, static_cast<int32_t>(kDefaultColour))};
}

}  // namespace quorvex::pages::build

#include "pages/model.h"

#include <climits>

namespace quorvex::pages {
namespace {

constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
const uint32_t kGrey = Rgb(128, 128, 128), kWhite = Rgb(255, 255, 255);

PropertySpec Int(int i, const char* n, int32_t d = 0, int32_t lo = kMin, int32_t hi = kMax) {
  return {i, n, ValueType::Integer, lo, hi, d, nullptr, false};
}
PropertySpec Bool(int i, const char* n, bool d) { return {i, n, ValueType::Logical, 0, 1, d, nullptr, false}; }
PropertySpec Code(int i, const char* n, int32_t lo, int32_t hi, int32_t d) {
  return {i, n, ValueType::Code, lo, hi, d, nullptr, false};
}
PropertySpec Colour(int i, const char* n, uint32_t d) {
  return {i, n, ValueType::Colour, kMin, kMax, static_cast<int32_t>(d), nullptr, false};
}
PropertySpec Txt(int i, const char* n, const char* d = "") {
  return {i, n, ValueType::Text, kMin, kMax, 0, d, false};
}
PropertySpec Of(int i, const char* n, ValueType t) { return {i, n, t, kMin, kMax, 0, nullptr, false}; }

std::vector<PropertySpec> WindowProperties() {
  return {Txt(8, "title"), Code(9, "border", 0, 6, 2), Colour(10, "back colour", kDefaultColour),
          Of(11, "back picture", ValueType::Picture), Code(12, "back picture mode", 0, 3, 1),
          Of(13, "background sound", ValueType::Sound), Code(14, "play count", 0, 2, 0),
          Bool(15, "control box", true), Bool(16, "maximise button", false),
          Bool(17, "minimise button", false), Code(18, "position", 0, 3, 1), Bool(19, "movable", true),
          Of(20, "icon", ValueType::Icon), Bool(21, "Enter moves focus", false),
          Bool(22, "Esc closes", true), Bool(23, "F1 opens help", false), Txt(24, "help file"),
          Int(25, "help context"), Bool(26, "show in taskbar", true), Bool(27, "drag anywhere", false),
          Code(28, "shape", 0, 29, 0), Bool(29, "always on top", false),
          Bool(30, "keep title bar active", false), Txt(31, "window class")};
}

std::vector<PropertySpec> PicBoxProperties() {
  return {Code(8, "border", 0, 5, 0), Colour(9, "back colour", kDefaultColour),
          Of(10, "picture", ValueType::Picture), Code(11, "display mode", 0, 2, 0),
          Bool(12, "play animation", true), Txt(13, "data source"), Txt(14, "data column")};
}

std::vector<PropertySpec> LabelProperties() {
  return {Txt(8, "caption", "标签"), Code(9, "effect", 0, 3, 0), Code(10, "border", 0, 6, 0),
          Int(11, "gradient border size", 8), Colour(12, "gradient border colour 1", kGrey),
          Colour(13, "gradient border colour 2", kWhite), Colour(14, "gradient border colour 3", kGrey),
          Of(15, "font", ValueType::Font), Colour(16, "text colour", Rgb(0, 0, 0)),
          Colour(17, "back colour", kDefaultColour), Of(18, "picture", ValueType::Picture),
          Code(19, "picture mode", 0, 2, 1), Code(20, "gradient background", 0, 8, 0),
          Colour(21, "gradient background colour 1", kGrey),
          Colour(22, "gradient background colour 2", kWhite),
          Colour(23, "gradient background colour 3", kGrey), Code(24, "horizontal alignment", 0, 2, 0),
          Bool(25, "word wrap", false), Code(26, "vertical alignment", 0, 2, 1),
          Txt(27, "data source"), Txt(28, "data column")};
}

std::vector<PropertySpec> PicBtnProperties() {
  return {Code(8, "type", 0, 1, 0), Bool(9, "pressed state", false),
          Of(10, "normal picture", ValueType::Picture), Of(11, "hover picture", ValueType::Picture),
          Of(12, "pressed picture", ValueType::Picture), Of(13, "disabled picture", ValueType::Picture),
          Colour(14, "transparent colour", kDefaultColour)};
}

std::vector<PropertySpec> ButtonProperties(const char* caption, bool withData) {
  std::vector<PropertySpec> p = {
      Of(8, "picture", ValueType::Picture), Bool(9, "push-like", false), Bool(10, "flat", false),
      Txt(11, "caption", caption), Bool(12, "text on the left", false),
      Code(13, "horizontal alignment", 0, 2, 0), Code(14, "vertical alignment", 0, 2, 1),
      Colour(15, "text colour", Rgb(0, 0, 0)), Colour(16, "back colour", kDefaultColour),
      Of(17, "font", ValueType::Font), Bool(18, "selected", false)};
  if (withData) {
    p.push_back(Txt(19, "data source"));
    p.push_back(Txt(20, "data column"));
  }
  return p;
}

std::vector<PropertySpec> ProcessBarProperties() {
  return {Code(8, "border", 0, 5, 3), Bool(9, "vertical", false), Bool(10, "continuous", false),
          Int(11, "minimum", 0, 0, 32767), Int(12, "maximum", 100, 0, 32767),
          Int(13, "position", 0, 0, 32767)};
}

std::vector<PropertySpec> DirBoxProperties() {
  PropertySpec current = Txt(8, "current folder");
  current.runTimeOnly = true;
  return {current, Code(9, "border", 0, 5, 1), Colour(10, "back colour", Rgb(255, 255, 255)),
          Of(11, "font", ValueType::Font)};
}

std::vector<PropertySpec> TimerProperties() { return {Int(8, "interval", 0, 0, kMax)}; }

}  // namespace

FontRecord FontForCreation(const FontRecord& stored) {
  FontRecord f = stored;
  f.charSet = 1;
  f.outPrecision = 0;
  f.clipPrecision = 0;
  f.quality = 2;
  f.pitchAndFamily = 0;
  return f;
}

const std::vector<PropertySpec>& KindProperties(Kind kind) {
  static const std::vector<PropertySpec> tables[kKindCount] = {
      WindowProperties(), PicBoxProperties(), LabelProperties(), PicBtnProperties(),
      ButtonProperties("选择框", true), ButtonProperties("单选框", false), ProcessBarProperties(),
      DirBoxProperties(), TimerProperties(), {}};
  return tables[static_cast<size_t>(kind)];
}

const PropertySpec* FindProperty(Kind kind, int index) {
  for (const PropertySpec& spec : KindProperties(kind))
    if (spec.index == index) return &spec;
  return nullptr;
}

int32_t ClampToProperty(const PropertySpec& spec, int32_t value) {
  if (spec.type == ValueType::Logical) return value != 0;
  if (value < spec.minimum) return spec.minimum;
  if (value > spec.maximum) return spec.maximum;
  return value;
}

Setting Number(int index, int32_t value) {
  Setting s;
  s.index = index;
  s.number = value;
  return s;
}

Setting Text(int index, const char* gbk) {
  Setting s;
  s.index = index;
  s.text = gbk;
  return s;
}

Setting Image(int index, Picture picture) {
  Setting s;
  s.index = index;
  s.picture = picture;
  return s;
}

Setting Font(int index, const FontRecord* font) {
  Setting s;
  s.index = index;
  s.font = font;
  return s;
}

const Setting* UnitDescription::Find(int index) const {
  for (const Setting& s : settings)
    if (s.index == index) return &s;
  return nullptr;
}

int32_t UnitDescription::NumberOf(int index) const {
  if (const Setting* s = Find(index)) return s->number;
  const PropertySpec* spec = FindProperty(kind, index);
  return spec ? spec->defaultNumber : 0;
}

std::string UnitDescription::TextOf(int index) const {
  if (const Setting* s = Find(index)) return s->text;
  const PropertySpec* spec = FindProperty(kind, index);
  return spec && spec->defaultText ? spec->defaultText : "";
}

Handler UnitDescription::HandlerFor(int event) const {
  for (const Binding& b : bindings)
    if (b.event == event) return b.handler;
  return nullptr;
}

const UnitDescription* PageDescription::FindUnit(const std::string& unitName) const {
  for (const UnitDescription& u : units)
    if (u.name == unitName) return &u;
  return nullptr;
}

}  // namespace quorvex::pages

// The page model: kind properties, their defaults and how written values are kept in range.
#include <gtest/gtest.h>

#include <climits>

#include "pages/model.h"

namespace quorvex::pages {
namespace {

TEST(Model, KindPropertiesStartAtEightAndRunWithoutGaps) {
  struct Case {
    Kind kind;
    int last;  // index of the last kind property, 7 for none
  } cases[] = {{Kind::Window, 31}, {Kind::PicBox, 14},  {Kind::Label, 28},
               {Kind::PicBtn, 14}, {Kind::CheckBox, 20}, {Kind::RadioBox, 18},
               {Kind::ProcessBar, 13}, {Kind::DirBox, 11}, {Kind::Timer, 8}, {Kind::Zip, 7}};
  for (const Case& c : cases) {
    const auto& table = KindProperties(c.kind);
    ASSERT_EQ(static_cast<int>(table.size()), c.last - 7) << static_cast<int>(c.kind);
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].index, static_cast<int>(8 + i));
    EXPECT_EQ(FindProperty(c.kind, c.last + 1), nullptr);
  }
}

TEST(Model, WrittenValuesAreBroughtIntoRange) {
  struct Case {
    Kind kind;
    int index;
    int32_t written, kept;
  } cases[] = {
      {Kind::ProcessBar, 13, 150, 150},   {Kind::ProcessBar, 13, -5, 0},
      {Kind::ProcessBar, 13, 40000, 32767}, {Kind::ProcessBar, 12, -1, 0},
      {Kind::Timer, 8, -50, 0},           {Kind::Timer, 8, INT32_MAX, INT32_MAX},
      {Kind::PicBox, 8, 6, 5},            {Kind::Label, 10, 9, 6},
      {Kind::Window, 9, 7, 6},            {Kind::Window, 9, -3, 0},
      {Kind::PicBox, 11, 3, 2},           {Kind::Label, 19, -1, 0},
      {Kind::Label, 24, 5, 2},            {Kind::RadioBox, 18, 7, 1},
      {Kind::Label, 11, -20, -20},        {Kind::Label, 16, -1, -1},
  };
  for (const Case& c : cases) {
    const PropertySpec* spec = FindProperty(c.kind, c.index);
    ASSERT_NE(spec, nullptr) << c.index;
    EXPECT_EQ(ClampToProperty(*spec, c.written), c.kept) << spec->name << " " << c.written;
  }
}

TEST(Model, StoredSettingsOverrideTheKindsDefaults) {
  UnitDescription label;
  label.kind = Kind::Label;
  label.settings = {Number(16, static_cast<int32_t>(Rgb(255, 255, 255))), Text(8, "最全模式")};
  EXPECT_EQ(label.TextOf(8), "最全模式");
  EXPECT_EQ(static_cast<uint32_t>(label.NumberOf(16)), Rgb(255, 255, 255));
  EXPECT_EQ(label.NumberOf(11), 8) << "gradient border size default";
  EXPECT_EQ(static_cast<uint32_t>(label.NumberOf(17)), kDefaultColour);

  UnitDescription check;
  check.kind = Kind::CheckBox;
  EXPECT_EQ(check.TextOf(11), "选择框");
  check.kind = Kind::RadioBox;
  EXPECT_EQ(check.TextOf(11), "单选框");
  UnitDescription window;
  EXPECT_EQ(window.NumberOf(22), 1) << "Esc closes by default";
  EXPECT_EQ(window.NumberOf(18), 1) << "centred by default";
}

TEST(Model, FontIsMadeWithTheRuntimesFixedFields) {
  FontRecord stored{-14, 0, 0, 0, 400, 0, 0, 0, 134, 3, 2, 1, 0x22, "微软雅黑"};
  FontRecord made = FontForCreation(stored);
  EXPECT_EQ(made.height, -14);
  EXPECT_EQ(made.weight, 400);
  EXPECT_EQ(made.charSet, 1);
  EXPECT_EQ(made.outPrecision, 0);
  EXPECT_EQ(made.clipPrecision, 0);
  EXPECT_EQ(made.quality, 2);
  EXPECT_EQ(made.pitchAndFamily, 0);
  EXPECT_STREQ(made.faceName, "微软雅黑");
}

}  // namespace
}  // namespace quorvex::pages

// The style page: two previews, a radio button under each, next and exit.
#include "app/handlers.h"
#include "pages/descriptions/builder.h"
#include "pages/descriptions/descriptions.h"
#include "pages/pictures.h"

namespace quorvex::pages {
namespace {

std::vector<Setting> RadioSettings(const char* caption, bool selected) {
  using namespace build;
  return {Image(8, {}),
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
}

}  // namespace

const PageDescription& StylePage() {
  using namespace build;
  namespace pic = pictures;
  static const PageDescription page = [] {
    PageDescription p;
    p.id = kStylePage;
    p.window = PageWindow("Quorvex安装程序");
    p.units = {
        Unit(201, "图片框3", Kind::PicBox, "图片框1", {216, 40, 80, 136}, PictureSettings(pic::PreviewClassic(), 1)),
        Unit(202, "图片框2", Kind::PicBox, "图片框1", {80, 40, 96, 136}, PictureSettings(pic::Preview20(), 1)),
        Unit(203, "标签6", Kind::Label, "图片框1", {8, 8, 168, 24}, LabelSettings("您希望使用哪种界面风格？")),
        Unit(204, "图形按钮2", Kind::PicBtn, "图片框1", {304, 216, 80, 30}, ButtonSettings(pic::FaceNext()),
             {{kClick, NoArguments<app::OnStyleNext>}}),
        Unit(205, "图形按钮1", Kind::PicBtn, "图片框1", {8, 216, 80, 30}, ButtonSettings(pic::FaceExit()),
             {{kClick, NoArguments<app::ConfirmExit>}}),
        Unit(206, "单选框2", Kind::RadioBox, "", {88, 184, 88, 24}, RadioSettings("2.0风格", true)),
        Unit(207, "单选框1", Kind::RadioBox, "", {216, 184, 88, 24}, RadioSettings("经典风格", false)),
        Unit(208, "图片框1", Kind::PicBox, "", {0, 0, 400, 264}, PictureSettings(pic::Background(), 0)),
    };
    p.units[5].tabStop = p.units[6].tabStop = true;
    return p;
  }();
  return page;
}

}  // namespace quorvex::pages

// The style page: two previews, a radio button under each, next and exit.
#include "app/handlers.h"
#include "pages/descriptions/builder.h"
#include "pages/descriptions/descriptions.h"
#include "pages/pictures.h"

namespace quorvex::pages {

const PageDescription& StylePage() {
  using namespace build;
  namespace pic = pictures;
  static const PageDescription page = [] {
    PageDescription p;
    p.id = kStylePage;
    p.window = PageWindow("Quorvex安装程序");
    p.units = {
        Declare(201, "图片框3", Kind::PicBox, "图片框1", {216, 40, 80, 136}, PictureSettings(pic::PreviewClassic(), 1)),
        Declare(202, "图片框2", Kind::PicBox, "图片框1", {80, 40, 96, 136}, PictureSettings(pic::Preview20(), 1)),
        Declare(203, "标签6", Kind::Label, "图片框1", {8, 8, 168, 24}, LabelSettings("您希望使用哪种界面风格？")),
        Declare(204, "图形按钮2", Kind::PicBtn, "图片框1", {304, 216, 80, 30}, ButtonSettings(pic::FaceNext()),
                {{kClick, NoArguments<app::OnStyleNext>}}),
        Declare(205, "图形按钮1", Kind::PicBtn, "图片框1", {8, 216, 80, 30}, ButtonSettings(pic::FaceExit()),
                {{kClick, NoArguments<app::ConfirmExit>}}),
        TabStop(Declare(206, "单选框2", Kind::RadioBox, "", {88, 184, 88, 24}, ButtonControlSettings("2.0风格", true, false))),
        TabStop(Declare(207, "单选框1", Kind::RadioBox, "", {216, 184, 88, 24}, ButtonControlSettings("经典风格", false, false))),
        Declare(208, "图片框1", Kind::PicBox, "", {0, 0, 400, 264}, PictureSettings(pic::Background(), 0)),
    };
    return p;
  }();
  return page;
}

}  // namespace quorvex::pages

// The welcome page: banner, four feature badges with captions, next and exit.
#include "app/handlers.h"
#include "pages/descriptions/builder.h"
#include "pages/descriptions/descriptions.h"
#include "pages/pictures.h"

namespace quorvex::pages {

const PageDescription& WelcomePage() {
  using namespace build;
  namespace pic = pictures;
  static const PageDescription page = [] {
    PageDescription p;
    p.id = kWelcomePage;
    p.window = PageWindow("Quorvex安装程序", {{kCreated, NoArguments<app::OnWelcomeCreated>}});
    p.units = {
        Declare(101, "图片框6", Kind::PicBox, "图片框1", {296, 96, 60, 60}, PictureSettings(pic::BadgeBasket(), 0)),
        Declare(102, "图片框5", Kind::PicBox, "图片框1", {120, 96, 60, 60}, PictureSettings(pic::BadgePerson(), 0)),
        Declare(103, "图片框4", Kind::PicBox, "图片框1", {208, 96, 60, 60}, PictureSettings(pic::BadgeRosette(), 0)),
        Declare(104, "图片框3", Kind::PicBox, "图片框1", {32, 96, 60, 60}, PictureSettings(pic::BadgeGlobe(), 0)),
        Declare(105, "标签4", Kind::Label, "图片框1", {304, 168, 48, 24}, LabelSettings("小工具")),
        Declare(106, "标签3", Kind::Label, "图片框1", {208, 168, 64, 24}, LabelSettings("最全模式")),
        Declare(107, "标签2", Kind::Label, "图片框1", {112, 168, 80, 24}, LabelSettings("人性化界面\r\n")),
        Declare(108, "图形按钮2", Kind::PicBtn, "图片框1", {304, 216, 80, 30}, ButtonSettings(pic::FaceNext()),
                {{kClick, NoArguments<app::OnWelcomeNext>}}),
        Declare(109, "图形按钮1", Kind::PicBtn, "图片框1", {8, 216, 80, 30}, ButtonSettings(pic::FaceExit()),
                {{kClick, NoArguments<app::ConfirmExit>}}),
        Declare(110, "图片框2", Kind::PicBox, "图片框1", {0, 8, 216, 72}, PictureSettings(pic::Banner(), 0)),
        Declare(111, "标签6", Kind::Label, "图片框1", {32, 168, 64, 24}, LabelSettings("绚丽风格\r\n")),
        Declare(112, "图片框1", Kind::PicBox, "", {0, 0, 400, 264}, PictureSettings(pic::Background(), 0)),
    };
    return p;
  }();
  return page;
}

}  // namespace quorvex::pages

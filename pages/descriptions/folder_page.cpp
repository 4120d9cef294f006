// The folder page: the question, the folder tree, its timer, install and exit.
#include "app/handlers.h"
#include "pages/descriptions/builder.h"
#include "pages/descriptions/descriptions.h"
#include "pages/pictures.h"

namespace quorvex::pages {

const PageDescription& FolderPage() {
  using namespace build;
  namespace pic = pictures;
  static const PageDescription page = [] {
    PageDescription p;
    p.id = kFolderPage;
    p.window = PageWindow("欢迎安装 Quorvex");
    p.units = {
        Declare(301, "图形按钮2", Kind::PicBtn, "图片框1", {312, 216, 80, 30}, ButtonSettings(pic::FaceInstall()),
                {{kClick, NoArguments<app::OnFolderNext>}}),
        Declare(302, "图形按钮1", Kind::PicBtn, "图片框1", {16, 216, 80, 30}, ButtonSettings(pic::FaceExit()),
                {{kClick, NoArguments<app::ConfirmExit>}}),
        Declare(303, "标签6", Kind::Label, "图片框1", {16, 8, 312, 24},
                LabelSettings("您希望将软件安装在哪里？（建议使用默认位置）")),
        Declare(304, "时钟1", Kind::Timer, "", {208, 184, 26, 26}, {Number(timer::kInterval, 50)},
                {{kTick, NoArguments<app::OnFolderTimer>}}),
        TabStop(Declare(305, "目录框1", Kind::DirBox, "", {88, 40, 296, 152},
                        {Number(dirBox::kBorder, 5), Number(dirBox::kBackColour, static_cast<int32_t>(kWhite)),
                         Font(dirBox::kFont, &kTreeFont)})),
        Declare(306, "图片框1", Kind::PicBox, "", {-8, 0, 408, 264}, PictureSettings(pic::Background(), 0)),
    };
    return p;
  }();
  return page;
}

}  // namespace quorvex::pages

// The page pictures the build embeds (JPEG files from app/pictures/).
#pragma once

#include "pages/model.h"

namespace quorvex::pages::pictures {

Picture Background();
Picture Banner();
Picture BadgeGlobe();
Picture BadgeRosette();
Picture BadgePerson();
Picture BadgeBasket();
Picture FaceNext();
Picture FaceExit();
Picture FaceInstall();
Picture FaceFinish();
Picture Preview20();
Picture PreviewClassic();

}  // namespace quorvex::pages::pictures

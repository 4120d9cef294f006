// The unit kinds, one file each; the runtime picks them through FactoryFor.
#pragma once

#include <memory>

#include "pages/unit_win32.h"

namespace quorvex::pages {

std::unique_ptr<Unit> MakePageWindow(LivePage& page, const UnitDescription& description);
// Shows and activates a loaded page window by its position code.
void ShowLoadedPage(Unit& window);

std::unique_ptr<Unit> MakePicBox(LivePage& page, const UnitDescription& description);
std::unique_ptr<Unit> MakeLabel(LivePage& page, const UnitDescription& description);
std::unique_ptr<Unit> MakePicBtn(LivePage& page, const UnitDescription& description);
std::unique_ptr<Unit> MakeCheckBox(LivePage& page, const UnitDescription& description);
std::unique_ptr<Unit> MakeRadioBox(LivePage& page, const UnitDescription& description);
std::unique_ptr<Unit> MakeProcessBar(LivePage& page, const UnitDescription& description);
std::unique_ptr<Unit> MakeDirBox(LivePage& page, const UnitDescription& description);
std::unique_ptr<Unit> MakeTimer(LivePage& page, const UnitDescription& description);
std::unique_ptr<Unit> MakeZip(LivePage& page, const UnitDescription& description);

}  // namespace quorvex::pages

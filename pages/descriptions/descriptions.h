// The installer's page descriptions.
#pragma once

#include <cstdint>
#include <vector>

#include "pages/model.h"

namespace quorvex::pages {

enum PageId : int32_t { kWelcomePage = 1, kStylePage = 2, kFolderPage = 3, kProgressPage = 4 };

// Every page the installer can load, built on first use.
const std::vector<const PageDescription*>& InstallerPages();

const PageDescription& WelcomePage();
const PageDescription& StylePage();
const PageDescription& FolderPage();
const PageDescription& ProgressPage();

}  // namespace quorvex::pages

#include "app/descriptions/descriptions.h"

namespace quorvex::pages {

const std::vector<const PageDescription*>& InstallerPages() {
  static const std::vector<const PageDescription*> pages = {&WelcomePage(), &StylePage(), &FolderPage(),
                                                             &ProgressPage()};
  return pages;
}

}  // namespace quorvex::pages

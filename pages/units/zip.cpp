// ZIP: the extractor's unit has no properties and a hidden window at its rectangle; its
// command lives with the extractor.
#include "pages/units/kinds.h"

namespace quorvex::pages {
namespace {

class Zip final : public Unit {
 public:
  using Unit::Unit;
  bool Create(HWND parent) override { return CreateOwnWindow(parent, 0, 0); }
  bool HasVisibleWindow() const override { return false; }
};

}  // namespace

std::unique_ptr<Unit> MakeZip(LivePage& page, const UnitDescription& description) {
  return std::make_unique<Zip>(page, description);
}

}  // namespace quorvex::pages

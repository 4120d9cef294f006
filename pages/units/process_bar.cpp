// ProcessBar: the standard progress bar; the position is kept as written, shown in range.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "pages/units/kinds.h"

namespace quorvex::pages {
namespace {

using namespace processBar;

class ProcessBar final : public Unit {
 public:
  using Unit::Unit;

  bool Create(HWND parent) override {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS, exStyle = 0;
    ApplyBorderCode(Number(kBorder), &style, &exStyle);
    if (Number(kVertical)) style |= PBS_VERTICAL;
    if (Number(kContinuous)) style |= PBS_SMOOTH;
    if (!CreateStandardControl(parent, PROGRESS_CLASSW, L"", style, exStyle, nullptr)) return false;
    ApplyRange();
    return true;
  }

 protected:
  void OnWritten(int index) override {
    if (!hwnd_) return;
    if (index == kMinimum || index == kMaximum) ApplyRange();
    if (index == kPosition) ApplyPosition();
  }

 private:
  void ApplyRange() {
    int32_t a = Number(kMinimum), b = Number(kMaximum);
    SendMessageA(hwnd_, PBM_SETRANGE32, std::min(a, b), std::max(a, b));
    ApplyPosition();
  }

  void ApplyPosition() {
    int32_t a = Number(kMinimum), b = Number(kMaximum);
    int32_t shown = std::clamp(Number(kPosition), std::min(a, b), std::max(a, b));
    SendMessageA(hwnd_, PBM_SETPOS, static_cast<WPARAM>(shown), 0);
  }
};

}  // namespace

std::unique_ptr<Unit> MakeProcessBar(LivePage& page, const UnitDescription& description) {
  return std::make_unique<ProcessBar>(page, description);
}

}  // namespace quorvex::pages

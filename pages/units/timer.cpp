// Timer: a hidden window whose system timer raises the tick event.
#include "pages/units/kinds.h"

namespace quorvex::pages {
namespace {

using namespace timer;
constexpr UINT_PTR kTimerId = 1;

class Timer final : public Unit {
 public:
  using Unit::Unit;

  bool Create(HWND parent) override {
    if (!CreateOwnWindow(parent, 0, 0)) return false;
    Restart();
    return true;
  }
  bool HasVisibleWindow() const override { return false; }

 protected:
  void OnWritten(int index) override {
    if (index == kInterval && hwnd_) Restart();
  }

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER && wParam == kTimerId) {
      Raise(timer::kTick);
      return 0;
    }
    if (message == WM_DESTROY) KillTimer(hwnd_, kTimerId);
    return Unit::HandleMessage(message, wParam, lParam);
  }

 private:
  // The system keeps at most one tick pending, so a slow handler is not flooded.
  void Restart() {
    KillTimer(hwnd_, kTimerId);
    if (Number(kInterval) > 0) SetTimer(hwnd_, kTimerId, static_cast<UINT>(Number(kInterval)), nullptr);
  }
};

}  // namespace

std::unique_ptr<Unit> MakeTimer(LivePage& page, const UnitDescription& description) {
  return std::make_unique<Timer>(page, description);
}

}  // namespace quorvex::pages

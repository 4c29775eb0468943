// The one busy state of the program.
//
// While a run, a replay or a dialog's calculation goes on, the model is inside
// a long calculation that yields to the windows; any command that would start
// another calculation, resize the column or change the end-member tables must
// then be refused, or the yield would re-enter the model. Whoever starts such
// a calculation holds a BusyScope for its length; every window that offers
// such a command consults Busy() (or listens for changes) and disables it.
// Nothing here depends on Qt.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace zelvane::ui {

enum class Calculation { None, Run, FindInitial, Replay, Dialog };

class BusyState {
 public:
  using Listener = std::function<void(Calculation)>;

  bool Busy() const { return current_ != Calculation::None; }
  Calculation Current() const { return current_; }

  // Called with the new state whenever a calculation begins or ends.
  void Listen(Listener listener) { listeners_.push_back(std::move(listener)); }

  // Begins a calculation; false (and nothing changes) while another goes on.
  bool Begin(Calculation what) {
    if (Busy() || what == Calculation::None) return false;
    Set(what);
    return true;
  }
  void End() { Set(Calculation::None); }

 private:
  void Set(Calculation c) {
    current_ = c;
    for (auto& l : listeners_) l(c);
  }
  Calculation current_ = Calculation::None;
  std::vector<Listener> listeners_;
};

// Holds the busy state for one calculation: Begin on construction (check
// Active()), End on destruction.
class BusyScope {
 public:
  BusyScope(BusyState& state, Calculation what) : state_(state), active_(state.Begin(what)) {}
  ~BusyScope() {
    if (active_) state_.End();
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  bool Active() const { return active_; }

 private:
  BusyState& state_;
  bool active_;
};

}  // namespace zelvane::ui

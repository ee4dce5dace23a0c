// What the clock-screen tests share: the clock-database environment plus reading the windows.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/program/clockdb_support.h"

namespace tq::testing {

// Turns the state of the headless windows into plain strings that tests can compare. control()
// waits for a window and copies one control out of it; headers(), column() and highlighted() build
// on it for the control named "List". A missing window or control gives an empty result, so the
// test's comparison fails. popup() also acts on the window, while the box helpers read what the
// recorder kept.
class ClockScreens : public ClockDbEnv {
 protected:
  using Strings = std::vector<std::string>;

  static std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    // The loop above has already emptied a string of spaces, so npos here means nothing is left.
    std::size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string{} : s.substr(b);
  }
  // The result is a snapshot: call again after a press or a key.
  std::optional<ControlState> control(std::string_view caption, std::string_view name) {
    auto w = drv->waitWindow(caption);
    if (!w) return std::nullopt;
    for (const ControlState& c : w->state.controls)
      if (c.name == name) return c;
    return std::nullopt;
  }
  Strings texts(std::string_view caption, ControlKind kind) {
    Strings v;
    if (auto w = drv->waitWindow(caption))
      for (const ControlState& c : w->state.controls)
        if (c.kind == kind) v.push_back(c.text);
    return v;
  }
  Strings headers(std::string_view caption) {
    Strings v;
    if (auto c = control(caption, "List"))
      for (const auto& col : c->columns) v.push_back(col.header);
    return v;
  }
  Strings column(std::string_view caption, std::size_t col) {
    Strings v;
    if (auto c = control(caption, "List"))
      for (const auto& r : c->rows) v.push_back(trim(r.at(col)));
    return v;
  }
  std::string highlighted(std::string_view caption, std::size_t col) {
    auto c = control(caption, "List");
    // The selection counts from 1, so 0 means no row and row 1 is rows[0].
    if (!c || c->number < 1 || c->number > static_cast<int>(c->rows.size())) return "";
    return trim(c->rows[static_cast<std::size_t>(c->number - 1)].at(col));
  }
  std::string text(std::string_view caption, std::string_view name) {
    EXPECT_TRUE(drv->waitWindow(caption)) << drv->error();
    return trim(drv->text(caption, name));
  }
  std::string popup(std::string_view caption) {
    // Errors come back as text, so a failed comparison prints them.
    if (!drv->key(caption, "List", MouseRight)) return "error: " + drv->error();
    auto pop = drv->waitWindow("Popup");
    if (!pop) return "error: " + drv->error();
    std::string s;
    for (const auto& it : pop->request.popup) {
      if (!s.empty()) s += "|";
      s += it.separator ? "-" : (it.disabled ? "~" : "") + it.text;
    }
    // The menu is a pending request and must be answered before the window can go on.
    drv->answer("Cancel");
    drv->idle();
    return s;
  }
  // The texts of the boxes shown so far.
  Strings boxTexts() const {
    Strings v;
    for (const auto& b : shown()) v.push_back(b.box.text);
    return v;
  }
  bool boxWith(std::string_view piece) const {
    for (const auto& b : shown())
      if (b.box.text.find(piece) != std::string::npos) return true;
    return false;
  }
};

}  // namespace tq::testing

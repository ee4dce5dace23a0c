// The catalogue screens through the headless backend: a working folder of their own, seeding
// of the dictionary files, and reading what a window shows by its controls' names.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/dictionary.h"
#include "data/globals.h"
#include "data/openfile.h"
#include "runtime/core/error.h"
#include "runtime/os/path.h"
#include "runtime/ui/app.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/thread.h"

namespace tq::catalogtest {

using Strings = std::vector<std::string>;

inline std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

class CatalogScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TQ_PWHASH_LIMITS", "min", 1);
    dir_ = std::filesystem::temp_directory_path() /
           ("tq-catalog-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    setWorkingFolder(dir_.string());
    clearGlobals();
    be_ = installHeadless();
    drv_ = std::make_unique<Driver>(be_);
    drv_->setTimeout(std::chrono::seconds(20));
  }
  void TearDown() override {
    closeDown(std::chrono::seconds(5));
    joinAllThreads();
    for (files::File* f : files::dictionary())
      if (f->isOpen()) f->close();
    files::endThread();
    clearGlobals();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Adds records from the test's thread: `fill` puts each one in the buffer, returning false
  // after the last.
  static void seed(files::File& f, std::function<bool(int)> fill) {
    USEFILE(f);
    for (int i = 0; fill(i); ++i) {
      files::ADD(f);
      ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
    }
    RELEASEFILE(f);
    files::endThread();
  }
  // Every record of `f` in the order of `key`, each as `row` makes it from the buffer.
  static Strings contents(files::File& f, const files::Key& key, std::function<std::string()> row) {
    Strings v;
    USEFILE(f);
    files::SET(key);
    for (files::NEXT(f); ERRORCODE() == 0; files::NEXT(f)) v.push_back(row());
    RELEASEFILE(f);
    files::endThread();
    return v;
  }

  // Runs a procedure on a thread of its own, as the frame does; `after` runs there on return.
  void start(std::function<void()> proc, std::function<void()> after = nullptr) {
    START([proc, after] {
      proc();
      if (after) after();
    });
  }

  // What a window shows.
  std::optional<ShownWindow> window(std::string_view caption) { return drv_->waitWindow(caption); }
  const ControlState* control(const ShownWindow& w, std::string_view name) {
    for (const ControlState& c : w.state.controls)
      if (c.name == name) return &c;
    return nullptr;
  }
  // Control states by name in a window shown now (copied: the window may change).
  std::optional<ControlState> control(std::string_view caption, std::string_view name) {
    auto w = window(caption);
    if (!w) return std::nullopt;
    const ControlState* c = control(*w, name);
    if (!c) return std::nullopt;
    return *c;
  }
  // The texts of the controls of a kind, in the window's order.
  Strings texts(std::string_view caption, ControlKind kind) {
    Strings v;
    if (auto w = window(caption))
      for (const ControlState& c : w->state.controls)
        if (c.kind == kind) v.push_back(c.text);
    return v;
  }
  Strings headers(std::string_view caption, std::string_view list = "List") {
    Strings v;
    if (auto c = control(caption, list))
      for (const auto& col : c->columns) v.push_back(col.header);
    return v;
  }
  // Column `col` (0-based) of every row of a list, trimmed.
  Strings column(std::string_view caption, std::size_t col, std::string_view list = "List") {
    Strings v;
    if (auto c = control(caption, list))
      for (const auto& r : c->rows) v.push_back(trim(r.at(col)));
    return v;
  }
  // The highlighted row's column `col`.
  std::string highlighted(std::string_view caption, std::size_t col, std::string_view list = "List") {
    auto c = control(caption, list);
    if (!c || c->number < 1 || c->number > static_cast<int>(c->rows.size())) return "";
    return trim(c->rows[static_cast<std::size_t>(c->number - 1)].at(col));
  }
  // The right-click menu of a list, as "&Insert|~&Change|-|..." (the menu is dismissed).
  std::string popup(std::string_view caption, std::string_view list = "List") {
    if (!drv_->key(caption, list, MouseRight)) return "error: " + drv_->error();
    auto pop = drv_->waitWindow("Popup");
    if (!pop) return "error: " + drv_->error();
    std::string s;
    for (const auto& it : pop->request.popup) {
      if (!s.empty()) s += "|";
      s += it.separator ? "-" : (it.disabled ? "~" : "") + it.text;
    }
    drv_->answer("Cancel");
    drv_->idle();
    return s;
  }
  // Answers the box with this caption, checking a piece of its text.
  void box(std::string_view caption, std::string_view text, std::string_view answer) {
    auto b = drv_->waitWindow(caption);
    ASSERT_TRUE(b && b->isRequest) << drv_->error() << "\n"
                                   << drv_->dump();
    EXPECT_NE(b->request.box.text.find(text), std::string::npos) << b->request.box.text;
    ASSERT_TRUE(drv_->answer(answer)) << drv_->error();
  }
  std::string text(std::string_view caption, std::string_view name) {
    EXPECT_TRUE(window(caption)) << drv_->error();
    return trim(drv_->text(caption, name));
  }

  std::filesystem::path dir_;
  std::shared_ptr<HeadlessBackend> be_;
  std::unique_ptr<Driver> drv_;
};

}  // namespace tq::catalogtest

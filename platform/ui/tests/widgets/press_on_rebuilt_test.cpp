// A page that builds itself anew while the person presses (a countdown each second, a list that keeps
// changing, another program changing what the page shows): a press that began on a control completes
// on that control built anew, a key on the focused control acts on it, and a button the page relabels
// by itself takes every press. A button the person's own press turned into another ("Forget…" into
// "Confirm forget") still takes no second press of a double-click, and a press held back shows so on
// its control. The presses come through the offscreen script, at the person's pace.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "orvo_actions/action_constructors.h"
#include "orvo_actions/resource.h"
#include "orvo_ui/launch.h"
#include "orvo_ui/published_cell.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/toggle.h"
#include "page_harness.h"

namespace orvo_ui {
namespace {

using namespace std::chrono_literals;

// A button pressed through the action system, as the application's buttons with an operation are:
// the press only queues an invocation, carried out by the loop.
Button invoked(const std::string& id, const std::string& label, std::function<void()> handler) {
  auto spec = orvo_actions::fixed_action_spec(label, orvo_actions::OperationClass::Effect, orvo_actions::ControlId{id});
  auto resource = orvo_actions::Resource::make("control:" + id, "control", label).with_action(std::move(*spec));
  auto binding = orvo_actions::ActionBinding<orvo_actions::Unit>::unit_for(resource, orvo_actions::kControlInvokeAction);
  return Button(id, label).on_action(std::move(*binding)).with_control_resource(std::move(resource)).on_invoke(
      std::move(handler));
}

// A button, a switch and a button with an operation, each counting what it did.
struct Controls {
  int kept = 0;
  int saved = 0;
  PublishedCell<bool> theme{false};

  std::unique_ptr<Widget> build() {
    auto column = std::make_unique<Column>(Column().with_gap(8));
    column->push(Button("keep", "Keep").on_press([this] { ++kept; }));
    column->push(Toggle::from_state(theme).with_id("switch"));
    column->push(invoked("save", "Save details", [this] { ++saved; }));
    return column;
  }
};

struct ControlCase {
  const char* id;
  // What the control did so far.
  std::function<int(const Controls&)> acted;
};

const std::vector<ControlCase>& control_cases() {
  static const std::vector<ControlCase> cases{
      {"keep", [](const Controls& c) { return c.kept; }},
      {"switch", [](const Controls& c) { return c.theme.snapshot() ? 1 : 0; }},
      {"save", [](const Controls& c) { return c.saved; }},
  };
  return cases;
}

struct RebuiltPage {
  RebuiltPage() : h([this] { return controls.build(); }) {}
  Controls controls;
  Harness h;

  Widget& find(std::string_view id) {
    Widget* found = nullptr;
    std::function<void(Widget&)> walk = [&](Widget& w) {
      if (w.widget_id() == id) found = &w;
      for (Widget* child : w.children_mut()) walk(*child);
    };
    walk(h.page);
    return *found;
  }
  std::string at(std::string_view id) {
    const Point c = find(id).get_rect().center();
    return std::to_string(static_cast<int>(c.x)) + " " + std::to_string(static_cast<int>(c.y));
  }
  void run(const std::string& script) {
    const auto steps = launch::parse_script(script);
    ASSERT_TRUE(steps.has_value()) << steps.error();
    const auto ran = h.loop.run_script(*steps, h.backend);
    ASSERT_TRUE(ran.has_value()) << ran.error();
  }
};

TEST(PressOnRebuiltPage, APressHeldWhileThePageIsBuiltAnewActsOnRelease) {
  for (const ControlCase& c : control_cases()) {
    SCOPED_TRACE(c.id);
    RebuiltPage page;
    const std::string at = page.at(c.id);
    page.run("move " + at + "\nsleep 50");
    page.h.page.rebuild_every(15ms);
    // Held as people press, across several rebuilds.
    page.run("press " + at + "\nsleep 100\nrelease " + at + "\nsleep 30");
    EXPECT_EQ(c.acted(page.controls), 1);
  }
}

TEST(PressOnRebuiltPage, ClicksAndKeysActWhenThePageIsBuiltAnewInEveryFrame) {
  for (const ControlCase& c : control_cases()) {
    SCOPED_TRACE(c.id);
    RebuiltPage page;
    const std::string at = page.at(c.id);
    page.run("move " + at + "\nsleep 50");
    page.h.page.rebuild_every(0ms);
    // The press, the release and the frame that carries the press out each build the page anew.
    page.run("click " + at + "\nsleep 30");
    EXPECT_EQ(c.acted(page.controls), 1) << "the click";

    // The person's Tab reaches the control; Space then acts on it, built anew or not.
    RebuiltPage keys;
    for (int tab = 0; tab < 4 && keys.h.focused_id() != c.id; ++tab) keys.run("key tab");
    ASSERT_EQ(keys.h.focused_id(), c.id);
    keys.h.page.rebuild_every(0ms);
    keys.run("key space\nsleep 30");
    EXPECT_EQ(c.acted(keys.controls), 1) << "the key";
  }
}

// A Refresh that reads "Refreshing…" while the page reads by itself, and a Forget… that the
// person's press turns into Confirm forget, both the same button to the loop.
struct Relabelled {
  int refreshes = 0;
  int reading = 0;
  bool asking = false;
  int confirmed = 0;

  std::unique_ptr<Widget> build() {
    auto column = std::make_unique<Column>(Column().with_gap(8));
    column->push(Button("refresh", ++reading % 2 ? "Refreshing…" : "Refresh").on_press([this] { ++refreshes; }));
    column->push(Button("forget", asking ? "Confirm forget" : "Forget…").on_press([this] {
      if (asking) {
        ++confirmed;
      } else {
        asking = true;
      }
    }));
    return column;
  }
};

struct RelabelledPage {
  RelabelledPage() : h([this] { return rows.build(); }) {}
  Relabelled rows;
  Harness h;

  std::string at(std::size_t index) {
    const Point c = static_cast<Column&>(h.page.body()).child(index)->get_rect().center();
    return std::to_string(static_cast<int>(c.x)) + " " + std::to_string(static_cast<int>(c.y));
  }
  void run(const std::string& script) {
    const auto ran = h.loop.run_script(*launch::parse_script(script), h.backend);
    ASSERT_TRUE(ran.has_value()) << ran.error();
  }
  // Whether the last frame shows a press held back: a ring in the warning colour.
  bool shows_held_back() const {
    for (const SceneCommand& command : h.loop.scene().commands()) {
      const auto* stroke = std::get_if<draw::Stroke>(&command);
      if (stroke && stroke->color == Theme::dark().warning) return true;
    }
    return false;
  }
};

TEST(PressOnRebuiltPage, AButtonThePageRelabelsTakesEveryClick) {
  RelabelledPage page;
  const std::string at = page.at(0);
  page.run("move " + at + "\nsleep 50");
  // Relabelled under the still pointer far more often than a person clicks: every click lands just
  // after a relabel. A click 0.7 s after the last, as a person clicks again to be sure, acts too.
  page.h.page.rebuild_every(40ms);
  for (int i = 0; i < 3; ++i) page.run("click " + at + "\nsleep 700");
  EXPECT_EQ(page.rows.refreshes, 3);
  EXPECT_FALSE(page.shows_held_back());
}

TEST(PressOnRebuiltPage, AButtonThePersonsPressRelabelledTakesNoSecondPressAndShowsIt) {
  for (const bool by_key : {false, true}) {
    SCOPED_TRACE(by_key ? "Space twice" : "double-click");
    // A machine too busy to give the second press within the moment says nothing: try again.
    for (int attempt = 0;; ++attempt) {
      RelabelledPage page;
      const std::string at = page.at(1);
      if (by_key) {
        for (int tab = 0; tab < 3 && page.h.focused_id() != "forget"; ++tab) page.run("key tab");
        ASSERT_EQ(page.h.focused_id(), "forget");
      } else {
        page.run("move " + at + "\nsleep 50");
      }
      // The page answers the press as pages do, building itself anew.
      page.h.page.rebuild_every(10ms);
      const std::string press = by_key ? "key space" : "click " + at;
      const auto first = std::chrono::steady_clock::now();
      page.run(press + "\nsleep 150\n" + press);
      if (std::chrono::steady_clock::now() - first >= std::chrono::milliseconds(kSettleMillis - 50) && attempt < 4) {
        continue;
      }
      ASSERT_TRUE(page.rows.asking);
      EXPECT_EQ(page.rows.confirmed, 0) << "the second press confirmed";
      EXPECT_TRUE(page.shows_held_back()) << "the press held back shows nothing";

      // The sign goes by itself, and a press once the person has seen the question acts.
      page.run("sleep " + std::to_string(kSettleMillis + 100));
      EXPECT_FALSE(page.shows_held_back());
      page.run(press + "\nsleep 30");
      EXPECT_EQ(page.rows.confirmed, 1);
      break;
    }
  }
}

}  // namespace
}  // namespace orvo_ui

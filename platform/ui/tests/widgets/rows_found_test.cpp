// Nothing the person did not touch moves under the pointer: a row found while a row's button is
// pressed is no answer to the press (the view stays, and the next click lands on the same button).
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "orvo_testing/wait.h"
#include "orvo_ui/launch.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/card.h"
#include "orvo_ui/widgets/column.h"
#include "orvo_ui/widgets/container.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/scrollable.h"
#include "orvo_ui/widgets/text.h"
#include "page_harness.h"

namespace orvo_ui {
namespace {

using namespace std::chrono_literals;

// A card of devices, each a row with its name, its state and a Pair button, in a 260-high view.
struct FoundDevices {
  std::mutex mutex;
  std::vector<std::string> names{"Desk", "Headset", "Keyboard", "Mouse", "Speaker"};
  // Whether a press answers in the pressed row's state line, and the row that says it is pairing.
  bool answers = true;
  std::string pairing;
  // Bumped whenever the list changes (maybe on another thread: a device found while the window runs
  // its script); the content is built anew in the next sync.
  std::atomic<int> version{0};
  int built = 0;
  std::vector<std::string> paired;

  void found(const std::string& name) {
    std::lock_guard lock(mutex);
    names.push_back(name);
    ++version;
  }

  std::unique_ptr<Widget> content() {
    std::lock_guard lock(mutex);
    auto list = std::make_unique<Column>(Column().with_gap(10));
    list->push(Text("Devices").with_size(16));
    for (const std::string& name : names) {
      auto header = std::make_unique<Row>(Row().with_gap(8));
      header->push(Text(name).with_size(14));
      header->push(Button("pair." + name, "Pair").on_press([this, name] {
        paired.push_back(name);
        if (!answers) return;
        pairing = name;
        ++version;
      }));
      auto row = std::make_unique<Column>(Column().with_gap(4));
      row->push(std::move(header));
      row->push(Text(name == pairing ? "Pairing " + name + "…" : "Not paired").with_size(12));
      list->push(std::move(row));
    }
    return std::make_unique<Card>(std::move(list));
  }

  std::unique_ptr<Widget> build() {
    auto grown = std::make_unique<RebuiltContent>([this] { return content(); }, [this] {
      const int now = version.load();
      return std::exchange(built, now) != now;
    });
    return std::make_unique<Container>(Container(Scrollable(std::move(grown))).with_height(260));
  }
};

const Widget* found_widget(const Widget& widget, std::string_view id) {
  if (widget.widget_id() == id) return &widget;
  for (const Widget* child : widget.children()) {
    if (const Widget* found = found_widget(*child, id)) return found;
  }
  return nullptr;
}

Scrollable& found_view(Harness& h) { return *static_cast<Scrollable*>(static_cast<Container&>(h.page.body()).child()); }

class FoundMarks {
 public:
  FoundMarks() {
    char pattern[] = "/tmp/orvo-rows-found-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    dir_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path() / "orvo-rows-found";
  }
  ~FoundMarks() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string operator/(const char* name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

// The window runs its script in real time: the person presses Mouse's Pair at the bottom of the
// view, a device is found while the button is held, the button is let go, and the person clicks
// again at the same spot a second later.
TEST(RowsFound, ADeviceFoundDuringAPressScrollsNothingAndTheNextClickLandsOnTheSameButton) {
  FoundDevices devices;
  // Its answer would come later, from its service.
  devices.answers = false;
  Harness h([&devices] { return devices.build(); }, 400, 300);
  Scrollable& view = found_view(h);
  const Rect aimed = found_widget(h.page.body(), "pair.Mouse")->get_rect();
  ASSERT_LT(aimed.y1, view.get_rect().y1) << "Mouse's Pair is in view";
  ASSERT_GT(found_widget(h.page.body(), "pair.Speaker")->get_rect().y1, view.get_rect().y1 - 40)
      << "the rows go on below the view";
  const double offset = view.offset();
  const std::string x = std::to_string(aimed.center().x);
  const std::string y = std::to_string(aimed.center().y);

  FoundMarks marks;
  std::jthread discovery([&] {
    if (!orvo_testing::wait_until([&] { return std::filesystem::exists(marks / "pressed"); })) return;
    devices.found("Churn 05");
    std::ofstream(marks / "found").put('\n');
  });
  const auto ran = h.loop.run_script(
      *launch::parse_script("wait pair.Mouse 30\nmove " + x + " " + y + "\npress " + x + " " + y + "\ntouch " +
                            (marks / "pressed") + "\nwait-file " + (marks / "found") + " 60\nsleep 150\nrelease " +
                            x + " " + y + "\nsleep 1000\nclick " + x + " " + y + "\nsleep 100\n"),
      h.backend);
  discovery.join();
  ASSERT_TRUE(ran) << ran.error();

  ASSERT_NE(found_widget(h.page.body(), "pair.Churn 05"), nullptr) << "the device found is listed";
  EXPECT_EQ(view.offset(), offset) << "the view moved to the device found";
  EXPECT_EQ(found_widget(h.page.body(), "pair.Mouse")->get_rect(), aimed);
  // The click a second later reached Mouse, and no press reached another device.
  ASSERT_FALSE(devices.paired.empty());
  for (const std::string& name : devices.paired) EXPECT_EQ(name, "Mouse") << "a click reached another device";
}

// The pressed row's own sentence, in its row below the view, is still shown: just enough, and the
// button stays in view.
TEST(RowsFound, ThePressedRowsOwnAnswerIsStillBroughtIntoView) {
  FoundDevices devices;
  Harness h([&devices] { return devices.build(); }, 400, 300);
  Scrollable& view = found_view(h);
  const Rect shown = view.get_rect();
  // Mouse's Pair at the bottom edge of the view, its state line out of sight under it.
  const Rect at_rest = found_widget(h.page.body(), "pair.Mouse")->get_rect();
  h.press(event::Wheel{{10, 10}, 0, at_rest.y1 - shown.y1 + 1});
  const Rect before = found_widget(h.page.body(), "pair.Mouse")->get_rect();
  ASSERT_GT(before.y1, shown.y1 - 2);
  h.press(event::PointerButton{MouseButton::Primary, true, before.center()});
  h.press(event::PointerButton{MouseButton::Primary, false, before.center()});
  h.frame();
  ASSERT_EQ(devices.paired, std::vector<std::string>{"Mouse"});

  const Rect after = found_widget(h.page.body(), "pair.Mouse")->get_rect();
  EXPECT_LT(after.y0, before.y0) << "the answer under the button was not brought into view";
  EXPECT_GE(after.y0, shown.y0);
}

}  // namespace
}  // namespace orvo_ui

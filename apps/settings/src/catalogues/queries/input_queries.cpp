#include "catalogues/queries/input_queries.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "catalogues/queries/assistive_programs.h"

namespace settings::catalogues::queries {
namespace {

// The rules files belong to the installed system and do not change while the program runs: read
// once. Kept for the life of the process (never destroyed): the door's thread may still ask while
// it exits.
struct LayoutCatalogue {
  std::once_flag once;
  std::atomic<bool> read{false};
  std::vector<settings_store::hardware::KeyboardLayout> layouts;
};

LayoutCatalogue& layout_catalogue() {
  static LayoutCatalogue& catalogue = *new LayoutCatalogue;
  return catalogue;
}

class SystemInputQueries final : public InputQueries {
 public:
  std::span<const settings_store::hardware::KeyboardLayout> keyboard_layouts() const override {
    LayoutCatalogue& catalogue = layout_catalogue();
    std::call_once(catalogue.once, [&catalogue] {
      catalogue.layouts = settings_store::hardware::load_keyboard_layouts();
      catalogue.read.store(true, std::memory_order_release);
    });
    return catalogue.layouts;
  }

  bool on_screen_keyboard_installed() const override { return assistive::on_screen_keyboard_installed(); }

  std::optional<std::string> screen_reader_engine() const override { return assistive::screen_reader_engine(); }
};

}  // namespace

const InputQueries& system_input_queries() {
  static const SystemInputQueries queries;
  return queries;
}

bool system_keyboard_layouts_read() { return layout_catalogue().read.load(std::memory_order_acquire); }

}  // namespace settings::catalogues::queries

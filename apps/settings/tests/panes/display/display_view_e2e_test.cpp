// The application started offscreen beside the stand-in compositor: the tool opens the Displays
// page, whose cards reach the window's lower edge, and the run ends with its picture.
#include <fstream>

#include <cairo.h>
#include <gtest/gtest.h>

#include "../../door/offscreen_app.h"
#include "orvo_runtime/system_paths.h"
#include "settings_store/display_transaction.h"

namespace settings::panes::display::testing {
namespace {

namespace hw = settings_store::hardware;

// Reads the colour at (x, y) of a 4-byte-per-pixel cairo image: the row starts `stride` bytes
// apart, so (760, 798) is at 798 × stride + 3040. The 0x00ffffff mask drops the top byte, which
// holds alpha in cairo's native-endian ARGB32 word, so only the colour is compared. x and y must
// lie inside the image.
std::uint32_t pixel(cairo_surface_t* image, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0x00ffffff;
}

TEST(DisplayViewEndToEnd, TheOpenedPageFillsTheWindow) {
  door_tests::OffscreenApp app;
  system_paths::ScopedOverride paths(app.home(), app.config(), app.runtime());
  const auto base = door_tests::environment_with(
      {{"XDG_RUNTIME_DIR", app.runtime().native()}, {"XDG_CONFIG_HOME", app.config().native()}});
  std::filesystem::create_directories(app.home() / "standin");
  // Two outputs, so the page has more than one output card and grows tall enough to pass the
  // window's lower edge.
  door_tests::ChildProcess stand_in(ORVO_DISPLAY_STANDIN, {"eDP-1:1920x1080:builtin", "HDMI-A-1:3840x2160"}, base,
                                    app.home() / "standin");
  for (int i = 0; i < 500 && !hw::DisplayTransaction::service_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(hw::DisplayTransaction::service_running()) << stand_in.err();

  // The script ends once the tool has opened the page and its controls are there.
  std::ofstream script(app.home() / "script");
  // The night light control only exists once the Displays page is open, so waiting for it ends the
  // script, and with it the application, after the page is shown.
  script << "resize 1280 800\nwait settings.display.night_light 60\n";
  script.close();
  const auto png = app.home() / "page.png";
  // The offscreen backend runs the script and writes its last frame to page.png; every XDG
  // directory and HOME lie under the app home.
  const auto env = door_tests::environment_with({{"ORVO_UI_BACKEND", "offscreen"},
                                                 {"ORVO_UI_SCRIPT", (app.home() / "script").native()},
                                                 {"ORVO_UI_PNG", png.native()},
                                                 {"ORVO_UI_STATE", (app.home() / "state.json").native()},
                                                 {"XDG_RUNTIME_DIR", app.runtime().native()},
                                                 {"XDG_CONFIG_HOME", app.config().native()},
                                                 {"XDG_STATE_HOME", (app.home() / "state").native()},
                                                 {"HOME", app.home().native()}});
  std::filesystem::create_directories(app.home() / "app");
  door_tests::ChildProcess settings(ORVO_SETTINGS, {}, env, app.home() / "app");
  // Waits up to 600 × 20 ms, about 12 s, for the application's actions socket, so that the tool
  // below has something to connect to.
  const auto socket = app.runtime() / "so.orvo.settings.actions.sock";
  for (int i = 0; i < 600 && !std::filesystem::exists(socket); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::filesystem::create_directories(app.home() / "tool");
  // The tool asks the running application to open the Displays section, giving up after the 20 it
  // is passed as its timeout.
  door_tests::ChildProcess tool(ORVO_SETTINGS_ACTIONS, {"--timeout", "20", "invoke", "settings.section:displays", "open"},
                                env, app.home() / "tool");
  EXPECT_EQ(tool.wait(), 0) << tool.err();
  // The application exits only after its script ended, and it writes the PNG on the way out, so
  // the file is checked after this wait.
  ASSERT_EQ(settings.wait(), 0) << settings.err();
  ASSERT_TRUE(std::filesystem::exists(png));

  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  // The picture has the size the script's resize asked for.
  EXPECT_EQ(cairo_image_surface_get_width(image), 1280);
  EXPECT_EQ(cairo_image_surface_get_height(image), 800);
  // At the lower edge a card is under the middle of the page, not the page's own background.
  const int bottom = cairo_image_surface_get_height(image) - 2;
  // Column 760 is under the middle of the page and column 272 in its gutter; they differ at row
  // 798 only when a card reaches that far down.
  EXPECT_NE(pixel(image, 760, bottom), pixel(image, 272, bottom));
  // Row 95 near the top of the same column serves as the reference colour of the page background.
  EXPECT_EQ(pixel(image, 272, bottom), pixel(image, 272, 95)) << "the gutter is page background";
  cairo_surface_destroy(image);
}

}  // namespace
}  // namespace settings::panes::display::testing

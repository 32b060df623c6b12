// The installed-application lists with launcher packages: which id and name an application is
// listed under, which kinds it opens, and when the on-screen keyboard counts as installed.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogues/queries/assistive_programs.h"
#include "services/installed_apps.h"

namespace settings::panes {
namespace {

using desktop_entry::DesktopEntry;
using launcher::manifest::Entrypoint;
using launcher::manifest::Manifest;
using launcher::registry::InstalledPackage;

InstalledPackage package(std::string id, Manifest manifest) {
  return InstalledPackage{id, "/packages/" + id, std::move(manifest)};
}

// A manifest whose app entry point runs a program, the graphical kind these lists need.
Manifest gui_app(std::string app_id, std::string name) {
  return Manifest{.app_id = std::move(app_id), .name = std::move(name), .entrypoints = {{"app", "bin/app"}}};
}

// app_id is set after construction; when it differs from the entry id, as for the Notes entry, the
// application is listed under app_id.
DesktopEntry launcher_entry(std::string id, std::string name, std::optional<std::string> app_id = std::nullopt) {
  DesktopEntry entry{std::move(id), std::move(name), {}, false, false};
  entry.app_id = std::move(app_id);
  return entry;
}

// Sorted by name then id, five remain: Chat named by its manifest rather than its desktop entry,
// Daemon named by its entry though its package is no application, both Notes, and photo-viewer
// named from its package id. The 161-character app id, has space and org/example are left out, and
// org.example.Chat appears once though a package, an entry and a rule all name it.
TEST(NotificationAppsWithPackages, PackagesThenEntriesThenRulesEachIdOnce) {
  const std::vector<InstalledPackage> packages{
      package("chat", gui_app("org.example.Chat", "Chat")),
      // No name in the manifest: named after its id.
      package("org.example.photo-viewer", gui_app("", "")),
      // Without a graphical entry point a package is no application of its own.
      package("org.example.Daemon", Manifest{.name = "Daemon", .entrypoints = {{"service", std::nullopt}}}),
      package("long", gui_app(std::string(161, 'a'), "Too long")),
  };
  const std::vector<DesktopEntry> entries{
      launcher_entry("org.example.Chat", "Chat (desktop entry)"),
      launcher_entry("org.example.Daemon", "Daemon settings"),
      launcher_entry("com.example.Notes.desktop-id", "Notes", "com.example.Notes"),
      launcher_entry("has space", "Invalid"),
  };
  std::map<std::string, settings_store::notification_policy::AppNotificationRule> per_app;
  per_app["org.example.Chat"] = {};
  per_app["org.example.Notes"] = {};     // uninstalled: still listed
  per_app["com.example.Notes"] = {};     // installed under its X-Flatpak id
  per_app["org/example"] = {};
  EXPECT_EQ(services::notification_apps(per_app, packages, entries),
            (std::vector<services::NotificationApp>{
                {"org.example.Chat", "Chat"},
                {"org.example.Daemon", "Daemon settings"},
                {"com.example.Notes", "Notes"},
                {"org.example.Notes", "Notes"},
                {"org.example.photo-viewer", "Photo viewer"},
            }));
}

// The manifest name beats the entry's. Kinds from both merge into one sorted list: .MD becomes
// ext:md, text/markdown counts once, x-scheme-handler/editor becomes scheme:editor and Notes
// becomes scheme:notes, while bad ext, nonsense and 1bad are dropped.
TEST(InstalledGuiAppsWithPackages, DeclaredKindsJoinTheDesktopEntrysUnderThePackageName) {
  Manifest editor = gui_app("org.example.Editor", "Editor");
  editor.file_extensions = {".MD", "txt", "bad ext"};
  editor.mime_types = {"text/markdown", "x-scheme-handler/editor", "nonsense"};
  editor.url_schemes = {"Notes", "1bad"};
  const std::vector<InstalledPackage> packages{package("org.example.Editor", std::move(editor))};
  DesktopEntry desktop = launcher_entry("org.example.Editor", "Old Editor Name");
  desktop.mime_types = {"text/plain", "text/markdown"};
  const std::vector<DesktopEntry> entries{desktop, launcher_entry("org.example.Viewer", "Viewer")};

  const auto apps = services::installed_gui_apps(packages, entries);
  // Viewer has no package, yet its desktop entry still makes it an application, listed after
  // Editor by name.
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].id, "org.example.Editor");
  EXPECT_EQ(apps[0].name, "Editor");
  EXPECT_EQ(apps[0].handles, (std::vector<std::string>{"ext:md", "ext:txt", "mime:text/markdown", "mime:text/plain",
                                                       "scheme:editor", "scheme:notes"}));
  EXPECT_EQ(apps[1].id, "org.example.Viewer");
}

TEST(OnScreenKeyboardWithPackages, TheKeyboardPackageNeedsAGraphicalServiceEntryPoint) {
  // A directory that does not exist, so only the package list can make the keyboard count as
  // installed.
  const std::filesystem::path no_dirs[] = {"/nonexistent/orvo-osk-test"};
  struct Case {
    const char* what;
    InstalledPackage keyboard;
    bool installed;
  };
  // The package counts only when its application id, or failing that its package id, is
  // so.orvo.osk and a service entry point names a program; an app entry point alone is not enough.
  const Case cases[] = {
      {"graphical service", package("osk", Manifest{.app_id = "so.orvo.osk", .entrypoints = {{"service", "bin/osk"}}}),
       true},
      {"package id stands for the application id",
       package("so.orvo.osk", Manifest{.entrypoints = {{"cli", std::nullopt}, {"service", "bin/osk"}}}), true},
      {"service without a graphical program",
       package("so.orvo.osk", Manifest{.entrypoints = {{"service", std::nullopt}}}), false},
      {"graphical, but no service", package("so.orvo.osk", Manifest{.entrypoints = {{"app", "bin/osk"}}}), false},
      {"another application", package("org.example.osk", Manifest{.entrypoints = {{"service", "bin/osk"}}}), false},
  };
  // Each case gets a list holding only its own package, so no case can satisfy another.
  for (const Case& c : cases) {
    const std::vector<InstalledPackage> packages{c.keyboard};
    EXPECT_EQ(catalogues::queries::assistive::on_screen_keyboard_installed(packages, no_dirs), c.installed) << c.what;
  }
}

}  // namespace
}  // namespace settings::panes

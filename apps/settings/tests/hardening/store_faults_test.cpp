// The smaller stores beside the settings file (shortcuts, desktop controls, the remembered window
// size, home-peer health) under the same hostile conditions as the settings file: text that is not
// theirs, links to another program's file, special files where the file should be, members they do
// not know and a permissive umask. Each case runs in a temporary home.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../device_local/temp_home.h"
#include "orvo_runtime/atomic_file.h"
#include "orvo_testing/scoped_env.h"
#include "panes/device_mesh/home_peers.h"
#include "services/mesh_files.h"
#include "settings_store/settings_file.h"
#include "settings_store/shortcut_config.h"
#include "window_size_store.h"

namespace {

namespace fs = std::filesystem;
namespace hw = settings_store::hardware;
namespace mesh = settings::panes::device_mesh;
using settings::device_local::testing::TempHome;

// Goes through atomic_file::read_existing and turns any failure into nullopt, so one EXPECT_EQ
// against the expected text covers both a missing file and changed bytes.
std::optional<std::string> stored_bytes(const fs::path& path) {
  auto read = atomic_file::read_existing(path);
  if (!read) return std::nullopt;
  return *read;
}

// Uses lstat, not stat, so a symlink reports its own type instead of its target's. A path that no
// longer exists gives 0, so a comparison with an earlier mode also catches a removed path.
mode_t link_mode_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode;
}

// A temporary home with the identity root in it, and the path and writer of each store.
struct Homes {
  TempHome home;
  // Declared after home because members are initialised in declaration order: home.root() must
  // exist before the identity root is placed under it.
  orvo_testing::ScopedEnv identity{"ORVO_IDENTITY_ROOT", (home.root() / "identity").string()};
};

// One row per store. path and save take the Homes so the window-size row can build its path under
// the temporary home; the other rows ignore it and ask their own store for the path.
struct Store {
  const char* name;
  std::function<fs::path(const Homes&)> path;
  // Saves a change: the error ("" for success), or none when the store does not answer (the window
  // size is simply not remembered).
  std::function<std::optional<std::string>(const Homes&)> save;
  // Text of this store with a member of the wrong type.
  std::string wrong_type;
};

// Success becomes the empty string and failure its message, never nullopt. That keeps nullopt free
// to mean a store that gives no answer.
std::optional<std::string> error_of(const std::expected<void, std::string>& result) {
  if (result) return std::string();
  return result.error();
}

// The wrong_type text stands in for the "a member of the wrong type" damage below. For home-peer
// health it is a bare true rather than an object.
const Store kStores[] = {
    {"shortcuts", [](const Homes&) { return *hw::ShortcutConfig::path(); },
     [](const Homes&) {
       auto config = hw::ShortcutConfig::defaults();
       (void)config.set(3, *hw::KeyChord::parse("Super+K"));
       return error_of(config.save());
     },
     R"({"bindings": ["Super+K"]})"},
    {"desktop controls", [](const Homes&) { return *hw::DesktopControlsConfig::path(); },
     [](const Homes&) {
       hw::DesktopControlsConfig config;
       config.vim_mode = true;
       return error_of(config.save());
     },
     R"({"vim_mode": "yes"})"},
    {"window size", [](const Homes& h) { return h.home.root() / "state" / orvo_ui::window_size_store::kFileName; },
     [](const Homes& h) {
       // This save returns nothing to check, so the fault test checks the outcome by loading the
       // size back instead.
       orvo_ui::window_size_store::save(h.home.root() / "state", orvo_ui::WindowSize{900, 700});
       return std::optional<std::string>();
     },
     R"({"width": "wide", "height": 700})"},
    {"home-peer health", [](const Homes&) { return settings::services::home_peer_health_path(); },
     [](const Homes&) { return error_of(mesh::write_home_peer_health({{"p1", 1700000000000}})); }, R"(true)"},
};

TEST(StoreFaults, AFileThatIsNotTheStoresIsNeverWrittenOverAndTheChangeSaysWhy) {
  // Where the hostile bytes sit: in the store's own file, behind a symlink at the store's path, or
  // replaced by a special file.
  enum class Place { File, Link, Fifo, Directory };
  struct Damage {
    const char* what;
    Place place;
    std::string text;  // for the wrong type: the store's own
  };
  // The binary text is built with an explicit length of 9 because it contains a zero byte, which
  // would otherwise end the string early. An empty text with Place::File means the store's own
  // wrong_type text.
  const Damage damages[] = {
      {"truncated", Place::File, R"({"bindings": {"3": "Super+)"},
      {"binary", Place::File, std::string("\x7f" "ELF\x02\x01\x00\xff\xfe", 9)},
      {"an array", Place::File, "[1, 2]"},
      {"a member of the wrong type", Place::File, ""},
      {"a link to a file that is not JSON", Place::Link, "root:x:0:0:root:/root:/bin/bash\n"},
      {"a FIFO", Place::Fifo, ""},
      {"a directory", Place::Directory, ""},
  };
  // Four stores by seven damages gives 28 cases. Each gets a fresh Homes, so nothing one case
  // leaves behind reaches the next.
  for (const auto& store : kStores) {
    SCOPED_TRACE(store.name);
    for (const auto& damage : damages) {
      SCOPED_TRACE(damage.what);
      Homes homes;
      const fs::path path = store.path(homes);
      // The parent must exist before the file, link, FIFO or directory can be made at the store's
      // path.
      fs::create_directories(path.parent_path());
      fs::path held = path;  // where the bytes that must stay are
      // FIFO and directory cases keep the empty text; no bytes are compared for them.
      std::string before = damage.text.empty() && damage.place == Place::File ? store.wrong_type : damage.text;
      switch (damage.place) {
        case Place::File: homes.home.write(fs::relative(path, homes.home.root()).string(), before); break;
        case Place::Link:
          // The link's target lives at the home root under its own name. held moves there, so the
          // later read and error checks use the target rather than the link.
          held = homes.home.root() / "passwd-copy";
          homes.home.write("passwd-copy", before);
          fs::create_symlink(held, path);
          break;
        // An ASSERT inside these loops returns from the whole test, so a failed mkfifo skips every
        // remaining store and damage.
        case Place::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        case Place::Directory: fs::create_directory(path); break;
      }
      const mode_t type_before = link_mode_of(path);

      // A store that answers must refuse: the error names the file it could not read, which for a
      // link is the target. The window-size store gives no answer, so the test expects loading it
      // back to find nothing.
      const auto answer = store.save(homes);
      if (answer) {
        EXPECT_TRUE(answer->starts_with("could not read " + held.string() + ": ")) << *answer;
      } else {
        EXPECT_FALSE(orvo_ui::window_size_store::load(path.parent_path()).has_value());
      }
      // The path keeps its kind after the save: a link stays a link, and a FIFO or directory is
      // not swapped for a regular file.
      EXPECT_EQ(link_mode_of(path), type_before) << "the store's path is the same kind of file";
      // Checks the link's target, not the link, so following the link and writing through it would
      // also fail here.
      if (damage.place == Place::File || damage.place == Place::Link) {
        EXPECT_EQ(stored_bytes(held), before);
      }
      if (damage.place == Place::Link) {
        EXPECT_EQ(fs::read_symlink(path), held);
      }
      // An empty directory shows the save did not create a file inside it.
      if (damage.place == Place::Directory) {
        EXPECT_TRUE(fs::is_empty(path));
      }
      // Only the damaged path itself may remain in the directory. A temporary file left by an
      // interrupted write would raise the count to two.
      EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), {}), 1) << "no temporary file is left";
    }
  }
}

TEST(StoreFaults, MembersAStoreDoesNotKnowAreKeptThroughASave) {
  struct Row {
    const char* store;
    std::string before;
    std::string after;
  };
  // Each after is the exact expected file text, except for shortcuts. There only the start is
  // given, and the bindings and the theme are checked separately below. The home-peer row shows
  // the new peer appended after the kept members, and p0 kept even though its value is not a
  // number.
  const Row rows[] = {
      {"shortcuts", R"({"version": 2, "bindings": {"3": "Super+S"}, "theme": {"accent": "teal"}})",
       "{\n  \"version\": 2,\n  \"bindings\": {\n",  // the bindings follow, then the theme
      },
      {"desktop controls", R"({"cursor": [1, 2], "vim_mode": false, "z": null})",
       "{\n  \"cursor\": [\n    1,\n    2\n  ],\n  \"vim_mode\": true,\n  \"z\": null\n}"},
      {"window size", R"({"display": "DP-1", "width": 800, "height": 600})",
       "{\"display\":\"DP-1\",\"width\":900,\"height\":700}\n"},
      // A member whose value is not a time is kept, and does not hide the others from the reader.
      {"home-peer health", R"({"p0": "soon", "p2": 5})",
       "{\n  \"p0\": \"soon\",\n  \"p2\": 5,\n  \"p1\": 1700000000000\n}"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.store);
    // Looks up the store by name, so each row here must use a name exactly as it appears in
    // kStores.
    const auto& store = *std::find_if(std::begin(kStores), std::end(kStores),
                                      [&](const Store& s) { return std::string_view(s.name) == row.store; });
    Homes homes;
    const fs::path path = store.path(homes);
    homes.home.write(fs::relative(path, homes.home.root()).string(), row.before);
    if (std::string_view(row.store) == "home-peer health") {
      // Before the save, the reader gives only p2: the member that is not a number is skipped, not
      // treated as an error for the whole file.
      EXPECT_EQ(settings::services::load_home_peer_health(), (std::unordered_map<std::string, std::uint64_t>{{"p2", 5}}));
    }
    // value_or("") lets both success ("") and the window size's missing answer pass.
    EXPECT_EQ(store.save(homes).value_or(""), "");
    const auto after = stored_bytes(path).value_or("");
    if (std::string_view(row.store) == "shortcuts") {
      EXPECT_TRUE(after.starts_with(row.after)) << after;
      EXPECT_NE(after.find("\"3\": \"Super+K\""), std::string::npos) << after;
      EXPECT_TRUE(after.ends_with("  },\n  \"theme\": {\n    \"accent\": \"teal\"\n  }\n}")) << after;
    } else {
      EXPECT_EQ(after, row.after);
    }
  }
}

TEST(StoreFaults, EveryStoreIsOwnerOnlyWhateverTheUmask) {
  for (const auto& store : kStores) {
    SCOPED_TRACE(store.name);
    Homes homes;
    const fs::path path = store.path(homes);
    fs::create_directories(path.parent_path());
    // With umask 0, whatever mode the store creates the file with shows through unchanged, so 0600
    // can only come from the store itself. The old umask is restored straight after the save,
    // before any EXPECT.
    const mode_t saved = ::umask(0);
    const auto answer = store.save(homes);
    ::umask(saved);
    EXPECT_EQ(answer.value_or(""), "");
    // Masking with 07777 drops the file-type bits from st_mode, leaving the permissions.
    EXPECT_EQ(link_mode_of(path) & 07777, 0600u);
  }
}

TEST(StoreFaults, SpecialFilesAtTheSettingsFileAreRefusedWithoutWaitingOrReadingWithoutEnd) {
  struct Row {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string reason;
    std::optional<fs::path> named = std::nullopt;  // the file the sentence names, when not the settings file
  };
  // The /dev/zero row sets named because the error names the link's target, not the settings file.
  // The size message fixes the cap at 16777216 bytes, so changing kStateFileCap means changing
  // that text.
  const Row rows[] = {
      {"a FIFO nobody writes to", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"a link to an endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "not a regular file", "/dev/zero"},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
      {"a file over the size limit",
       [](const fs::path& p) {
         // Starts the file as valid JSON and then extends it past the cap, so only its size can
         // make the read fail.
         std::ofstream(p, std::ios::binary) << "{}";
         fs::resize_file(p, atomic_file::kStateFileCap + 1);
       },
       "the file is larger than 16777216 bytes"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempHome home;
    const fs::path path = home.preferences_path();
    fs::create_directories(path.parent_path());
    row.make(path);
    const mode_t type_before = link_mode_of(path);
    EXPECT_FALSE(settings_store::load_section("notifications").has_value());
    // The callback would set dnd. The expected error shows the update reads the file first and
    // stops there.
    const auto saved = settings_store::update_section("notifications", [](nlohmann::ordered_json& section) {
      section["dnd"] = true;
      return true;
    });
    ASSERT_FALSE(saved.has_value());
    // Compares the whole sentence: "could not read ", the named file, then the reason.
    EXPECT_EQ(saved.error(), "could not read " + row.named.value_or(path).string() + ": " + row.reason);
    EXPECT_EQ(link_mode_of(path), type_before);
  }
}

}  // namespace

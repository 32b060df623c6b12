// The installed applications at 1,000, 10,000 and 100,000 desktop entries (and launcher packages):
// reading them, and sorting them into the choices of each kind that the Default apps section and
// page offer. Both are to grow with n log n at most; the choices at 100,000 entries are part of
// every resource-tree request, which is to stay under 0.5 s.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "desktop_entry/desktop_entry.h"
#include "launcher/registry.h"
#include "services/installed_apps.h"

namespace {

namespace fs = std::filesystem;

// A temporary directory removed with the process's last use of it.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/orvo-desktop-bench-XXXXXX";
    root_ = ::mkdtemp(pattern);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

Scratch& scratch() {
  static Scratch dir;
  return dir;
}

// n desktop entries shown in menus, each opening two of 50 MIME types and one of 10 URL schemes, as a
// user's applications directory filled by many installed programs would.
const fs::path& entries_dir(int n) {
  static std::map<int, fs::path> made;
  auto [it, fresh] = made.try_emplace(n, scratch().root() / fmt::format("entries-{}", n) / "applications");
  if (fresh) {
    fs::create_directories(it->second);
    for (int i = 0; i < n; ++i) {
      std::ofstream(it->second / fmt::format("org.example.app{:06}.desktop", i)) << fmt::format(
          "[Desktop Entry]\nType=Application\nName=App {:06}\nExec=app{:06} %u\n"
          "MimeType=text/x-kind{:02};image/x-kind{:02};x-scheme-handler/scheme{};\n",
          i, i, i % 50, (i * 7) % 50, i % 10);
    }
  }
  return it->second;
}

// n launcher packages with a graphical entry point, each declaring one extension and MIME type.
const fs::path& packages_root(int n) {
  static std::map<int, fs::path> made;
  auto [it, fresh] = made.try_emplace(n, scratch().root() / fmt::format("packages-{}", n));
  if (fresh) {
    for (int i = 0; i < n; ++i) {
      const fs::path package = it->second / fmt::format("org.example.pkg{:06}", i);
      fs::create_directories(package);
      std::ofstream(package / "manifest.json") << fmt::format(
          R"({{"app_id":"org.example.pkg{:06}","name":"Package {:06}","entrypoints":[{{"kind":"app","gui_bin":"bin/p"}}],)"
          R"("mime_types":["text/x-kind{:02}"],"file_extensions":["p{:02}"]}})",
          i, i, i % 50, i % 50);
    }
  }
  return it->second;
}

void ScanDesktopEntries(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<fs::path> dirs{entries_dir(n)};
  for (auto _ : state) {
    auto entries = desktop_entry::scan(dirs);
    if (entries.size() != static_cast<std::size_t>(n)) state.SkipWithError("not every entry was read");
    benchmark::DoNotOptimize(entries);
  }
  state.SetComplexityN(n);
}
BENCHMARK(ScanDesktopEntries)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity();

// What each request of the tree pays when nothing was installed, removed or edited: a look at what
// the directories' watch was told, and a copy of the kept entries.
void DesktopEntriesUnchanged(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ::setenv("XDG_DATA_HOME", entries_dir(n).parent_path().c_str(), 1);
  ::setenv("XDG_DATA_DIRS", (scratch().root() / "no-system-entries").c_str(), 1);
  (void)desktop_entry::cached_scan();  // the first read
  for (auto _ : state) {
    auto entries = desktop_entry::cached_scan();
    if (entries.size() != static_cast<std::size_t>(n)) state.SkipWithError("not every entry was kept");
    benchmark::DoNotOptimize(entries);
  }
  state.SetComplexityN(n);
}
BENCHMARK(DesktopEntriesUnchanged)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity();

void ScanLauncherPackages(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<fs::path> roots{packages_root(n)};
  for (auto _ : state) {
    auto packages = launcher::registry::scan(roots);
    if (packages.size() != static_cast<std::size_t>(n)) state.SkipWithError("not every package was read");
    benchmark::DoNotOptimize(packages);
  }
  state.SetComplexityN(n);
}
BENCHMARK(ScanLauncherPackages)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity();

// What each tree request and the page do with what was read: the candidates, then each kind's
// choices.
void DefaultAppChoices(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto entries = desktop_entry::scan({entries_dir(n)});
  const auto packages = launcher::registry::scan(std::vector<fs::path>{packages_root(n / 10)});
  for (auto _ : state) {
    const auto candidates = settings::services::installed_gui_apps(packages, entries);
    const auto kinds = settings::services::choices_by_kind(candidates);
    if (kinds.empty()) state.SkipWithError("no kind was offered");
    benchmark::DoNotOptimize(kinds);
  }
  state.SetComplexityN(n);
}
BENCHMARK(DefaultAppChoices)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

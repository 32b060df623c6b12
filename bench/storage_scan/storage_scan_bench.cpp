// Measuring the user's storage: the Storage page measures the data and cache directories when it
// opens. Target: a tree of 50,000 files under 300 ms with a warm cache.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "desktop_policy/storage.h"

namespace {

namespace fs = std::filesystem;

// 50 applications with 1,000 small files each, in two levels.
class Tree {
 public:
  Tree() {
    char pattern[] = "/tmp/orvo-storage-bench-XXXXXX";
    root_ = ::mkdtemp(pattern);
    for (int app = 0; app < 50; ++app) {
      for (int dir = 0; dir < 10; ++dir) {
        const fs::path folder = root_ / "data" / ("app" + std::to_string(app)) / ("part" + std::to_string(dir));
        fs::create_directories(folder);
        for (int file = 0; file < 100; ++file) {
          const int fd = ::open((folder / ("f" + std::to_string(file))).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
          if (fd >= 0) {
            (void)::write(fd, "data", 4);
            ::close(fd);
          }
        }
      }
    }
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path root() const { return root_; }

 private:
  fs::path root_;
};

void ScanFiftyThousandFiles(benchmark::State& state) {
  static Tree tree;
  const desktop_policy::storage::StorageRoots roots{std::nullopt, tree.root() / "data", std::nullopt};
  (void)desktop_policy::storage::scan_storage(roots);  // warm the cache
  for (auto _ : state) {
    auto snapshot = desktop_policy::storage::scan_storage(roots);
    if (snapshot.items.size() != 50) state.SkipWithError("the tree was not measured");
    benchmark::DoNotOptimize(snapshot);
  }
}
BENCHMARK(ScanFiftyThousandFiles)->Unit(benchmark::kMillisecond);

}  // namespace

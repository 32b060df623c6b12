// What the Sound catalogue, the runner's audio check and the pane's refresh pay on the interface
// thread for the audio graph once the background reader has read it: a copy of the cached graph of
// a captured desktop while the reader keeps reading. Target: under 1 ms.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "media/audio.h"

namespace {

class StubReader {
 public:
  StubReader() {
    char pattern[] = "/tmp/orvo-audio-bench-XXXXXX";
    root_ = ::mkdtemp(pattern);
    const auto script = root_ / "pw-dump";
    std::ofstream(script) << "#!/bin/sh\nexec /bin/cat '" << ORVO_SOURCE_DIR
                          << "/platform/os/tests/fixtures/pw-dump.json'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    saved_path_ = std::getenv("PATH");
    ::setenv("PATH", root_.c_str(), 1);
  }
  ~StubReader() {
    ::setenv("PATH", saved_path_.c_str(), 1);
    std::filesystem::remove_all(root_);
  }

 private:
  std::filesystem::path root_;
  std::string saved_path_;
};

void BM_CachedGraphSnapshot(benchmark::State& state) {
  StubReader reader;
  media::audio::GraphCache cache({.period = std::chrono::milliseconds(100)});
  (void)cache.snapshot();  // the one wait, for the first read
  for (auto _ : state) benchmark::DoNotOptimize(cache.snapshot());
}
BENCHMARK(BM_CachedGraphSnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace

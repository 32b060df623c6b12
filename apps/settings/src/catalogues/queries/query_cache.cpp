#include "catalogues/queries/query_cache.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "catalogues/queries/device_queries.h"
#include "catalogues/queries/input_queries.h"
#include "catalogues/queries/list_queries.h"
#include "catalogues/queries/media_queries.h"
#include "catalogues/queries/mesh_model_queries.h"
#include "orvo_log/log.h"
#include "orvo_runtime/named_thread.h"

namespace settings::catalogues::queries {
namespace {

// The values the slow queries last gave, under one lock; reads copy them out.
struct Kept {
  mutable std::mutex mutex;
  std::vector<BluetoothDeviceEntry> bluetooth;
  std::vector<os_actions::printing::PrinterQueue> queues;
  std::vector<os_actions::printing::PrintJob> jobs;
  std::vector<queries::LocalUser> users;
  std::optional<ModelSnapshot> models;
  std::vector<desktop_entry::DesktopEntry> desktop_apps;
  std::vector<launcher::registry::InstalledPackage> packages;
  bool on_screen_keyboard = false;

  template <class T>
  T read(T Kept::*member) const {
    std::lock_guard lock(mutex);
    return this->*member;
  }
  template <class T>
  void keep(T Kept::*member, T value) {
    std::lock_guard lock(mutex);
    this->*member = std::move(value);
  }
};

class KeptDevices final : public DeviceQueries {
 public:
  KeptDevices(const DeviceQueries& source, const Kept& kept) : source_(source), kept_(kept) {}
  std::vector<BluetoothDeviceEntry> bluetooth_devices() const override { return kept_.read(&Kept::bluetooth); }
  std::optional<ChargeCapEntry> charge_capability() const override { return source_.charge_capability(); }

 private:
  const DeviceQueries& source_;
  const Kept& kept_;
};

class KeptLists final : public ListQueries {
 public:
  KeptLists(const ListQueries& source, const Kept& kept) : source_(source), kept_(kept) {}
  std::vector<queries::LocalUser> local_users() const override { return kept_.read(&Kept::users); }
  std::vector<desktop_entry::DesktopEntry> desktop_apps() const override { return kept_.read(&Kept::desktop_apps); }
  std::vector<launcher::registry::InstalledPackage> launcher_packages() const override {
    return kept_.read(&Kept::packages);
  }
  desktop_policy::defaults::PersonalDefaults personal_defaults() const override {
    return source_.personal_defaults();
  }
  std::vector<os_actions::printing::PrinterQueue> printer_queues() const override { return kept_.read(&Kept::queues); }
  std::vector<os_actions::printing::PrintJob> print_jobs() const override { return kept_.read(&Kept::jobs); }

 private:
  const ListQueries& source_;
  const Kept& kept_;
};

class KeptInputs final : public InputQueries {
 public:
  KeptInputs(const InputQueries& source, const Kept& kept) : source_(source), kept_(kept) {}
  std::span<const settings_store::hardware::KeyboardLayout> keyboard_layouts() const override {
    return source_.keyboard_layouts();
  }
  bool on_screen_keyboard_installed() const override { return kept_.read(&Kept::on_screen_keyboard); }
  std::optional<std::string> screen_reader_engine() const override { return source_.screen_reader_engine(); }

 private:
  const InputQueries& source_;
  const Kept& kept_;
};

class KeptMeshModels final : public MeshModelQueries {
 public:
  KeptMeshModels(const MeshModelQueries& source, const Kept& kept) : source_(source), kept_(kept) {}
  std::vector<MeshWorkspace> workspaces() const override { return source_.workspaces(); }
  std::vector<ProviderEntry> provider_profiles() const override { return source_.provider_profiles(); }
  std::optional<ModelSnapshot> model_snapshot() const override { return kept_.read(&Kept::models); }

 private:
  const MeshModelQueries& source_;
  const Kept& kept_;
};

}  // namespace

// One slow source read on a worker of its own, at most one read at a time.
struct SourceRead {
  bool in_flight = false;
  std::uint64_t finished = 0;  // how many reads have ended
  // When the read in flight began: requests wait for it up to the limit from then, not from their
  // own start, so a read that hangs holds up only the requests of its first limit.
  std::chrono::steady_clock::time_point started;
  std::thread worker;
};


enum class Source : std::uint8_t {
  Bluetooth,
  Printers,
  Users,
  Models,
  Sound,
  Layouts,
  OnScreenKeyboard,
  DesktopEntries,
  Packages
};
constexpr std::size_t kSources = 9;

// The sources a request goes on without after the limit, with what was kept before. The installed
// applications are kept too (after a change their reader reads every desktop entry, and it looks at
// every package folder: the interface thread must not wait for that), but a request waits for them:
// they are local files, and the lists built from them are then whole.
constexpr bool kept_by_cache(Source source) {
  return source == Source::Bluetooth || source == Source::Printers || source == Source::Users ||
         source == Source::Models;
}

struct QueryCache::Cached {
  Cached(const CatalogueQueries& source, std::chrono::milliseconds limit)
      : source(source),
        limit(limit),
        devices(source.devices, kept),
        input(source.input, kept),
        lists(source.lists, kept),
        mesh(source.mesh, kept),
        queries{devices, source.media, input, lists, mesh} {}
  ~Cached() {
    // The sources are the caller's: reads in flight end before they go.
    for (auto& read : reads) {
      if (read.worker.joinable()) read.worker.join();
    }
  }

  // The read a request waits for: it has ended once `after` reads have; `started` is when it began.
  struct Begun {
    std::uint64_t after;
    std::chrono::steady_clock::time_point started;
  };

  // Starts a read of `source` unless one is in flight (the next request takes what that one
  // finds); answers the read the caller waits for, none when no worker could start. Under `mutex`.
  template <class Body>
  std::optional<Begun> start(Source which, Body body) {
    SourceRead& read = reads[static_cast<std::size_t>(which)];
    if (read.in_flight) return Begun{read.finished, read.started};
    // Ended: joining takes no time.
    if (read.worker.joinable()) read.worker.join();
    try {
      read.worker = std::thread([this, &read, body, counted = orvo_runtime::DetachedWork()] {
        orvo_runtime::set_current_thread_name("orvo-slow-read");
        body();
        {
          std::lock_guard lock(mutex);
          read.in_flight = false;
          ++read.finished;
        }
        ended.notify_all();
      });
    } catch (const std::system_error& error) {
      orvo_log::warn("a slow source is not read: no worker could start", {{"error", error.what()}});
      return std::nullopt;
    }
    read.in_flight = true;
    read.started = std::chrono::steady_clock::now();
    return Begun{read.finished, read.started};
  }

  const CatalogueQueries& source;
  const std::chrono::milliseconds limit;
  Kept kept;
  KeptDevices devices;
  KeptInputs input;
  KeptLists lists;
  KeptMeshModels mesh;
  CatalogueQueries queries;

  std::mutex mutex;
  std::condition_variable ended;
  std::array<SourceRead, kSources> reads;
};

QueryCache::QueryCache(const CatalogueQueries& source, std::chrono::milliseconds limit)
    : cached_(std::make_unique<Cached>(source, limit)) {}

QueryCache::~QueryCache() = default;

const CatalogueQueries& QueryCache::queries() const { return cached_->queries; }

void QueryCache::refresh(std::optional<sections::SettingsSection> section) {
  using sections::SettingsSection;
  using Clock = std::chrono::steady_clock;
  Cached& cached = *cached_;
  auto wanted = [&](SettingsSection owner) { return !section || *section == owner; };
  // The sources are read side by side, each on a worker, so a listing waits for the slowest rather
  // than for all of them in turn. The kept ones are waited for up to the limit: a source that has
  // not answered by then (the printing library waiting on the system's user lookup, the account
  // service asked about each user, a service that hangs) is left to finish on its own, and the
  // request goes on with what was kept before. The limit runs from the start of the read, not of
  // the request: a read still out from an earlier request has had its time, and the request goes
  // on at once. The others are waited for to the end, since the interface thread would otherwise
  // wait for them.
  // Each value is kept without the readers' lock held while its source is asked.
  struct Awaited {
    Source source;
    std::uint64_t after;
    bool kept;
    Clock::time_point until;  // for a kept source, when the request stops waiting for it
  };
  std::vector<Awaited> awaited;
  std::unique_lock lock(cached.mutex);
  auto read = [&](bool asked, Source which, auto body) {
    if (!asked) return;
    if (auto begun = cached.start(which, body)) {
      awaited.push_back({which, begun->after, kept_by_cache(which), begun->started + cached.limit});
    }
  };
  // The workers outlive this call: they reach the source and the kept values through the cache.
  Cached* const c = &cached;
  read(wanted(SettingsSection::Bluetooth), Source::Bluetooth,
       [c] { c->kept.keep(&Kept::bluetooth, c->source.devices.bluetooth_devices()); });
  read(wanted(SettingsSection::Printers), Source::Printers, [c] {
    auto queues = c->source.lists.printer_queues();
    auto jobs = c->source.lists.print_jobs();
    std::lock_guard kept_lock(c->kept.mutex);
    c->kept.queues = std::move(queues);
    c->kept.jobs = std::move(jobs);
  });
  read(wanted(SettingsSection::Users), Source::Users, [c] { c->kept.keep(&Kept::users, c->source.lists.local_users()); });
  read(wanted(SettingsSection::AgentModels), Source::Models,
       [c] { c->kept.keep(&Kept::models, c->source.mesh.model_snapshot()); });
  read(wanted(SettingsSection::Accessibility), Source::OnScreenKeyboard,
       [c] { c->kept.keep(&Kept::on_screen_keyboard, c->source.input.on_screen_keyboard_installed()); });
  const bool applications = wanted(SettingsSection::Notifications) || wanted(SettingsSection::DefaultApps);
  read(applications, Source::DesktopEntries, [c] { c->kept.keep(&Kept::desktop_apps, c->source.lists.desktop_apps()); });
  read(applications, Source::Packages, [c] { c->kept.keep(&Kept::packages, c->source.lists.launcher_packages()); });
  // Kept by the source itself: the sound graph by its background reader (whose first snapshot
  // waits for the first read), the layouts once per process. A read here spares the interface
  // thread the first one.
  read(wanted(SettingsSection::Sound), Source::Sound, [c] { (void)c->source.media.audio_graph(); });
  read(wanted(SettingsSection::MouseKeyboard), Source::Layouts, [c] { (void)c->source.input.keyboard_layouts(); });
  // Until every read has ended or, for a kept source, run out of time; woken by each read that ends
  // and at the next time limit.
  for (;;) {
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> next_limit;
    bool waiting = false;
    for (const Awaited& wait : awaited) {
      if (cached.reads[static_cast<std::size_t>(wait.source)].finished > wait.after) continue;
      if (wait.kept && now >= wait.until) continue;
      waiting = true;
      if (wait.kept && (!next_limit || wait.until < *next_limit)) next_limit = wait.until;
    }
    if (!waiting) return;
    if (next_limit) {
      (void)cached.ended.wait_until(lock, *next_limit);
    } else {
      cached.ended.wait(lock);
    }
  }
}

QueryCache& system_query_cache() {
  // Never destroyed: a door thread may still be refreshing while the process ends.
  static QueryCache* const cache = new QueryCache(system_queries(), kSlowReadLimit);
  return *cache;
}

}  // namespace settings::catalogues::queries

#pragma once
// The live queries as the interface thread asks them. The Bluetooth devices (a D-Bus round trip),
// the print queues and jobs (the printing service, whose library may wait on the system's user
// lookup), the local users (the account service is asked about each) and the local-model snapshot
// (the model manager, up to 10 s) are read by `refresh`, which runs on another thread (the door's
// thread of the request that needs them) and waits for them up to a limit; so are the installed
// applications (desktop entries, launcher packages, the on-screen keyboard: every entry and package
// folder is looked at to see whether they changed), which it waits for to the end. The catalogues
// built on the interface thread read what the last finished read kept, and nothing there when none
// has finished. Every other query passes through to the source: they read small local files, or a
// value the source keeps current itself (the sound graph, which the Sound page's controls resolve
// their streams against); a refresh still reads those once, so that the source's first, slow read
// does not happen on the interface thread.
#include <chrono>
#include <memory>
#include <optional>

#include "catalogues/section_inputs.h"
#include "sections/sections.h"

namespace settings::catalogues::queries {

// How long a request waits for the slow sources before it goes on with what is known.
inline constexpr std::chrono::milliseconds kSlowReadLimit{2000};

class QueryCache {
 public:
  // `limit`: how long a refresh waits for its reads.
  explicit QueryCache(const CatalogueQueries& source, std::chrono::milliseconds limit = kSlowReadLimit);
  // Waits for the reads still in flight: the sources must let them end.
  ~QueryCache();
  QueryCache(const QueryCache&) = delete;
  QueryCache& operator=(const QueryCache&) = delete;

  // Reads nothing slow; safe on any thread.
  const CatalogueQueries& queries() const;

  // Reads from the source the slow queries `section` uses (every one when none), each on a worker
  // of its own, and keeps them; waits for them up to the limit. A source still being read is not
  // asked again: the refresh waits for the read in flight, up to the limit from that read's start,
  // so a read an earlier request already gave up on costs no wait. Never call it on the interface
  // thread.
  // Safe from several threads at once; the value read last replaces the one before.
  void refresh(std::optional<sections::SettingsSection> section);

 private:
  struct Cached;
  std::unique_ptr<Cached> cached_;
};

// The process's cache over `system_queries()`; it lives until the process ends, so a door thread
// still refreshing at exit finds it.
QueryCache& system_query_cache();

}  // namespace settings::catalogues::queries

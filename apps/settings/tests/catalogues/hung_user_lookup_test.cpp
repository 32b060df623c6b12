// A user lookup that hangs holds up the request that started it, up to the limit, and no request
// after it: a later tree request finds the read still out and answers at once with the users kept.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <mutex>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "catalogues/queries/list_queries.h"
#include "catalogues/queries/local_users.h"
#include "catalogues/queries/query_cache.h"
#include "catalogues/section_inputs.h"

namespace settings::catalogues {
namespace {

using namespace std::chrono_literals;
using sections::SettingsSection;

// The local users, named as the test set, or a lookup that waits until the test lets it go.
struct HungUserLookup final : queries::ListQueries {
  mutable std::mutex mutex;
  std::string name = "alice";
  std::latch* hold = nullptr;
  mutable std::atomic<int> reads{0};

  void next(std::string user, std::latch* until) {
    std::lock_guard lock(mutex);
    name = std::move(user);
    hold = until;
  }
  std::vector<queries::LocalUser> local_users() const override {
    ++reads;
    std::latch* waiting = nullptr;
    queries::LocalUser user;
    {
      std::lock_guard lock(mutex);
      waiting = hold;
      user.username = name;
    }
    if (waiting) waiting->wait();
    return {user};
  }
};

std::string kept_user(const queries::QueryCache& cache) {
  const auto users = cache.queries().lists.local_users();
  return users.empty() ? "" : users.front().username;
}

// Waits (at most 20 s) until the cache keeps the user named so.
bool keeps_user(const queries::QueryCache& cache, std::string_view name) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (kept_user(cache) != name) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// How long a tree request (a refresh of every section) takes; 20 s when it never returns.
std::chrono::steady_clock::duration tree_request(queries::QueryCache& cache) {
  const auto start = std::chrono::steady_clock::now();
  auto refreshed = std::async(std::launch::async, [&] { cache.refresh(std::nullopt); });
  if (refreshed.wait_for(20s) != std::future_status::ready) return 20s;
  return std::chrono::steady_clock::now() - start;
}

TEST(HungUserLookup, ALaterTreeRequestDoesNotWaitForTheReadStillOut) {
  HungUserLookup users;
  const CatalogueQueries& offline = offline_queries();
  const CatalogueQueries source{offline.devices, offline.media, offline.input, users, offline.mesh};
  std::latch release(1);
  bool released = false;
  auto let_go = [&] {
    if (!std::exchange(released, true)) release.count_down();
  };
  // The application's own limit: each later request must answer well inside it.
  queries::QueryCache cache(source, queries::kSlowReadLimit);
  // Before the cache goes, which waits for the read out, however the test ends.
  struct LetGo {
    std::function<void()> run;
    ~LetGo() { run(); }
  } guard{let_go};

  cache.refresh(SettingsSection::Users);
  ASSERT_TRUE(keeps_user(cache, "alice"));

  // The lookup now hangs: the request that starts it waits out the limit, then goes on.
  users.next("bob", &release);
  const auto first = tree_request(cache);
  ASSERT_LT(first, 20s) << "the request waited for the hung lookup past its limit";
  EXPECT_GE(first, queries::kSlowReadLimit - 50ms) << "the request did not wait for the lookup it started";
  EXPECT_EQ(kept_user(cache), "alice");

  // Later requests find the read still out: none waits for it again (a wait of the limit would take
  // twice the bound), none starts another, each answers with the users kept.
  for (int request = 0; request < 3; ++request) {
    EXPECT_LT(tree_request(cache), queries::kSlowReadLimit / 2) << "request " << request << " waited again";
    EXPECT_EQ(kept_user(cache), "alice");
  }
  EXPECT_EQ(users.reads, 2);

  // Once the lookup answers, its users are kept, and the next request reads afresh.
  let_go();
  ASSERT_TRUE(keeps_user(cache, "bob"));
  users.next("carol", nullptr);
  cache.refresh(SettingsSection::Users);
  EXPECT_EQ(kept_user(cache), "carol");
  EXPECT_EQ(users.reads, 3);
}

}  // namespace
}  // namespace settings::catalogues

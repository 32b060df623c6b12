// Removals whose caller stops waiting while they run, through the door of the running root: the
// request ends, the removal goes on to its end while a second one is refused (each store has one
// writer at a time), and once it has ended the next removal is accepted and carried out.
#include <algorithm>
#include <string>
#include <vector>

#include "removal_fixture.h"

namespace accounts_pane_test {
namespace {

TEST_P(RemovalGivenUp, EndsAndTheNextRemovalIsCarriedOutOnceItsJobHasEnded) {
  // The caller stops waiting while the removal waits for the keyring.
  auto given_up = invoke(resource(0), "remove", std::chrono::milliseconds(300));
  EXPECT_EQ(answer(given_up).status, "no-answer") << "the removal ended before its caller gave up";
  ASSERT_TRUE(frames_until([&] { return loop().host().in_flight_count() == 0; })) << "the given-up removal never ended";

  // It still runs: a second removal would write the same stores beside it.
  const DoorAnswer meanwhile = invoke_now(resource(1), "remove");
  EXPECT_EQ(meanwhile.status, "rejected") << meanwhile.message;
  EXPECT_EQ(meanwhile.message, GetParam().busy);

  bus_->release();
  ASSERT_TRUE(frames_until([&] { return !(root().*GetParam().running)(); }))
      << "the given-up removal keeps its place after its job ended";
  EXPECT_FALSE(still_stored(0)) << "the given-up removal was not carried out";
  if (GetParam().accounts) {
    EXPECT_EQ(std::ranges::count(root().accounts(), std::string("dav-1"), &::accounts::Account::id), 0)
        << "the root's list still has the removed account";
  }
  const DoorAnswer next = invoke_now(resource(1), "remove");
  EXPECT_EQ(next.status, "succeeded") << next.message;
  EXPECT_FALSE(still_stored(0)) << "the given-up removal was undone";
  EXPECT_FALSE(still_stored(1));
  EXPECT_TRUE(still_stored(2));
}

INSTANTIATE_TEST_SUITE_P(AccountsAndProviders, RemovalGivenUp, ::testing::ValuesIn(removal_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace accounts_pane_test

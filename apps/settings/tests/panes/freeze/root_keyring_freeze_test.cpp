// The root's account check while the desktop keyring holds its answer: the check is started at once
// and reads the saved password on its worker, so the interface thread never waits for the vault.
#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "accounts/store_access.h"
#include "harness/freeze_watch.h"
#include "harness/pane_harness.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_testing/wait.h"

namespace settings::panes::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The secret service template for dbusmock, started with the hold parameters so its vault read can
// be held.
const std::string kSecretService =
    std::string(ORVO_SOURCE_DIR) + "/platform/accounts/tests/fixtures/secret_service.py";

orvo_ui::RequestId request(std::uint8_t n) { return orvo_ui::RequestId{n}; }

// The completion for request `id`, or nullopt if none came before wait_until's patience ran out.
std::optional<orvo_ui::OperationCompletion> wait_for(settings_app::SettingsApp& app, std::uint8_t id) {
  std::optional<orvo_ui::OperationCompletion> done;
  // Each poll is assigned to `done`, so after the wait it holds the last answer the app gave.
  orvo_testing::wait_until([&] { return (done = app.poll_operation_results(request(id), false)).has_value(); });
  return done;
}

TEST(KeyringFreeze, TheRootStartsAnAccountCheckWithoutWaitingForTheKeyring) {
  ORVO_STAND_IN_BUS(bus);
  HeldCall held;
  ORVO_STAND_IN_MOCK(bus, "org.freedesktop.secrets", "--template", kSecretService, "--parameters", held.parameters());
  PaneHarness harness;
  settings_app::SettingsApp& app = harness.app();
  ::accounts::AccountStore store;
  // Account m1 is saved with no credential, so the check has to ask the vault for its password.
  store.upsert(::accounts::Account::make("m1", "email"));
  ASSERT_TRUE(settings::accounts::save_account_store(settings::accounts::StoresWriteLock{}, app.accounts_root(), store)
                  .has_value());

  // Times only the start call, which has to return within kFreezeBound while the keyring is still
  // holding.
  auto start = [&](std::string_view payload, std::uint8_t id) {
    const auto before = Clock::now();
    auto answer = app.start_resource_operation_with_document(request(id), orvo_ui::OperationClass::Effect,
                                                             "settings.account-operation", payload, nullptr);
    EXPECT_LT(Clock::now() - before, kFreezeBound);
    return answer;
  };
  // InFlight shows that the check was handed to a worker rather than answered on this thread.
  EXPECT_EQ(start(R"({"Test":{"id":"m1"}})", 1), orvo_ui::StartAnswer{orvo_ui::start::InFlight{}});
  EXPECT_FALSE(held.answered()) << "the start waited for the keyring";
  // An empty frame, so the watch is only a timed poll of the hold.
  FrameWatch watch([] {});
  ASSERT_TRUE(watch.run_until([&] { return held.entered(); })) << "the vault was never opened";
  // While the vault is held, the request has no result yet.
  EXPECT_EQ(app.poll_operation_results(request(1), false), std::nullopt);

  held.release();
  // After the release the check ends as Failed, because the saved account has no credential.
  EXPECT_EQ(wait_for(app, 1),
            orvo_ui::OperationCompletion(orvo_ui::completion::Failed{
                "account_connection_failed", "this account has no saved credential; sign in again first"}));
}

}  // namespace
}  // namespace settings::panes::testing

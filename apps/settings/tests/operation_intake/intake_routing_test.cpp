// Routing of operations by kind and class, and the requests the root hands the accounts pane.
#include <gtest/gtest.h>

#include "intake_support.h"

namespace settings::settings_app {
namespace {

using namespace testing;

// One routing case: the class, kind and payload handed to the intake, the expected answer, and the
// selected section.
struct RouteCase {
  orvo_ui::OperationClass cls;
  std::string_view kind;
  std::string_view payload;
  orvo_ui::StartAnswer answer;
  sections::SettingsSection section;  // selected afterwards
};

// Test names show the kind and payload rather than the bytes of the case.
void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.kind << " " << c.payload; }

// Kind and refusal text shared by the account cases below and by the undecodable-payload test.
constexpr std::string_view kAccountKind = "settings.account-operation";
const std::string kAccountMismatch = "operation kind does not match account operation";

class IntakeRouting : public RootIntake, public ::testing::WithParamInterface<RouteCase> {};

// Besides the answer and the section, each case checks that routing left no device-local operation
// running.
TEST_P(IntakeRouting, AnswersAndSelects) {
  const RouteCase& c = GetParam();
  EXPECT_EQ(start(c.cls, c.kind, c.payload), c.answer);
  EXPECT_EQ(app().section(), c.section);
  EXPECT_FALSE(app().operation_running());
}

// A Setting-class account operation that decodes is still refused as a mismatch, yet it selects
// External Accounts. A refusal for an unknown account kind also selects it, so selection happens
// once the payload decodes. Open-pane moves the section only as navigation; as an effect it is not
// handled.
INSTANTIATE_TEST_SUITE_P(
    ByKindAndClass, IntakeRouting,
    ::testing::Values(
        // A local kind that is not an effect is no device-local operation, and nothing else takes it.
        RouteCase{kNavigation, "settings.input-operation", R"({"SetTapToClick":{"enabled":true}})",
                  orvo_ui::start::NotHandled{}, sections::SettingsSection::Network},
        RouteCase{kNavigation, "settings.update-operation", R"("ReviewRollback")", completed(),
                  sections::SettingsSection::Updates},
        RouteCase{kNavigation, "settings.update-operation", R"("Check")",
                  rejected("operation kind does not match update operation"), sections::SettingsSection::Network},
        RouteCase{kNavigation, "settings.open-pane", R"("bluetooth")", completed(), sections::SettingsSection::Bluetooth},
        RouteCase{kNavigation, "settings.open-pane", R"("no-such-pane")",
                  rejected("Settings pane is no longer available"), sections::SettingsSection::Network},
        RouteCase{kEffect, "settings.open-pane", R"("bluetooth")", orvo_ui::start::NotHandled{},
                  sections::SettingsSection::Network},
        RouteCase{kNavigation, "settings.agent-provider-operation", R"({"Add":{"protocol":"anthropic"}})",
                  rejected("provider configuration requires an effect operation"), sections::SettingsSection::Network},
        RouteCase{kEffect, "settings.no-such-operation", "{}", orvo_ui::start::NotHandled{},
                  sections::SettingsSection::Network},
        // Every account operation that decodes selects External Accounts, also when it is refused.
        RouteCase{kNavigation, kAccountKind, R"({"Test":{"id":"m1"}})", rejected(kAccountMismatch),
                  sections::SettingsSection::ExternalAccounts},
        RouteCase{kEffect, kAccountKind, R"({"Add":{"kind":"mail"}})", rejected(kAccountMismatch),
                  sections::SettingsSection::ExternalAccounts},
        RouteCase{kNavigation, kAccountKind, R"("SubmitForm")", rejected(kAccountMismatch),
                  sections::SettingsSection::ExternalAccounts},
        RouteCase{kNoClass, kAccountKind, R"({"Remove":{"id":"m1"}})", rejected(kAccountMismatch),
                  sections::SettingsSection::ExternalAccounts},
        RouteCase{kNavigation, kAccountKind, R"({"Add":{"kind":"fax"}})", rejected("unknown account kind"),
                  sections::SettingsSection::ExternalAccounts}));

// An undecodable payload is refused with a non-empty message that differs from the class-mismatch
// text, so the refusal comes from decoding, not routing.
TEST_F(RootIntake, UndecodableOperationsAreRefusedWithTheDecodersText) {
  for (std::string_view kind : {"settings.account-operation", "settings.update-operation", "settings.open-pane"}) {
    const auto answer = start(kNavigation, kind, R"({"Nope":{}})");
    const auto* refusal = std::get_if<orvo_ui::start::Rejected>(&answer);
    ASSERT_NE(refusal, nullptr) << kind;
    EXPECT_FALSE(refusal->message.empty()) << kind;
    EXPECT_NE(refusal->message, kAccountMismatch) << kind;
  }
  EXPECT_EQ(app().section(), sections::SettingsSection::Network) << "an account operation that does not decode selects nothing";
}

// Effect operations of the fourteen local kinds go to the device-local runner, which refuses a
// payload it cannot read; the same operations as navigation reach no one.
TEST_F(RootIntake, LocalKindsGoToTheRunnerOnlyAsEffects) {
  for (std::string_view kind :
       {"settings.keyboard-source-operation", "settings.input-operation", "settings.time-date-operation",
        "settings.power-operation", "settings.network-operation", "settings.bluetooth-operation",
        "settings.storage-operation", "settings.audio-operation", "settings.display-operation",
        "settings.printer-operation", "settings.user-operation", "settings.agent-model-operation",
        "settings.device-mesh-operation"}) {
    // "{}" is no valid payload for any of these kinds, so the effect is refused by the runner,
    // while the same payload as navigation is not handled at all.
    EXPECT_TRUE(std::holds_alternative<orvo_ui::start::Rejected>(start(kEffect, kind, "{}"))) << kind;
    EXPECT_EQ(start(kNavigation, kind, "{}"), orvo_ui::StartAnswer{orvo_ui::start::NotHandled{}}) << kind;
  }
  // The update kind, which navigation handles, also refuses an unreadable effect payload.
  EXPECT_TRUE(std::holds_alternative<orvo_ui::start::Rejected>(start(kEffect, "settings.update-operation", "{}")));
  // Refused effects must not leave the runner marked as busy.
  EXPECT_FALSE(app().operation_running());
}

// The declared kinds are listed in a fixed order. The test checks the count of 17 and the first,
// second and last entries.
TEST_F(RootIntake, DeclaresTheSeventeenKindsInOrder) {
  const auto kinds = app().operation_kinds();
  ASSERT_EQ(kinds.size(), 17U);
  EXPECT_EQ(kinds.front(), "settings.open-pane");
  EXPECT_EQ(kinds[1], "settings.account-operation");
  EXPECT_EQ(kinds.back(), "settings.agent-provider-operation");
}

// One form operation, the single request it must queue for the accounts pane, and the answer it
// gets.
struct FormCase {
  orvo_ui::OperationClass cls;
  std::string_view payload;
  panes::AccountsRequest request;
  // A submission is in flight until the page has saved or refused.
  orvo_ui::StartAnswer answer = completed();
};

void PrintTo(const FormCase& c, std::ostream* out) { *out << c.payload; }

class AccountForms : public RootIntake, public ::testing::WithParamInterface<FormCase> {};

// Opens both forms on a stored account a1 so that every form operation, submissions included, has
// something to act on. The test then expects exactly one queued request and the External Accounts
// section.
TEST_P(AccountForms, PublishTheirRequestForTheAccountsPane) {
  const FormCase& c = GetParam();
  // The pane has both its forms open on a stored account, as a submission needs.
  ::accounts::AccountStore store;
  store.upsert(accounts_test::account("a1", "webdav"));
  ASSERT_TRUE(settings::accounts::save_account_store(settings::accounts::StoresWriteLock{}, over_, store));
  app().select_section(sections::SettingsSection::ExternalAccounts);
  panes::AccountFormsOpen open;
  open.form = true;
  open.reauth_id = "a1";
  (void)app().account_forms().publish(open);
  EXPECT_EQ(account(c.cls, c.payload), c.answer);
  const panes::AccountsRequestQueue queued = app().accounts_request().snapshot();
  ASSERT_EQ(queued.size(), 1U);
  EXPECT_EQ(queued.front().request, c.request);
  EXPECT_EQ(app().section(), sections::SettingsSection::ExternalAccounts);
}

// Edit queues the same Open request as Open. The two submissions are effects and are answered
// InFlight, while every other form operation is navigation and completes at once.
INSTANTIATE_TEST_SUITE_P(
    EveryFormOperation, AccountForms,
    ::testing::Values(FormCase{kNavigation, R"({"Add":{"kind":"mail"}})", panes::AccountsRequest::Add{accounts::AccountKind::Email}},
                      FormCase{kNavigation, R"({"Add":{"kind":"nextcloud"}})",
                               panes::AccountsRequest::Add{accounts::AccountKind::Nextcloud}},
                      FormCase{kNavigation, R"({"Open":{"id":"a1"}})", panes::AccountsRequest::Open{"a1"}},
                      FormCase{kNavigation, R"({"Edit":{"id":"a1"}})", panes::AccountsRequest::Open{"a1"}},
                      FormCase{kNavigation, R"({"Reauthenticate":{"id":"a1"}})",
                               panes::AccountsRequest::Reauthenticate{"a1"}},
                      FormCase{kNavigation, R"("CancelForm")", panes::AccountsRequest::CancelForm{}},
                      FormCase{kNavigation, R"("CancelReauthentication")", panes::AccountsRequest::CancelReauthentication{}},
                      FormCase{kEffect, R"("SubmitForm")", panes::AccountsRequest::SubmitForm{},
                               orvo_ui::start::InFlight{}},
                      FormCase{kEffect, R"("SubmitReauthentication")", panes::AccountsRequest::SubmitReauthentication{},
                               orvo_ui::start::InFlight{}}));

}  // namespace
}  // namespace settings::settings_app

// The accounts page by structure, and the pane in the offscreen loop.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "accounts/legacy_import.h"
#include "frame_loop.h"
#include "offscreen_backend.h"
#include "orvo_log/log.h"
#include "orvo_ui/widgets/badge.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/text_input.h"
#include "pane_fixture.h"
#include "panes/accounts/accounts_view.h"

namespace accounts_pane_test {
namespace {

using settings::accounts::AccountKind;
using settings::panes::testing::find_widget;
using settings::panes::testing::PaneInALoop;
using settings::panes::testing::texts_of;
using ::accounts::status::AccountSyncHealth;
using ::accounts::status::AccountSyncStatus;
namespace key = settings::panes::accounts::key;

// Texts and badge labels.
std::vector<std::string> shown(orvo_ui::Widget& root) {
  // Starts from what texts_of returns and appends the label of every Badge reached by a
  // depth-first walk, so the checks below can find badge labels too.
  auto texts = texts_of(root);
  // The walk is held in a std::function so the lambda can call itself through the reference it
  // captures.
  std::function<void(orvo_ui::Widget&)> walk = [&](orvo_ui::Widget& widget) {
    if (auto* badge = dynamic_cast<orvo_ui::Badge*>(&widget)) texts.push_back(badge->text());
    for (orvo_ui::Widget* child : widget.children_mut()) walk(*child);
  };
  walk(root);
  return texts;
}

// The accounts pane inside a tree; null when there is none.
orvo_ui::Widget* find_widget_of_pane(orvo_ui::Widget& root) {
  // Depth-first and root first: the first AccountsPane met in pre-order is returned, and a tree
  // with none gives nullptr.
  if (dynamic_cast<AccountsPane*>(&root)) return &root;
  for (orvo_ui::Widget* child : root.children_mut()) {
    if (auto* found = find_widget_of_pane(*child)) return found;
  }
  return nullptr;
}

// Whole-text match only: a text that merely contains the sentence does not count here.
bool shows(orvo_ui::Widget& root, std::string_view text) {
  const auto texts = shown(root);
  return std::ranges::find(texts, text) != texts.end();
}

// Substring match against every shown text, used where a sentence carries parts the test does not
// pin down.
bool shows_containing(orvo_ui::Widget& root, std::string_view part) {
  const auto texts = shown(root);
  return std::ranges::any_of(texts, [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// Each case passes sample, enabled, status and an optional page check to status_badge and compares
// only the label; the colour is checked after the loop.
TEST(AccountsBadge, FollowsTheTable) {
  const auto theme = orvo_ui::Theme::dark();
  // Builds a status with only its health set and its other three fields left empty.
  auto status = [](AccountSyncHealth health) { return AccountSyncStatus{health, {}, {}, {}}; };
  const AccountSyncStatus healthy = status(AccountSyncHealth::Healthy);
  struct Case {
    bool sample, enabled;
    std::optional<AccountSyncStatus> status;
    std::string label;
    std::optional<bool> checked = std::nullopt;  // a check made on the page
  };
  // The order shows what wins: a sample row says "Example" even when healthy, a disabled account
  // says "Disabled" over an error report or a page check, and a missing status and a Never status
  // both read "Not checked yet". The last four rows show that a page check changes the label only
  // when there is no report or the report is Never.
  const Case cases[] = {
      {true, true, healthy, "Example"},
      {false, false, status(AccountSyncHealth::Error), "Disabled"},
      {false, true, std::nullopt, "Not checked yet"},
      {false, true, status(AccountSyncHealth::Never), "Not checked yet"},
      {false, true, status(AccountSyncHealth::Syncing), "Syncing"},
      {false, true, healthy, "Up to date"},
      {false, true, status(AccountSyncHealth::Offline), "Offline"},
      {false, true, status(AccountSyncHealth::NeedsAuthentication), "Sign in again"},
      {false, true, status(AccountSyncHealth::Error), "Needs attention"},
      // A check on the page speaks for an account no sync reported on, never over a reported one.
      {false, true, std::nullopt, "Checked", true},
      {false, true, status(AccountSyncHealth::Never), "Check failed", false},
      {false, true, healthy, "Up to date", false},
      {false, false, std::nullopt, "Disabled", true},
  };
  // The status is passed as a pointer, null for the cases that have none, so the optional is
  // unwrapped per case.
  for (const auto& c : cases) {
    const auto badge =
        settings::panes::accounts::status_badge(c.sample, c.enabled, c.status ? &*c.status : nullptr, theme, c.checked);
    EXPECT_EQ(badge.label, c.label);
  }
  // Offline and sign-in share a colour; error and healthy do not.
  const auto offline = status(AccountSyncHealth::Offline), auth = status(AccountSyncHealth::NeedsAuthentication),
             error = status(AccountSyncHealth::Error);
  using settings::panes::accounts::status_badge;
  // status_badge is called here without the page-check argument; only the colours are compared.
  EXPECT_EQ(status_badge(false, true, &offline, theme).color, status_badge(false, true, &auth, theme).color);
  // An error and a healthy account must not be told apart by label alone.
  EXPECT_NE(status_badge(false, true, &error, theme).color, status_badge(false, true, &healthy, theme).color);
}

// Ages are floored to whole units: 3,599 s gives 59 min, not 60, and 86,399 s gives 23 h, not 24.
TEST(AccountsSyncAge, CountsWholeUnits) {
  using settings::panes::accounts::sync_age;
  // A fixed now keeps every case independent of the real clock.
  const std::int64_t now = 1'000'000;
  EXPECT_EQ(sync_age(now, std::nullopt), "never completed");
  // 59 s is under a minute, so it still reads "just now".
  EXPECT_EQ(sync_age(now, now - 59), "just now");
  EXPECT_EQ(sync_age(now, now - 3'599), "59 min ago");
  EXPECT_EQ(sync_age(now, now - 86'399), "23 h ago");
  EXPECT_EQ(sync_age(now, now - 86'400 * 3), "3 d ago");
  // A last sync 500 s in the future is also "just now" rather than a negative age.
  EXPECT_EQ(sync_age(now, now + 500), "just now");
  // The third field is the last successful sync time (120 s ago) and the fourth the message
  // appended to the line.
  const AccountSyncStatus with_message{AccountSyncHealth::Error, {}, now - 120, "quota"};
  // 120 s gives "2 min ago", and the message follows after a middle dot.
  EXPECT_EQ(settings::panes::accounts::sync_line(now, &with_message), "Last successful sync: 2 min ago · quota");
  // A null status gives a full sentence instead of an age.
  EXPECT_EQ(settings::panes::accounts::sync_line(now, nullptr), "No application has reported a sync for this account.");
}

// With no accounts stored, the page shows one general line plus one caption for each of the four
// kinds.
TEST_F(AccountsPaneTest, AnEmptyPageSaysSoInEveryCard) {
  auto pane = make_pane();
  PaneInALoop loop(*pane);
  // Exact match, curly quotes included.
  EXPECT_TRUE(shows(*pane, "You have no accounts yet. Use “Add” to connect your first account."));
  for (const auto* caption : {"No email accounts yet.", "No calendar (caldav) accounts yet.",
                              "No files (webdav) accounts yet.", "No nextcloud accounts yet."}) {
    EXPECT_TRUE(shows(*pane, caption)) << caption;
  }
  // Tests keep the vault key in its local file, which the page admits.
  EXPECT_TRUE(shows_containing(*pane, "owner-only local vault key"));
}

// The page is built by from_app_state with true from the imported lists, and its rows show only
// the "Example" badge, with no sync line and no edit or remove button.
TEST_F(AccountsPaneTest, SampleRowsShowOnlyTheExampleBadge) {
  store_accounts({webdav_account("dav-1", "Files")});
  const auto lists = settings::accounts::import_legacy_settings(over_);
  // With the metadata file gone, the "Files" row can come only from the lists handed to the pane.
  std::filesystem::remove(metadata_file());
  auto pane = std::make_unique<AccountsPane>(AccountsPane::from_app_state(over_, lists, true));
  PaneInALoop loop(*pane);
  EXPECT_TRUE(shows(*pane, "Files"));
  EXPECT_TRUE(shows(*pane, "Example"));
  // Both the sync line and the "No application has reported a sync" sentence contain "sync", so
  // this proves neither is shown.
  EXPECT_FALSE(shows_containing(*pane, "sync"));
  EXPECT_EQ(find_widget(*pane, key::edit("dav-1")), nullptr);
  EXPECT_EQ(find_widget(*pane, key::remove("dav-1")), nullptr);
}

// A stored healthy status with a last sync time of 100 gives the "Up to date" badge, a sync line
// and the row's check, edit and password buttons.
TEST_F(AccountsPaneTest, RowsShowTheirStatusAndButtons) {
  store_accounts({webdav_account("dav-1", "Files")});
  ::accounts::status::AccountSyncStatusStore statuses;
  statuses.statuses["dav-1"] = {AccountSyncHealth::Healthy, {}, 100, {}};
  // Statuses are written under a StoresWriteLock made in place; the returned value must hold a
  // value for the write to count.
  ASSERT_TRUE(
      settings::accounts::save_sync_statuses(settings::accounts::StoresWriteLock{}, over_, statuses).has_value());
  auto pane = make_pane();
  PaneInALoop loop(*pane);
  EXPECT_TRUE(shows(*pane, "Up to date"));
  EXPECT_TRUE(shows_containing(*pane, "Last successful sync: "));
  auto* check = dynamic_cast<orvo_ui::Button*>(find_widget(*pane, key::test("dav-1")));
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->label(), "Check server");
  EXPECT_NE(find_widget(*pane, key::edit("dav-1")), nullptr);
  EXPECT_NE(find_widget(*pane, key::reauth("dav-1")), nullptr);
}

// Each kind shows its own fields: Email has a username but no server, while CalDAV has a server
// and password but no username.
TEST_F(AccountsPaneTest, TheFormShowsTheRowsOfItsKind) {
  auto pane = make_pane();
  PaneInALoop loop(*pane);
  press(*pane, key::add(AccountKind::Email));
  loop.frame();
  EXPECT_TRUE(shows(*pane, "Add Email account"));
  EXPECT_NE(find_widget(*pane, "accounts.form.username"), nullptr);
  EXPECT_EQ(find_widget(*pane, "accounts.form.server"), nullptr);

  // The form is cancelled first so the second Add opens a fresh CalDAV form rather than changing
  // the open one.
  press(*pane, key::kFormCancel);
  loop.frame();
  press(*pane, key::add(AccountKind::CalDav));
  loop.frame();
  EXPECT_TRUE(shows(*pane, "Add Calendar (CalDAV) account"));
  EXPECT_EQ(find_widget(*pane, "accounts.form.username"), nullptr);
  EXPECT_NE(find_widget(*pane, "accounts.form.server"), nullptr);
  EXPECT_NE(find_widget(*pane, "accounts.form.password"), nullptr);
}

// A real click and typed keys go through the loop, so the text reaching display_name also shows
// that focus landed on the name field.
TEST_F(AccountsPaneTest, AnOpenedFormTakesWhatIsTypedAndEscapeClosesIt) {
  auto pane = make_pane();
  // A 1280×800 window, large enough that the clicked widgets are laid out where the pointer lands.
  PaneInALoop loop(*pane, 1280, 800);
  loop.click(*find_widget(*pane, key::add(AccountKind::WebDav)));
  loop.frame();
  loop.frame();
  auto* name = find_widget(*pane, "accounts.form.name");
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->has_focus());
  loop.type("Team files");
  EXPECT_EQ(pane->form().display_name.snapshot(), "Team files");

  // Escape alone closes the form and removes its fields from the tree.
  loop.press(orvo_ui::NamedKey::Escape);
  loop.frame();
  loop.frame();
  EXPECT_FALSE(pane->form().is_open());
  EXPECT_EQ(find_widget(*pane, "accounts.form.name"), nullptr);
}

// After Save, the form shows the check in progress; moving the test clock 10 s ends it with the
// timeout sentence.
TEST_F(AccountsPaneTest, TheFormShowsTheCheckAndItsTimeOut) {
  auto pane = make_pane();
  PaneInALoop loop(*pane);
  press(*pane, key::add(AccountKind::WebDav));
  loop.frame();
  fill_webdav(*pane);
  press(*pane, key::kFormSave);
  settled_frame(loop, *pane);
  EXPECT_TRUE(shows(*pane, "Checking the account before saving…"));
  *now_ += std::chrono::seconds(10);
  loop.frame();
  EXPECT_TRUE(shows(*pane, "Could not save: connection check timed out"));
}

TEST_F(AccountsPaneTest, RemovalThroughTheWindow) {
  store_accounts({webdav_account("dav-1", "Files")});
  save_vault({{"dav-1", "secret"}});
  ::accounts::status::AccountSyncStatusStore statuses;
  statuses.statuses["dav-1"] = {AccountSyncHealth::Healthy, {}, 100, {}};
  ASSERT_TRUE(
      settings::accounts::save_sync_statuses(settings::accounts::StoresWriteLock{}, over_, statuses).has_value());
  auto pane = make_pane();
  PaneInALoop loop(*pane, 1280, 800);
  // A snapshot of the whole test root, compared below to show that asking and cancelling write
  // nothing.
  const auto before = snapshot(root_);

  auto* remove = find_widget(*pane, key::remove("dav-1"));
  ASSERT_NE(remove, nullptr);
  loop.click(*remove);
  loop.frame();
  // Pressing Remove only asks; the files under the root are still as they were.
  EXPECT_EQ(snapshot(root_), before);
  EXPECT_TRUE(shows(*pane, "Remove account?"));
  EXPECT_TRUE(shows_containing(*pane, "Files will be removed from this device."));

  loop.click(*find_widget(*pane, key::kRemoveCancel));
  loop.frame();
  EXPECT_FALSE(shows(*pane, "Remove account?"));
  EXPECT_EQ(snapshot(root_), before);

  // The second attempt confirms: the account, its secret and its sync status are all gone.
  loop.click(*find_widget(*pane, key::remove("dav-1")));
  loop.frame();
  loop.click(*find_widget(*pane, key::kRemoveConfirm));
  settled_frame(loop, *pane);
  EXPECT_FALSE(stored("dav-1"));
  EXPECT_FALSE(saved_secret("dav-1"));
  EXPECT_EQ(settings::accounts::load_sync_statuses(over_).get("dav-1"), nullptr);
  // The removed account's row keeps its place, saying so, until the page is opened again.
  EXPECT_TRUE(shows(*pane, "Removed from this device."));
  EXPECT_TRUE(shows(*pane, "Files was removed from this device."));
  // The kept row means the empty caption for the kind is not shown yet.
  EXPECT_FALSE(shows(*pane, "No files (webdav) accounts yet."));
  // A freshly built pane has no memory of the removal, so the empty caption is back.
  auto reopened = make_pane();
  PaneInALoop again(*reopened, 1280, 800);
  EXPECT_TRUE(shows(*reopened, "No files (webdav) accounts yet."));
}

// The account is stored again with another kind between opening the question and confirming, so
// the removal fails and its sentence is shown on the page even though no form was opened.
TEST_F(AccountsPaneTest, AFailedRemovalShowsItsSentenceWithoutAForm) {
  store_accounts({webdav_account("dav-1", "Files")});
  auto pane = make_pane();
  PaneInALoop loop(*pane);
  press(*pane, key::remove("dav-1"));
  loop.frame();
  store_accounts({::accounts::Account::make("dav-1", "nextcloud")});
  press(*pane, key::kRemoveConfirm);
  settled_frame(loop, *pane);
  // The failure sentence is held as the form's message.
  ASSERT_TRUE(pane->form().message);
  EXPECT_TRUE(shows(*pane, *pane->form().message));
}

// Typed passwords reach no text, accessibility node, document key or log line.
TEST_F(AccountsPaneTest, TypedPasswordsStayInTheirBuffers) {
  // An account is stored so its password replacement form can be opened alongside the add form.
  store_accounts({webdav_account("dav-1", "Files")});
  save_vault({{"dav-1", "secret"}});
  auto pane = make_pane();
  // The capture is opened before the loop starts so every log line of the run is collected.
  orvo_log::CaptureScope capture;
  PaneInALoop loop(*pane, 1280, 800);
  press(*pane, key::add(AccountKind::WebDav));
  press(*pane, key::reauth("dav-1"));
  loop.frame();
  // Distinctive strings, so a leak anywhere is found by a plain substring search.
  const std::string typed_form = "FormPw-7391", typed_reauth = "ReauthPw-2284";
  loop.click(*find_widget(*pane, "accounts.form.password"));
  loop.type(typed_form);
  loop.click(*find_widget(*pane, "accounts.reauth.password"));
  loop.type(typed_reauth);
  loop.frame();
  // The typed text did reach the password buffers; only its copies elsewhere are looked for.
  EXPECT_EQ(pane->form().password->copy().view(), typed_form);
  EXPECT_EQ(pane->reauth_password()->copy().view(), typed_reauth);

  // Collects every text the user or an assistive tool could read: widget texts, each accessibility
  // label, description and value, what each text input shows, and each rendered log event.
  std::vector<std::string> seen = texts_of(*pane);
  std::function<void(orvo_ui::Widget&)> walk = [&](orvo_ui::Widget& widget) {
    if (auto node = widget.accessibility()) {
      for (const auto& part : {node->label, node->description, node->value}) {
        if (part) seen.push_back(*part);
      }
    }
    if (auto* input = dynamic_cast<orvo_ui::TextInput*>(&widget)) seen.push_back(input->shown_text());
    for (orvo_ui::Widget* child : widget.children_mut()) walk(*child);
  };
  walk(*pane);
  for (const auto& event : capture.events()) seen.push_back(event.rendered());
  for (const auto& text : seen) {
    EXPECT_EQ(text.find(typed_form), std::string::npos) << text;
    EXPECT_EQ(text.find(typed_reauth), std::string::npos) << text;
  }
  // Each password key exists in the pane's document but holds no value.
  for (const auto* k : {"accounts.form.password", "accounts.reauth.password"}) {
    auto value = pane->document().get(orvo_doc::kRoot, k);
    ASSERT_TRUE(value.has_value());
    EXPECT_FALSE(value->has_value()) << k;
  }
}

}  // namespace
}  // namespace accounts_pane_test

namespace accounts_pane_test {
namespace {

// The whole root in a loop: the factory builds this pane for its section, and a password typed into
// its form reaches neither the root's state snapshot nor the frame's document.
using settings::accounts::AccountKind;
using settings::panes::testing::find_widget;

// Drives the real root through a frame loop, opens the accounts section and an Add form by
// request, then types into the password field with pointer and text events.
TEST_F(AccountsPaneTest, TheRootsSnapshotNeverHoldsATypedPassword) {
  auto& root = harness_.app();
  orvo_ui::OffscreenBackend backend(1280, 800);
  orvo_ui::App app;
  orvo_ui::FrameLoop loop(backend, root, app, orvo_ui::TextRenderer::Metrics::Fixed);
  // The first frame builds the root before the section is changed.
  loop.frame(backend.take_events());
  (void)root.selection().publish(settings::sections::SettingsSection::ExternalAccounts);
  loop.frame(backend.take_events());
  using Request = settings::panes::AccountsRequest;
  // The Add request goes through the root's request cell, as an outside caller would send it.
  settings::panes::queue_accounts_request(root.accounts_request(), Request::Add{AccountKind::WebDav});
  loop.frame(backend.take_events());
  loop.frame(backend.take_events());

  auto* field = find_widget(root, "accounts.form.password");
  ASSERT_NE(field, nullptr);
  auto* pane = dynamic_cast<AccountsPane*>(find_widget_of_pane(root));
  ASSERT_NE(pane, nullptr);
  // A press and release at the field's centre give it focus for the text event that follows.
  const orvo_ui::Point at = field->get_rect().center();
  backend.push(orvo_ui::event::PointerButton{orvo_ui::MouseButton::Primary, true, at});
  backend.push(orvo_ui::event::PointerButton{orvo_ui::MouseButton::Primary, false, at});
  loop.frame(backend.take_events());
  const std::string typed = "RootPw-5150";
  backend.push(orvo_ui::event::TextInput{typed});
  loop.frame(backend.take_events());
  EXPECT_EQ(pane->form().password->copy().view(), typed);

  // The state snapshot is taken from the loop's own document, the one the frame produced.
  const auto snapshot = root.state_json(loop.document(), orvo_doc::kRoot);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->find(typed), std::string::npos);
  // The snapshot does contain the accounts section, so the password's absence is not due to an
  // empty snapshot.
  EXPECT_NE(snapshot->find("external_accounts"), std::string::npos);
}

}  // namespace
}  // namespace accounts_pane_test

// The root widget in the toolkit's frame loop: construction, the shell, section switches, the
// search query, scale changes, the narrow layout and the state snapshot.
#include <unistd.h>

#include <gtest/gtest.h>

#include "../device_local/fake_probe.h"
#include "accounts/store_access.h"
#include "orvo_doc/document.h"
#include "orvo_ui/widgets/text.h"
#include "root_support.h"
#include "section_matching.h"
#include "settings_app/pane_factory.h"

namespace settings::settings_app {
namespace {

using testing::all_ids;
using testing::RootInALoop;

using sections::testing::matching_ids;

// Linear search of the sidebar order by id; an id not in the sidebar gives nullopt.
std::optional<sections::SettingsSection> sidebar_section(std::string_view id) {
  for (sections::SettingsSection s : sections::SIDEBAR_ORDER) {
    if (s.id() == id) return s;
  }
  return std::nullopt;
}

// at(1) throws std::out_of_range when fewer than two ids are given; callers assert at least two
// matches first.
sections::SettingsSection second_match(const std::vector<std::string>& ids) { return *sidebar_section(ids.at(1)); }

// Finds the shell child that is the current content and asks it for its descriptor through the
// mutable child list; with no shell, or no child matching, there is nothing shown.
std::optional<orvo_ui::PaneDescriptor> shown_pane(SettingsApp& root) {
  if (!root.shell_mut()) return std::nullopt;
  for (orvo_ui::Widget* child : root.shell_mut()->children_mut()) {
    if (child == root.shell()->content()) return child->pane_descriptor();
  }
  return std::nullopt;
}

TEST(SettingsAppState, AFreshRootHasNoShellAndIdleCells) {
  // Nothing has been synced or laid out: no shell, no children, Network as the default section,
  // empty cells and a zero rect.
  SettingsApp root(std::nullopt);
  EXPECT_EQ(root.shell(), nullptr);
  EXPECT_TRUE(root.children().empty());
  EXPECT_EQ(root.section(), sections::SettingsSection::Network);
  EXPECT_EQ(root.search_query(), "");
  EXPECT_EQ(root.search_text().snapshot(), "");
  EXPECT_EQ(root.selection().snapshot(), std::nullopt);
  EXPECT_EQ(root.device_mesh_operation().snapshot(), std::nullopt);
  EXPECT_TRUE(root.accounts_request().snapshot().empty());
  EXPECT_EQ(root.pane_operation().snapshot(), std::nullopt);
  EXPECT_TRUE(std::holds_alternative<panes::OperationStatus::Idle>(root.operation_status().snapshot()));
  EXPECT_EQ(root.pending_operation_key(), std::nullopt);
  EXPECT_FALSE(root.operation_running());
  EXPECT_FALSE(root.structure_dirty());
  EXPECT_EQ(root.scale(), 1.0f);
  EXPECT_EQ(root.get_rect(), orvo_ui::Rect{});
  EXPECT_TRUE(root.accounts().empty());
  EXPECT_TRUE(root.account_check());
  EXPECT_EQ(root.search_catalog().name(), "Personal Settings");
  EXPECT_EQ(root.name(), "SettingsApp");
  EXPECT_EQ(root.type_name(), "settings::settings_app::SettingsApp");
  auto node = root.accessibility();
  ASSERT_TRUE(node);
  EXPECT_EQ(node->label, "Settings");
  EXPECT_EQ(node->id, "settings.app");
}

TEST(SettingsAppState, AMissingAccountsDirectoryGivesAnEmptyList) {
  // A directory that does not exist is read as no accounts, both at construction and on reload.
  SettingsApp root(std::filesystem::path("/nonexistent/accounts"));
  EXPECT_TRUE(root.accounts().empty());
  root.reload_accounts();
  EXPECT_TRUE(root.accounts().empty());
}

TEST(SettingsAppState, ReloadingPicksUpAccountsAddedToTheStore) {
  // The process id keeps concurrent runs apart, and the remove_all first clears anything a
  // previous run of this process left.
  const auto dir = std::filesystem::temp_directory_path() / ("settings-root-accounts-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  SettingsApp root(dir);
  EXPECT_TRUE(root.accounts().empty());

  ::accounts::AccountStore store;
  // "b-second" is stored before "a-first", so the checks below show the store's order is kept
  // rather than sorted by id.
  for (const char* id : {"b-second", "a-first"}) {
    ::accounts::Account account;
    account.id = id;
    account.type_id = "webdav";
    store.accounts.push_back(account);
  }
  ASSERT_TRUE(settings::accounts::save_account_store(settings::accounts::StoresWriteLock{}, dir, store).has_value());
  root.reload_accounts();
  ASSERT_EQ(root.accounts().size(), 2u);
  EXPECT_EQ(root.accounts()[0].id, "b-second");
  EXPECT_EQ(root.accounts()[1].id, "a-first");
  // A root built after the save reads the store at construction, without a reload.
  EXPECT_EQ(SettingsApp(dir).accounts().size(), 2u);
  std::filesystem::remove_all(dir);
}

TEST(SettingsAppState, TwoRootsShareNoCells) {
  SettingsApp a(std::nullopt);
  SettingsApp b(std::nullopt);
  // Each root makes its own cells: a value published on `a` leaves `b`'s snapshots at their
  // defaults.
  EXPECT_FALSE(a.selection().shares_with(b.selection()));
  EXPECT_FALSE(a.search_text().shares_with(b.search_text()));
  EXPECT_FALSE(a.device_mesh_operation().shares_with(b.device_mesh_operation()));
  EXPECT_FALSE(a.accounts_request().shares_with(b.accounts_request()));
  EXPECT_FALSE(a.operation_status().shares_with(b.operation_status()));
  EXPECT_FALSE(a.pane_operation().shares_with(b.pane_operation()));
  EXPECT_FALSE(a.search_catalog().shares_with(b.search_catalog()));
  a.selection().publish(sections::SettingsSection::About);
  a.search_text().publish("wifi");
  EXPECT_EQ(b.selection().snapshot(), std::nullopt);
  EXPECT_EQ(b.search_text().snapshot(), "");
}

TEST(SettingsAppState, DeclaresTheSeventeenOperationKindsInOrder) {
  SettingsApp root(std::nullopt);
  auto kinds = root.operation_kinds();
  // The handler list has one entry per declared kind, 17 of each.
  ASSERT_EQ(kinds.size(), 17u);
  EXPECT_EQ(kinds.front(), "settings.open-pane");
  EXPECT_EQ(kinds[1], "settings.account-operation");
  EXPECT_EQ(kinds.back(), "settings.agent-provider-operation");
  EXPECT_EQ(root.resource_operation_handlers().size(), 17u);
}

TEST(SettingsAppState, SelectionAndQueryBeforeTheFirstLayoutShapeTheFirstShell) {
  SettingsApp root(std::nullopt);
  root.selection().publish(sections::SettingsSection::Power);
  root.search_text().publish("bat");
  orvo_ui::SyncContext sync;
  // Sync takes the published selection and query into the root and drains the selection cell,
  // leaving its snapshot empty.
  root.sync(sync);
  EXPECT_EQ(root.section(), sections::SettingsSection::Power);
  EXPECT_EQ(root.search_query(), "bat");
  EXPECT_EQ(root.selection().snapshot(), std::nullopt);
  // The dirty flag is set once by that change; taking it clears it, so a second take returns
  // false.
  EXPECT_TRUE(root.take_structure_dirty());
  EXPECT_FALSE(root.take_structure_dirty());
  // Sync alone builds no shell; the shell comes with layout, so the snapshot below still reports
  // not ready with a zero root rect.
  EXPECT_EQ(root.shell(), nullptr);

  const orvo_doc::Document empty;
  auto state = nlohmann::json::parse(*root.state_json(empty, orvo_doc::kRoot));
  EXPECT_EQ(state["ready"], false);
  EXPECT_EQ(state["root_rect"], nlohmann::json::parse("[0.0,0.0,0.0,0.0]"));
  EXPECT_EQ(state["narrow"], false);
  EXPECT_EQ(state["sidebar_open"], false);
  EXPECT_EQ(state["selected_category"], "power");
  EXPECT_EQ(state["rendered_result_count"], 0);

  RootInALoop run;
  run.root().selection().publish(sections::SettingsSection::Power);
  // A selection published before the first frame decides which page that frame's shell shows.
  run.frame();
  EXPECT_EQ(shown_pane(run.root())->id, "power");
}

TEST(RootInTheLoop, TheFirstFrameShowsAllSectionsAndTheNetworkPage) {
  RootInALoop run;
  auto before = run.state();
  // Before any frame the loop has laid nothing out, so the snapshot says not ready.
  EXPECT_EQ(before["ready"], false);
  run.frame();
  auto state = run.state();
  EXPECT_EQ(state["app"], "so.orvo.settings");
  EXPECT_EQ(state["search_id"], "settings.search");
  EXPECT_EQ(state["rendered_category_ids"], all_ids());
  // With an empty query every sidebar section is listed, in sidebar order, and the count is 22.
  EXPECT_EQ(state["rendered_result_count"], 22);
  EXPECT_EQ(state["selected_category"], "network");
  EXPECT_EQ(state["root_rect"], nlohmann::json::parse("[0.0,0.0,1280.0,800.0]"));
  EXPECT_EQ(state["narrow"], false);
  EXPECT_EQ(state["sidebar_open"], true);
  EXPECT_EQ(state["ready"], true);
  EXPECT_EQ(state["search_widget_text"], "");
  EXPECT_EQ(state["search_focused"], false);
  EXPECT_EQ(shown_pane(run.root())->title, "Network");
  ASSERT_NE(run.root().shell(), nullptr);
  EXPECT_GT(run.root().shell()->content_width(), 0);
}

TEST(RootInTheLoop, ClickingARowSwitchesThePageAndReselectingChangesNothing) {
  RootInALoop run;
  run.frame();
  run.run(run.click_row(sections::SettingsSection::Bluetooth));
  EXPECT_EQ(run.state()["selected_category"], "bluetooth");
  EXPECT_EQ(shown_pane(run.root())->title, "Bluetooth");
  EXPECT_TRUE(run.row(sections::SettingsSection::Bluetooth)->selected());
  EXPECT_EQ(run.root().selection().snapshot(), std::nullopt);

  const orvo_ui::Widget* page = run.root().shell()->content();
  const orvo_ui::Widget* nav = run.root().shell()->nav();
  // Clicking the already selected row keeps both the content and the navigation widgets the same
  // objects and leaves the structure clean.
  run.run(run.click_row(sections::SettingsSection::Bluetooth));
  EXPECT_EQ(run.root().shell()->content(), page);
  EXPECT_EQ(run.root().shell()->nav(), nav);
  EXPECT_EQ(run.root().selection().snapshot(), std::nullopt);
  EXPECT_FALSE(run.root().take_structure_dirty());

  run.run(run.click_row(sections::SettingsSection::Displays));
  EXPECT_EQ(run.state()["selected_category"], "displays");
  EXPECT_EQ(shown_pane(run.root())->subtitle, sections::SettingsSection(sections::SettingsSection::Displays).description());
}

TEST(RootInTheLoop, AQueryShowsOnlyMatchesAndClearingItShowsAllAgain) {
  RootInALoop run;
  run.frame();
  // The row width is taken before any query, to compare result rows against it later.
  const double grouped_row_width = run.row(sections::SettingsSection::Bluetooth)->get_rect().width();
  EXPECT_GT(grouped_row_width, 200);
  const orvo_ui::Widget* page = run.root().shell()->content();
  // The click focuses the search field so the following text lands in it; "dev" is three bytes,
  // hence caret byte 3.
  run.run(run.click_search_field() + "\ntext dev");
  auto state = run.state();
  const auto matches = matching_ids("dev");
  // Between 2 and 21 matches, so the query narrows the list without emptying it and the second
  // match exists.
  ASSERT_GE(matches.size(), 2u);
  ASSERT_LT(matches.size(), 22u);
  EXPECT_EQ(state["synchronized_search_query"], "dev");
  EXPECT_EQ(state["local_search_text"], "dev");
  EXPECT_EQ(state["search_widget_text"], "dev");
  EXPECT_EQ(state["search_caret_byte"], 3);
  EXPECT_EQ(state["search_focused"], true);
  EXPECT_EQ(state["rendered_category_ids"], matches);
  // Result rows are as wide as the grouped rows were.
  EXPECT_EQ(run.row(second_match(matches))->get_rect().width(), grouped_row_width);
  // A query change rebuilds only the sidebar.
  EXPECT_EQ(run.root().shell()->content(), page);
  const orvo_ui::Widget* nav = run.root().shell()->nav();
  // A frame with the query unchanged keeps the navigation widget as well.
  run.frame();
  EXPECT_EQ(run.root().shell()->nav(), nav);

  // A result row opens its section.
  const sections::SettingsSection second = *sidebar_section(matches[1]);
  run.run(run.click_row(second));
  EXPECT_EQ(run.state()["selected_category"], matches[1]);
  // Opening a result keeps the query, so the filtered list stays.
  EXPECT_EQ(run.state()["rendered_category_ids"], matches);

  // Three backspaces remove the three bytes of "dev"; the empty query restores every section.
  run.run(run.click_search_field() + "\nkey backspace\nkey backspace\nkey backspace");
  EXPECT_EQ(run.state()["synchronized_search_query"], "");
  EXPECT_EQ(run.state()["rendered_category_ids"], all_ids());
}

TEST(RootInTheLoop, AScaleChangeRebuildsTheShellAndKeepsQueryAndSection) {
  RootInALoop run;
  run.frame();
  run.run(run.click_search_field() + "\ntext sound");
  run.run(run.click_row(sections::SettingsSection::Sound));
  // A stand-in takes the page's place: only a shell made again builds the page anew from the
  // section. (An address could not tell: a page made again may take the memory of the one it
  // replaces.)
  run.root().shell_mut()->set_content(std::make_unique<orvo_ui::Text>("not made again"));
  // Scale 2.0 rebuilds the shell from the current section and query, which both survive the
  // rebuild.
  run.backend().set_scale(2.0);
  run.frame();
  EXPECT_EQ(run.root().scale(), 2.0f);
  ASSERT_TRUE(shown_pane(run.root()).has_value()) << "the page is made again";
  EXPECT_EQ(shown_pane(run.root())->id, "sound");
  auto state = run.state();
  EXPECT_EQ(state["synchronized_search_query"], "sound");
  EXPECT_EQ(state["selected_category"], "sound");
  EXPECT_EQ(state["rendered_category_ids"], matching_ids("sound"));
  EXPECT_EQ(state["search_widget_text"], "sound");
  // The same scale again keeps the shell.
  const orvo_ui::Widget* page = run.root().shell()->content();
  // A resize at the same scale keeps the shell, and with it the content object.
  run.run("resize 1200 800");
  EXPECT_EQ(run.root().shell()->content(), page);
}

TEST(RootInTheLoop, ANarrowWindowHidesTheNavigationAfterASelection) {
  // A 600-point-wide window is laid out narrow; the navigation starts open and closes once a
  // section is chosen.
  RootInALoop run(600, 800);
  run.frame();
  auto state = run.state();
  EXPECT_EQ(state["narrow"], true);
  EXPECT_EQ(state["sidebar_open"], true);
  run.run(run.click_row(sections::SettingsSection::Printers));
  state = run.state();
  EXPECT_EQ(state["selected_category"], "printers");
  EXPECT_EQ(state["narrow"], true);
  EXPECT_EQ(state["sidebar_open"], false);
  // Widening to 1280 leaves the narrow layout and reopens the navigation.
  run.run("resize 1280 800");
  state = run.state();
  EXPECT_EQ(state["narrow"], false);
  EXPECT_EQ(state["sidebar_open"], true);
}

TEST(RootStateSnapshot, HasTheTwentyKeysInOrder) {
  RootInALoop run;
  run.frame();
  auto text = *run.root().state_json(run.loop().document(), orvo_doc::kRoot);
  // ordered_json keeps keys in the order they appear in the text, whereas plain json would sort
  // them, which is what lets this check the order.
  auto state = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (auto it = state.begin(); it != state.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "app", "search_id", "ready", "local_search_text", "synchronized_search_query",
                      "search_widget_text", "search_caret_byte", "search_focused", "search_rect", "root_rect",
                      "selected_category", "rendered_result_count", "rendered_category_ids", "narrow",
                      "sidebar_open", "document_root", "document_actor", "document_witness_kind",
                      "effective_document_heads", "original_pending_ops"}));
}

TEST(RootStateSnapshot, ReadsTheDocumentThroughAClone) {
  SettingsApp root(std::nullopt);
  orvo_doc::Document doc;
  // One committed put and three uncommitted ones, so the document has exactly three pending
  // operations.
  ASSERT_TRUE(doc.put(orvo_doc::kRoot, "a", orvo_doc::ScalarValue::int64(1)).has_value());
  doc.commit();
  for (const char* key : {"b", "c", "d"}) {
    ASSERT_TRUE(doc.put(orvo_doc::kRoot, key, orvo_doc::ScalarValue::boolean(true)).has_value());
  }
  auto state = nlohmann::json::parse(*root.state_json(doc, orvo_doc::kRoot));
  EXPECT_EQ(state["original_pending_ops"], 3);
  // The document still has its three pending operations after the snapshot, so reading it did not
  // commit them.
  EXPECT_EQ(doc.pending_ops(), 3u);
  EXPECT_EQ(state["document_root"], "Root");
  EXPECT_EQ(state["document_actor"], doc.actor_id().to_hex_string());
  EXPECT_EQ(state["document_witness_kind"], "effective_heads_on_disposable_clone");
  auto clone = doc.clone();
  auto heads = clone.get_heads();
  ASSERT_EQ(heads.size(), 1u);
  // The expected head is read from another clone taken the same way, and there is exactly one.
  EXPECT_EQ(state["effective_document_heads"], (std::vector<std::string>{heads[0].to_hex()}));
}

// Another section chosen just as an operation is handed over: the page shown now cannot carry it
// out, so it ends at once with that sentence instead of waiting for the caller to give up, and the
// runner is free for the next one.
TEST(RootOperations, AnOperationThePageShownCannotCarryOutEndsAtOnce) {
  RootInALoop root;
  SettingsApp& app = root.root();
  // The fake probe is set before the first frame builds the page.
  app.set_device_probe(std::make_shared<device_local::testing::FakeProbe>());
  root.frame();
  orvo_ui::RequestId id{};
  // The request id is all zero apart from its first byte, 7.
  id[0] = 7;
  ASSERT_EQ(app.start_resource_operation_with_document(id, orvo_ui::OperationClass::Effect, "settings.bluetooth-operation",
                                                       R"({"SetPowered":{"enabled":true}})", nullptr),
            orvo_ui::StartAnswer(orvo_ui::start::InFlight{}));
  // value_or gives an empty key when none is pending, and the Failed status below is compared with
  // that key.
  const std::string key = app.pending_operation_key().value_or("");
  (void)app.selection().publish(sections::SettingsSection::Network);
  root.frame();
  EXPECT_EQ(app.section(), sections::SettingsSection::Network);
  EXPECT_EQ(app.operation_status().snapshot(),
            panes::OperationStatus(panes::OperationStatus::Failed{key, "This page cannot carry out this operation."}));
  EXPECT_FALSE(app.pane_operation().snapshot().has_value());
  // The failure is also handed out as the request's completion, with the same sentence.
  const auto ended = app.poll_operation_results(id, false);
  ASSERT_TRUE(ended.has_value());
  const auto* failed = std::get_if<orvo_ui::completion::Failed>(&*ended);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->message, "This page cannot carry out this operation.");
  EXPECT_FALSE(app.operation_running());
}

}  // namespace
}  // namespace settings::settings_app

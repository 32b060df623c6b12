// The Apps & Files pane against a temporary home: the kinds and labels it offers (the same as the
// catalogue's), what it publishes, emits, adopts and saves on each pass, and a store it cannot save.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../catalogues_lists/catalogue_fixture.h"
#include "harness/pane_harness.h"
#include "harness/pane_home.h"
#include "orvo_doc/document.h"
#include "orvo_ui/widgets/dropdown.h"
#include "panes/personal_apps/personal_apps_pane.h"
#include "services/installed_apps.h"

namespace settings::panes::personal_apps {
namespace {

using desktop_policy::defaults::AppCandidate;
using desktop_policy::defaults::DefaultsPaths;
using desktop_policy::defaults::PersonalDefaults;
using orvo_doc::ScalarValue;
using testing::PaneHarness;

// Paths are relative to the harness home.
constexpr std::string_view kStoreFile = "config/orvo/personal-defaults.json";
constexpr std::string_view kMimeapps = "config/mimeapps.list";
// kTextKey holds the published setting; kTextEdit holds what the dropdown shows and what the user
// picks.
constexpr std::string_view kTextKey = "default_apps.mime.text/plain";
constexpr std::string_view kTextEdit = "default_apps.mime.text/plain.edit";
// Choice labels are the name, an em dash and the id, the form app_choice_label produces.
const std::string kAlpha = "Alpha \u2014 org.example.Alpha";
const std::string kBeta = "Beta \u2014 org.example.Beta";

// Both candidates handle text/plain; only Beta also handles https.
const std::vector<AppCandidate> kCandidates{
    {"org.example.Alpha", "Alpha", {"mime:text/plain"}},
    {"org.example.Beta", "Beta", {"mime:text/plain", "scheme:https"}},
};

desktop_entry::DesktopEntry entry(std::string id, std::string name, std::vector<std::string> types) {
  return desktop_entry::DesktopEntry{std::move(id), std::move(name), std::move(types)};
}

// The harness comes first so its home exists before the store is written and before the pane loads
// the personal defaults.
struct PaneFixture {
  PaneHarness harness;
  orvo_doc::Document document;
  std::unique_ptr<PersonalAppsPane> pane;

  // `store`: the personal-defaults file, none for no file.
  explicit PaneFixture(std::optional<std::string_view> store = R"({"mime:text/plain": "org.example.Alpha"})") {
    if (store) harness.home().write(kStoreFile, *store);
    pane = std::make_unique<PersonalAppsPane>(kCandidates, PersonalDefaults::load());
  }
  void pass() { PaneHarness::pass(*pane, &document); }
  void put(std::string_view key, std::string value) {
    ASSERT_TRUE(document.put(orvo_doc::kRoot, key, ScalarValue::str(std::move(value))));
  }
  std::optional<std::string> get(std::string_view key) {
    auto value = document.get(orvo_doc::kRoot, key);
    // Gives nullopt for a missing key, an empty value or a value that is not a string.
    if (!value || !*value) return std::nullopt;
    const auto* text = std::get<ScalarValue>(**value).as_str();
    return text ? std::optional<std::string>(*text) : std::nullopt;
  }
  // Loads the store afresh on each call, so it shows what the pane last saved to disk.
  std::optional<std::string> stored(std::string_view kind) { return PersonalDefaults::load().get(kind); }
  std::string last_emitted() {
    const auto& last = pane->action_host().last_action;
    // Empty when the pane has emitted no action.
    return last ? last->payload : std::string();
  }
};

TEST(PersonalAppsCandidates, KindsKeysAndIdsAndTheCatalogueAgrees) {
  // Pad lists text/plain twice and its https handler in x-scheme-handler form; Editor and Another
  // share a name.
  const std::vector<desktop_entry::DesktopEntry> entries{
      entry("org.example.Pad", "Pad", {"text/plain", "text/plain", "x-scheme-handler/https"}),
      entry("org.example.Editor", "Editor", {"text/plain"}),
      entry("org.example.Another", "Editor", {"text/plain"}),
  };
  const auto candidates = services::installed_gui_apps({}, entries);
  // Index 2 is Pad, so candidates are not kept in entry order; its duplicate type is dropped and
  // x-scheme-handler/https becomes scheme:https.
  EXPECT_EQ(candidates.at(2).handles, (std::vector<std::string>{"mime:text/plain", "scheme:https"}));
  // Kinds are gathered across all candidates without duplicates.
  EXPECT_EQ(services::default_app_kinds(candidates), (std::vector<std::string>{"mime:text/plain", "scheme:https"}));
  std::vector<std::string> labels;
  for (const auto& candidate : services::candidates_for_kind(candidates, "mime:text/plain")) {
    labels.push_back(services::app_choice_label(candidate));
  }
  // Same names order by id.
  EXPECT_EQ(labels, (std::vector<std::string>{"Editor \u2014 org.example.Another", "Editor \u2014 org.example.Editor",
                                              "Pad \u2014 org.example.Pad"}));
  // The key is "default_apps." plus the kind with its colon turned into a dot; the rest of the
  // MIME type is kept as it is.
  EXPECT_EQ(services::default_app_setting_key("mime:application/vnd.ms-excel"), "default_apps.mime.application/vnd.ms-excel");
  EXPECT_EQ(services::default_app_kind_of_key(candidates, "default_apps.scheme.https"), "scheme:https");
  // ftp is handled by no candidate, so the key maps to no kind.
  EXPECT_EQ(services::default_app_kind_of_key(candidates, "default_apps.scheme.ftp"), std::nullopt);

  PaneHarness harness;
  PersonalAppsPane pane(candidates, PersonalDefaults{});
  // Laying the pane out at 1280 by 800 builds the widgets find_widget looks for.
  testing::PaneInALoop ui(pane, 1280, 800);
  std::vector<std::pair<std::string, std::vector<std::string>>> in_pane;
  for (const auto& kind : pane.kinds()) {
    auto* dropdown = dynamic_cast<orvo_ui::Dropdown*>(testing::find_widget(pane, "personal-default." + kind));
    ASSERT_NE(dropdown, nullptr) << kind;
    in_pane.emplace_back(services::default_app_setting_key(kind), dropdown->choices());
  }
  catalogues::testing::Catalogue catalogue;
  catalogue.lists.apps = entries;
  std::vector<std::pair<std::string, std::vector<std::string>>> in_catalogue;
  // Each child of the catalogue's resource is one kind; its set-handler action names the setting
  // key in its payload and lists the allowed choices.
  for (const auto& child : catalogue.build(catalogues::default_apps_resource).children) {
    const auto& spec = catalogues::testing::action(child, "set-handler");
    const auto payload = nlohmann::json::parse(catalogues::testing::invoke(spec).payload);
    in_catalogue.emplace_back(payload.at("SetSetting").at("key").get<std::string>(), spec.params.at(0).allowed_values);
  }
  // The pane and the catalogue must agree on the kinds, their order and each kind's choices.
  EXPECT_EQ(in_pane, in_catalogue);
  EXPECT_EQ(in_pane.at(0).first, "default_apps.mime.text/plain");
}

TEST(PersonalAppsPane, PublishesOnceBeforeReconciling) {
  PaneFixture f;
  // A value already in the document is answered by the publication, not taken as a change.
  f.put(kTextKey, kBeta);
  f.pass();
  EXPECT_EQ(f.pane->emitted(), 1u);
  // The publication overwrites Beta with the stored Alpha in both keys, and the one emission is
  // that publication.
  EXPECT_EQ(f.get(kTextKey), kAlpha);
  EXPECT_EQ(f.get(kTextEdit), kAlpha);
  f.pass();
  f.pass();
  // Later passes see their own published value, so they neither emit nor save, and mimeapps.list
  // is never written.
  EXPECT_EQ(f.pane->emitted(), 1u);
  EXPECT_EQ(f.pane->saves(), 0u);
  EXPECT_EQ(f.stored("mime:text/plain"), "org.example.Alpha");
  EXPECT_FALSE(f.harness.home().read(kMimeapps));
}

TEST(PersonalAppsPane, ReconcilesTheSettingTheDropdownAndTheStore) {
  struct Case {
    const char* name;
    std::string_view key;  // written after the first pass
    std::string value;
    std::size_t emitted;  // beyond the publication
    std::optional<std::string> setting;
    std::string edit;
    std::string stored;
  };
  // Only a pick in the dropdown emits an action; a value written from elsewhere is adopted
  // silently. A bare id keeps the setting as written but the dropdown shows its label, and a value
  // naming no candidate is kept in the document while the store stays at Alpha.
  const Case cases[] = {
      {"the user picks in the dropdown", kTextEdit, kBeta, 1, kBeta, kBeta, "org.example.Beta"},
      {"a label from elsewhere", kTextKey, kBeta, 0, kBeta, kBeta, "org.example.Beta"},
      {"a bare id from elsewhere", kTextKey, "org.example.Beta", 0, "org.example.Beta", kBeta, "org.example.Beta"},
      {"a value naming no application", kTextKey, "Gone \u2014 org.gone", 0, "Gone \u2014 org.gone",
       "Gone \u2014 org.gone", "org.example.Alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaneFixture f;
    f.pass();
    f.put(c.key, c.value);
    // Five passes give the reconciliation time to settle before the checks.
    for (int i = 0; i < 5; ++i) f.pass();
    EXPECT_EQ(f.pane->emitted(), 1 + c.emitted);
    if (c.emitted) {
      EXPECT_NE(f.last_emitted().find(kBeta), std::string::npos) << f.last_emitted();
    }
    EXPECT_EQ(f.get(kTextKey), c.setting);
    EXPECT_EQ(f.get(kTextEdit), c.edit);
    EXPECT_EQ(f.stored("mime:text/plain"), c.stored);
    // A change is any stored value other than the starting Alpha; then exactly one save happens
    // and mimeapps.list names the chosen desktop file.
    const bool changed = c.stored != "org.example.Alpha";
    EXPECT_EQ(f.pane->saves(), changed ? 1u : 0u);
    EXPECT_EQ(f.harness.home().read(kMimeapps).has_value(), changed);
    if (changed) {
      EXPECT_EQ(f.harness.home().read(kMimeapps), "[Default Applications]\ntext/plain=org.example.Beta.desktop\n");
    }
  }
}

TEST(PersonalAppsPane, ADefaultThatIsNoLongerInstalledWritesNothing) {
  // org.example.Removed is not among the candidates.
  PaneFixture f(R"({"mime:text/plain": "org.example.Removed"})");
  f.pass();
  f.pass();
  // A stored default that no candidate matches is not published.
  EXPECT_EQ(f.pane->emitted(), 0u);
  EXPECT_EQ(f.get(kTextKey), std::nullopt);
  // The store file keeps its exact text.
  EXPECT_EQ(f.harness.home().read(kStoreFile), R"({"mime:text/plain": "org.example.Removed"})");
  EXPECT_FALSE(f.harness.home().read(kMimeapps));
  // The dropdown offers the first candidate until something is chosen.
  testing::PaneInALoop ui(*f.pane, 1280, 800);
  auto* dropdown = testing::find_widget(*f.pane, "personal-default.mime:text/plain");
  ASSERT_NE(dropdown, nullptr);
  EXPECT_EQ(dropdown->accessibility()->label, kAlpha);
}

TEST(PersonalAppsPane, AChoiceWithNothingPublishedYetIsEmitted) {
  PaneFixture f(std::nullopt);
  f.pass();
  // Nothing is stored, so there is no publication to emit.
  EXPECT_EQ(f.pane->emitted(), 0u);
  f.put(kTextEdit, kBeta);
  f.pass();
  f.pass();
  EXPECT_EQ(f.pane->emitted(), 1u);
  // The dropdown pick is copied into the setting as well as stored.
  EXPECT_EQ(f.get(kTextKey), kBeta);
  EXPECT_EQ(f.stored("mime:text/plain"), "org.example.Beta");
}

TEST(PersonalAppsPane, AFailedSaveWritesNothingAndIsRetriedAtTheNextChange) {
  PaneHarness harness;
  const auto config = harness.home().config();
  const DefaultsPaths paths{config / "orvo" / "personal-defaults.json", config / "mimeapps.list"};
  // A directory where the store file should be makes the save fail.
  std::filesystem::create_directories(paths.store);
  PersonalAppsPane pane(kCandidates, PersonalDefaults{}, paths);
  orvo_doc::Document document;
  ASSERT_TRUE(document.put(orvo_doc::kRoot, kTextKey, ScalarValue::str(kBeta)));
  PaneHarness::pass(pane, &document);
  // The failed attempt still counts as a save, and mimeapps.list is not written either.
  EXPECT_EQ(pane.saves(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(paths.store));
  EXPECT_FALSE(std::filesystem::exists(paths.mimeapps));

  // With the directory gone, the next changed setting makes the pane try again, and this time both
  // files are written.
  std::filesystem::remove(paths.store);
  ASSERT_TRUE(document.put(orvo_doc::kRoot, kTextKey, ScalarValue::str(kAlpha)));
  PaneHarness::pass(pane, &document);
  EXPECT_EQ(pane.saves(), 2u);
  EXPECT_EQ(PersonalDefaults::load_at(paths.store).get("mime:text/plain"), "org.example.Alpha");
  EXPECT_EQ(harness.home().read(kMimeapps), "[Default Applications]\ntext/plain=org.example.Alpha.desktop\n");
}

}  // namespace
}  // namespace settings::panes::personal_apps

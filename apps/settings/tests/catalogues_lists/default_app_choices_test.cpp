// The choices offered for each kind of file or link, from packages and desktop entries together:
// an entry of a package's id adds to the package's kinds, an id counts once (its first candidate),
// a package without a name takes the name another package gives its id, helpers stay out, and
// choices go by name, then id. Listing every kind at once gives what asking kind by kind gives.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/installed_apps.h"

namespace settings::services {
namespace {

using desktop_entry::DesktopEntry;
using desktop_policy::defaults::AppCandidate;
using launcher::manifest::Manifest;
using launcher::registry::InstalledPackage;

InstalledPackage listed_package(std::string id, Manifest manifest) {
  return InstalledPackage{id, "/packages/" + id, std::move(manifest)};
}

Manifest gui_manifest(std::string app_id, std::string name, std::vector<std::string> mime_types) {
  return Manifest{.app_id = std::move(app_id),
                  .name = std::move(name),
                  .entrypoints = {{"app", "bin/app"}},
                  .mime_types = std::move(mime_types)};
}

DesktopEntry listed_entry(std::string id, std::string name, std::vector<std::string> types, bool no_display = false) {
  return DesktopEntry{std::move(id), std::move(name), std::move(types), no_display, false};
}

std::vector<std::string> choice_ids(const std::vector<AppCandidate>& choices) {
  std::vector<std::string> out;
  for (const auto& choice : choices) out.push_back(choice.id);
  return out;
}

std::vector<std::string> choice_ids(const std::vector<const AppCandidate*>& choices) {
  std::vector<std::string> out;
  for (const auto* choice : choices) out.push_back(choice->id);
  return out;
}

TEST(DefaultAppChoices, EachKindListsItsApplicationsOnceByNameThenId) {
  const std::vector<InstalledPackage> packages{
      listed_package("org.example.Editor", gui_manifest("", "Editor", {"text/plain"})),
      // The same application again: the first package stands for it.
      listed_package("editor-beta", gui_manifest("org.example.Editor", "Editor Beta", {"text/csv"})),
      // No name: named by the package whose id is its application id.
      listed_package("viewer-pkg", gui_manifest("org.example.Viewer", "", {"image/png"})),
      listed_package("org.example.Viewer", Manifest{.name = "Viewer Suite", .entrypoints = {{"service", std::nullopt}}}),
  };
  const std::vector<DesktopEntry> entries{
      listed_entry("org.example.Editor", "Old Editor", {"text/html"}),
      listed_entry("b.Notes", "Editor", {"text/plain", "text/plain"}),
      listed_entry("helper", "Helper", {"text/plain"}, true),
      listed_entry("a.Zed", "Zed", {"text/plain", "image/png"}),
  };
  const auto candidates = installed_gui_apps(packages, entries);

  struct Expected {
    std::string kind;
    std::vector<std::string> ids;
  };
  const std::vector<Expected> expected{
      {"mime:image/png", {"org.example.Viewer", "a.Zed"}},
      {"mime:text/html", {"org.example.Editor"}},
      {"mime:text/plain", {"b.Notes", "org.example.Editor", "a.Zed"}},
  };
  const auto by_kind = choices_by_kind(candidates);
  ASSERT_EQ(by_kind.size(), expected.size());
  EXPECT_EQ(default_app_kinds(candidates), (std::vector<std::string>{"mime:image/png", "mime:text/html", "mime:text/plain"}));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].kind);
    EXPECT_EQ(by_kind[i].kind, expected[i].kind);
    EXPECT_EQ(choice_ids(by_kind[i].choices), expected[i].ids);
    EXPECT_EQ(choice_ids(candidates_for_kind(candidates, expected[i].kind)), expected[i].ids);
  }
  EXPECT_EQ(by_kind[0].choices[0]->name, "Viewer Suite");

  // Candidates made elsewhere may repeat an id or a kind: the first candidate of an id stands.
  const std::vector<AppCandidate> repeated{
      {"dup", "Beta", {"mime:text/plain"}},
      {"dup", "Alpha", {"mime:text/plain"}},
      {"c", "Alpha", {"mime:text/plain", "mime:text/plain"}},
  };
  const auto repeated_by_kind = choices_by_kind(repeated);
  ASSERT_EQ(repeated_by_kind.size(), 1u);
  EXPECT_EQ(choice_ids(repeated_by_kind[0].choices), (std::vector<std::string>{"c", "dup"}));
  EXPECT_EQ(repeated_by_kind[0].choices[1]->name, "Beta");
  const auto one_kind = candidates_for_kind(repeated, "mime:text/plain");
  EXPECT_EQ(choice_ids(one_kind), (std::vector<std::string>{"c", "dup"}));
  EXPECT_EQ(one_kind[1].name, "Beta");
}

}  // namespace
}  // namespace settings::services

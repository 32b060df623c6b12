/*
 * Lets each test build one settings section from data it controls. FakeLists answers the list
 * queries by returning copies of its public vectors, and Catalogue holds it beside the document,
 * preferences, accounts and the other query objects. A test fills those members first, since build
 * reads them only when it is called, then passes a section builder such as users_resource. invoke
 * and action then find an action on the result and show what it would send.
 */
#pragma once
// Builds one section against a settings document, a preferences record and a fake of the live lists.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "../support/resource_names.h"
#include "accounts/account.h"
#include "catalogues/queries/device_queries.h"
#include "catalogues/queries/input_queries.h"
#include "catalogues/queries/list_queries.h"
#include "catalogues/queries/media_queries.h"
#include "catalogues/queries/mesh_model_queries.h"
#include "catalogues/section_catalogues.h"
#include "orvo_actions/action_args.h"
#include "orvo_doc/document.h"
#include "preferences/records.h"

namespace settings::catalogues::testing {

// Each override returns a copy of its matching field, so the lists are exactly what the test
// stored there.
class FakeLists final : public queries::ListQueries {
 public:
  std::vector<queries::LocalUser> users;
  std::vector<desktop_entry::DesktopEntry> apps;
  desktop_policy::defaults::PersonalDefaults personal;
  std::vector<os_actions::printing::PrinterQueue> queues;
  std::vector<os_actions::printing::PrintJob> jobs;

  std::vector<queries::LocalUser> local_users() const override { return users; }
  std::vector<desktop_entry::DesktopEntry> desktop_apps() const override { return apps; }
  desktop_policy::defaults::PersonalDefaults personal_defaults() const override { return personal; }
  std::vector<os_actions::printing::PrinterQueue> printer_queues() const override { return queues; }
  std::vector<os_actions::printing::PrintJob> print_jobs() const override { return jobs; }
};

struct Catalogue {
  orvo_doc::Document document;
  preferences::Preferences preferences;
  std::vector<::accounts::Account> accounts;
  FakeLists lists;
  queries::DeviceQueries devices;
  queries::MediaQueries media;
  queries::InputQueries input;
  queries::MeshModelQueries mesh;

  template <class Builder>
  orvo_actions::Resource build(Builder builder) const {
    const CatalogueQueries queries{devices, media, input, lists, mesh};
    return builder(SectionInputs{document, preferences, accounts, queries});
  }

  void put(std::string_view key, bool value) {
    // ASSERT_TRUE may only be used in a function returning void; if the document rejects the put,
    // it fails the test and returns from put, not from the test body.
    ASSERT_TRUE(document.put(orvo_doc::kRoot, key, orvo_doc::ScalarValue::boolean(value)));
  }
  // Without this overload a string literal would pick the bool one, because pointer to bool is a
  // standard conversion while string_view needs a user-defined one.
  void put(std::string_view key, const char* value) {
    ASSERT_TRUE(document.put(orvo_doc::kRoot, key, orvo_doc::ScalarValue::str(value)));
  }
};

// What the action sends when invoked with the given arguments (JSON text), unchecked.
inline orvo_actions::EncodedAction invoke(const orvo_actions::ActionSpec& spec, const char* arguments = "{}") {
  return (*spec.encoder)(*orvo_actions::ActionArgs::parse(arguments));
}

inline const orvo_actions::ActionSpec& action(const orvo_actions::Resource& resource, std::string_view name) {
  const auto* spec = resource.find_action(name);
  // Throwing turns an absent or misspelt action into a failure that names both, such as no action
  // remove on settings.account:a1, instead of a null dereference.
  if (spec == nullptr) throw std::runtime_error("no action " + std::string(name) + " on " + resource.id);
  return *spec;
}

}  // namespace settings::catalogues::testing

/*
 * Gives the operation-intake tests a fixture whose SettingsApp is built on first use over the
 * accounts root that AccountsRoot provides, with system paths redirected to a config directory
 * under that same root. Tests hand it operations through start or account, which pass a one-byte
 * request id to start_resource_operation_with_document. They read completions back with wait_for,
 * which polls without cancelling. A test that needs its own account check must make its first
 * app() call with that check, and TearDown destroys the app before the path override and the root
 * it points into.
 */
#pragma once
// A root with its own accounts root and configuration directory, and short ways to hand it
// operations as the toolkit does.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "accounts_fixture.h"
#include "orvo_runtime/system_paths.h"
#include "orvo_testing/wait.h"
#include "settings_app/settings_app.h"

namespace settings::settings_app::testing {

inline constexpr auto kEffect = orvo_ui::OperationClass::Effect;
inline constexpr auto kNavigation = orvo_ui::OperationClass::Navigation;
// Setting is neither Effect nor Navigation, so routing tests use it as the class that an account
// operation never accepts.
inline constexpr auto kNoClass = orvo_ui::OperationClass::Setting;

inline orvo_ui::RequestId request(std::uint8_t n) { return orvo_ui::RequestId{n}; }

// Short builders for the StartAnswer variants, so the expected answers read as one call each.
inline orvo_ui::StartAnswer rejected(std::string message) { return orvo_ui::start::Rejected{std::move(message)}; }
inline orvo_ui::StartAnswer completed() { return orvo_ui::start::Completed{}; }

class RootIntake : public accounts_test::AccountsRoot {
 protected:
  void SetUp() override {
    AccountsRoot::SetUp();
    // The override maps "/" to the config directory for as long as paths_ holds it; resetting the
    // optional ends the redirection.
    paths_.emplace("/", root_ / "config");
  }
  void TearDown() override {
    // The app is destroyed first, then the path override, then the root, so the app never outlives
    // the directories it reads.
    app_.reset();
    paths_.reset();
    AccountsRoot::TearDown();
  }

  // Builds the app only on the first call. A check passed on any later call is ignored, and a null
  // check selects the constructor without one.
  SettingsApp& app(account_probe::AccountCheck check = nullptr) {
    if (!app_) {
      app_ = check ? std::make_unique<SettingsApp>(over_, std::move(check)) : std::make_unique<SettingsApp>(over_);
    }
    return *app_;
  }

  orvo_ui::StartAnswer start(orvo_ui::OperationClass cls, std::string_view kind, std::string_view payload,
                             std::uint8_t id = 1) {
    // Every request id is made from a single byte, so tests can number requests only from 0 to
    // 255.
    return app().start_resource_operation_with_document(request(id), cls, kind, payload, nullptr);
  }
  orvo_ui::StartAnswer account(orvo_ui::OperationClass cls, std::string_view payload, std::uint8_t id = 1) {
    return start(cls, "settings.account-operation", payload, id);
  }

  // Polls until the operation completes; none when it never does.
  std::optional<orvo_ui::OperationCompletion> wait_for(std::uint8_t id) {
    std::optional<orvo_ui::OperationCompletion> done;
    // Passing false polls without cancelling. The assignment inside the predicate keeps the last
    // poll's answer, so done holds the completion once wait_until stops.
    orvo_testing::wait_until([&] { return (done = app().poll_operation_results(request(id), false)).has_value(); });
    return done;
  }

  std::filesystem::path config_dir() const { return root_ / "config"; }

  std::unique_ptr<SettingsApp> app_;
  std::optional<system_paths::ScopedOverride> paths_;
};

}  // namespace settings::settings_app::testing

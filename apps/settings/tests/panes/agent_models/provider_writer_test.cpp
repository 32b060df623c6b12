// The provider configuration has one writer: the page's "Save details" and the local model server's
// profile wait for it off the interface thread, and the running application, driven by several
// programs at once through its door, keeps every change it answered "Done." for while providers are
// removed and added beside them.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../door/offscreen_app.h"
#include "accounts/secret_vault.h"
#include "agent_provider_config/provider_config.h"
#include "harness/pane_home.h"
#include "orvo_model_gateway/api_keys.h"
#include "orvo_runtime/atomic_file.h"
#include "orvo_runtime/system_paths.h"
#include "orvo_testing/scoped_env.h"
#include "orvo_testing/wait.h"
#include "panes/agent_models/providers.h"

namespace settings::panes::agent_models::provider_writer_tests {
namespace {

using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderConfigWriteLock;
using agent_provider_config::ProviderProfile;

ProviderProfile profile(std::string id) {
  ProviderProfile p;
  p.id = std::move(id);
  p.label = "Label of " + p.id;
  p.endpoint = "https://" + p.id + ".example";
  return p;
}

TEST(ProviderWriterOnThePage, ChangesFindingTheWriterTakenAreMadeWhenItIsFree) {
  testing::PaneHome home;
  ::accounts::vault::LocalKeyOnly local_key_only;
  ProviderConfig config;
  config.profiles = {profile("work")};
  ASSERT_TRUE(config.save(ProviderConfigWriteLock{}).has_value());
  const std::string before = *atomic_file::read_existing(*ProviderConfig::path()).value();
  ProviderFormInputs inputs;
  inputs.label.publish("Work 2");
  inputs.endpoint.publish("https://llm2.example/v1");
  NoticeCell notice;
  services::InstalledLocalModel served;
  served.package.id = "tiny";
  served.package.name = "Tiny";
  served.phase = services::phase::Ready{true, services::LocalModelEndpoint{"http://127.0.0.1:8000/v1", "tiny"}};

  std::optional<ProviderConfigWriteLock> held(std::in_place);
  // Both return at once (the interface thread never waits for the writer) and write nothing yet;
  // the save says it is waiting, so no earlier sentence stands for it.
  save_provider_details("work", inputs, notice);
  sync_local_model_provider(std::vector{served});
  ASSERT_TRUE(notice.snapshot().has_value());
  EXPECT_EQ(notice.snapshot()->sentence, "Saving provider details…");
  EXPECT_EQ(*atomic_file::read_existing(*ProviderConfig::path()).value(), before);
  // What is typed after the press is not that save's.
  inputs.label.publish("Typed later");

  held.reset();
  ASSERT_TRUE(orvo_testing::wait_until([&] { return notice.snapshot().has_value() && provider_writer_idle(); }));
  EXPECT_EQ(notice.snapshot()->sentence, "Provider details saved.");
  const ProviderConfig stored = ProviderConfig::try_load().value();
  ASSERT_NE(stored.find("work"), nullptr);
  EXPECT_EQ(stored.find("work")->label, "Work 2");
  const ProviderProfile* local = stored.find(agent_provider_config::kLocalVllmProviderId);
  ASSERT_NE(local, nullptr) << "the local profile is written in its turn";
  EXPECT_TRUE(local->enabled);
}

// Several programs at the door at once, each waiting for its answer before its next request.
class DoorClients {
 public:
  // What one program asks: the resource, the action and its arguments; answers whether the
  // application answered "Done.", and else its answer.
  using Invoke = std::function<std::pair<bool, std::string>(std::string_view, std::string_view, nlohmann::json)>;

  explicit DoorClients(const door_tests::OffscreenApp& app) : app_(app) {}
  ~DoorClients() { join(); }

  void run(std::function<void(const Invoke&)> client) {
    threads_.emplace_back([this, client = std::move(client)] {
      client([this](std::string_view resource, std::string_view action, nlohmann::json arguments) {
        const nlohmann::json request = {{"request", "invoke"},     {"resource", resource},
                                        {"action", action},        {"arguments", std::move(arguments)},
                                        {"timeout_ms", 60000}};
        const auto answer = app_.door_request(request.dump());
        ++answers_;
        if (!answer) return std::pair<bool, std::string>{false, "(no answer)"};
        const auto parsed = nlohmann::json::parse(*answer, nullptr, false);
        const bool done = parsed.is_object() && parsed.value("ok", false) && parsed.value("message", "") == "Done.";
        return std::pair<bool, std::string>{done, *answer};
      });
    });
  }
  void join() {
    for (auto& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }
  int answers() const { return answers_.load(); }

 private:
  const door_tests::OffscreenApp& app_;
  std::vector<std::thread> threads_;
  std::atomic<int> answers_{0};
};

std::string provider(std::string_view id) { return "settings.agent-provider:" + std::string(id); }

TEST(ProviderWriterEndToEnd, EveryChangeAnsweredDoneIsKeptWhileOthersAreRemovedAndAdded) {
  // No desktop keyring: the vault's key is kept in its own file, by the test and by the application.
  orvo_testing::ScopedEnv no_session_bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  door_tests::OffscreenApp app("{}");
  // This process reads and seeds the application's files.
  const system_paths::ScopedOverride paths("/", app.config());
  constexpr int kTogglers = 3;
  constexpr int kToggles = 10;
  constexpr int kEdits = 10;
  constexpr int kRemovals = 8;
  constexpr int kAdds = 4;
  const auto toggled = [](int i) { return "t" + std::to_string(i); };
  const auto removed = [](int i) { return "r" + std::to_string(i); };
  ProviderConfig config;
  for (int i = 0; i < kTogglers; ++i) config.profiles.push_back(profile(toggled(i)));
  config.profiles.push_back(profile("e0"));
  for (int i = 0; i < kRemovals; ++i) config.profiles.push_back(profile(removed(i)));
  ASSERT_TRUE(config.save(ProviderConfigWriteLock{}).has_value());
  ASSERT_TRUE(orvo_model_gateway::set_api_key("t0", orvo_secret::SecretString("sk-t0")).has_value());
  for (int i = 0; i < kRemovals; ++i) {
    ASSERT_TRUE(orvo_model_gateway::set_api_key(removed(i), orvo_secret::SecretString("sk-" + removed(i))).has_value());
  }
  ASSERT_TRUE(app.start()) << app.process().err();

  // What each program was last told "Done." for, and every answer that was not "Done.".
  std::vector<int> enabled(kTogglers, 1);
  std::string last_label;
  std::vector<std::string> refusals[4];
  int adds_done = 0;
  std::vector<std::string> removals_done;
  {
    DoorClients clients(app);
    for (int i = 0; i < kTogglers; ++i) {
      clients.run([&, i](const auto& invoke) {
        for (int n = 0; n < kToggles; ++n) {
          const auto [done, answer] = invoke(provider(toggled(i)), enabled[i] ? "disable" : "enable", nlohmann::json::object());
          if (done) {
            enabled[i] = enabled[i] ? 0 : 1;
          } else {
            refusals[0].push_back(toggled(i) + ": " + answer);
          }
        }
      });
    }
    clients.run([&](const auto& invoke) {
      for (int n = 0; n < kEdits; ++n) {
        const std::string label = "Edit " + std::to_string(n);
        const auto [done, answer] =
            invoke(provider("e0"), "set-details",
                   {{"label", label}, {"endpoint", "https://e" + std::to_string(n) + ".example"}});
        if (done) {
          last_label = label;
        } else {
          refusals[1].push_back(answer);
        }
      }
    });
    clients.run([&](const auto& invoke) {
      for (int i = 0; i < kRemovals; ++i) {
        const auto [done, answer] = invoke(provider(removed(i)), "remove", nlohmann::json::object());
        if (done) {
          removals_done.push_back(removed(i));
        } else {
          refusals[2].push_back(answer);
        }
      }
    });
    clients.run([&](const auto& invoke) {
      for (int n = 0; n < kAdds; ++n) {
        const auto [done, answer] = invoke("settings.section:agent_models", "add-anthropic", nlohmann::json::object());
        if (done) {
          ++adds_done;
        } else {
          refusals[3].push_back(answer);
        }
      }
    });
  }

  for (const auto& refused : refusals) EXPECT_TRUE(refused.empty()) << refused.front();
  const ProviderConfig stored = ProviderConfig::try_load().value();
  for (int i = 0; i < kTogglers; ++i) {
    ASSERT_NE(stored.find(toggled(i)), nullptr);
    EXPECT_EQ(stored.find(toggled(i))->enabled, enabled[i] != 0) << toggled(i) << " is not as last answered";
  }
  ASSERT_NE(stored.find("e0"), nullptr);
  EXPECT_EQ(stored.find("e0")->label, last_label);
  EXPECT_EQ(removals_done.size(), std::size_t{kRemovals});
  for (const auto& id : removals_done) {
    EXPECT_EQ(stored.find(id), nullptr) << id << " came back";
    EXPECT_FALSE(orvo_model_gateway::secret_configured(id)) << id << " kept its key";
  }
  EXPECT_TRUE(orvo_model_gateway::secret_configured("t0"));
  const auto added = std::count_if(stored.profiles.begin(), stored.profiles.end(), [](const ProviderProfile& p) {
    return p.protocol == agent_provider_config::ProviderProtocol::Anthropic;
  });
  EXPECT_EQ(added, adds_done);
  EXPECT_EQ(adds_done, kAdds);

  // Killed while changes are being made, the application leaves a whole file behind.
  {
    DoorClients clients(app);
    for (int i = 0; i < kTogglers; ++i) {
      clients.run([&, i](const auto& invoke) {
        for (int n = 0; n < kToggles; ++n) {
          (void)invoke(provider(toggled(i)), n % 2 ? "enable" : "disable", nlohmann::json::object());
        }
      });
    }
    ASSERT_TRUE(orvo_testing::wait_until([&] { return clients.answers() > 0; }));
    app.process().signal(SIGKILL);
    (void)app.process().wait();
  }
  const auto after_kill = ProviderConfig::try_load();
  ASSERT_TRUE(after_kill.has_value()) << after_kill.error();
  EXPECT_NE(after_kill->find("e0"), nullptr);
}

}  // namespace
}  // namespace settings::panes::agent_models::provider_writer_tests

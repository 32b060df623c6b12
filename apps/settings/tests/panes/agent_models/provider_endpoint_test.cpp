// A provider's address names a host that can be reached (a host name or an IP address, a port from 1
// to 65535), and its name and model id hold nothing invisible that makes them read otherwise than
// they are stored: refused alike from the page's form and from a request, with the reason.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "accounts/secret_vault.h"
#include "agent_provider_config/provider_config.h"
#include "harness/pane_home.h"
#include "orvo_runtime/atomic_file.h"
#include "panes/agent_models/providers.h"

namespace settings::panes::agent_models {
namespace {

using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderProfile;

// Each refusal below has the same wording whether it comes from kept_details or, after the form's
// "Provider details were not saved: " prefix, from save_provider_details.
constexpr std::string_view kBadHost = "the endpoint's host must be a host name or an IP address";
constexpr std::string_view kBadPort = "the endpoint's port must be a number from 1 to 65535";

// Each row goes down two paths: kept_details, and a real save through the form's inputs into a
// freshly written configuration file.
TEST(ProviderEndpoint, HostPortAndInvisibleCharactersAreCheckedFromTheFormAndFromARequest) {
  struct Row {
    std::string label;
    std::string endpoint;
    std::string model;
    // std::nullopt means the row must be accepted; otherwise it holds the exact reason expected.
    std::optional<std::string_view> refusal;
  };
  // The accepted rows show that upper case, a trailing dot on the host, a query, a fragment and a
  // bracketed IPv6 address all pass. A 64-letter label, a port of 0, an empty port or a port with
  // a plus sign are refused.
  const Row rows[] = {
      {"Lab", "https://llm.example.com/v1", "m", std::nullopt},
      {"Lab", "http://localhost:8000/v1", "m", std::nullopt},
      {"Lab", "https://LLM-2.Example.com.:443", "m", std::nullopt},
      {"Lab", "http://10.0.0.7:65535/v1?x=1", "m", std::nullopt},
      {"Lab", "http://[::1]:8000/v1", "m", std::nullopt},
      {"Lab", "https://[fd00::7]#top", "m", std::nullopt},
      {"Lab", "https://llm.exa mple.com/v1", "m", kBadHost},
      {"Lab", "https://llm_example.com", "m", kBadHost},
      {"Lab", "https://-llm.example.com", "m", kBadHost},
      {"Lab", "https://llm..example.com", "m", kBadHost},
      {"Lab", "https://" + std::string(64, 'a') + ".example", "m", kBadHost},
      {"Lab", "https://caf\u00e9.example", "m", kBadHost},
      {"Lab", "http://10.0.0.300:80", "m", kBadHost},
      {"Lab", "http://::1:8000", "m", kBadHost},
      {"Lab", "http://[::g]:8000", "m", kBadHost},
      {"Lab", "http://[::1]x", "m", kBadHost},
      {"Lab", "https://llm.example.com:99999/v1", "m", kBadPort},
      {"Lab", "https://llm.example.com:0", "m", kBadPort},
      {"Lab", "https://llm.example.com:/v1", "m", kBadPort},
      {"Lab", "https://llm.example.com:+80", "m", kBadPort},
      {"Lab", "https://[::1]:65536", "m", kBadPort},
      {"Lab\u202E", "https://llm.example.com", "m", "the provider name must not hold U+202E right-to-left override"},
      {"Lab\u2067x", "https://llm.example.com", "m", "the provider name must not hold U+2067 right-to-left isolate"},
      {"Lab", "https://llm.example.com", "m\u200F", "the model id must not hold U+200F right-to-left mark"},
      {"Lab", "https://llm.example.com", "m\u061C", "the model id must not hold U+061C arabic letter mark"},
  };

  testing::PaneHome home;
  ::accounts::vault::LocalKeyOnly local_key_only;
  for (const Row& row : rows) {
    // Failures name the row, since one loop checks all of them.
    SCOPED_TRACE(row.label + " " + row.endpoint + " " + row.model);
    const auto kept = agent_provider_config::kept_details(row.label, row.endpoint, row.model);
    // An accepted result maps to std::nullopt and a refused one to its error text, so both the
    // verdict and the wording must match the row.
    EXPECT_EQ(kept ? std::nullopt : std::optional<std::string>(kept.error()), row.refusal);

    // The "work" provider is written again for every row, so an endpoint saved by an earlier
    // accepted row is never the baseline for this one.
    ProviderProfile work;
    work.id = "work";
    work.label = "Work";
    work.endpoint = "https://llm.example/v1";
    ProviderConfig config;
    config.profiles = {work};
    ASSERT_TRUE(config.save(agent_provider_config::ProviderConfigWriteLock{}).has_value());
    const auto file = *ProviderConfig::path();
    // The bytes on disk before the save, so that a refusal can be shown to leave the file
    // untouched.
    const auto before = atomic_file::read_existing(file)->value_or("");
    ProviderFormInputs inputs;
    inputs.label.publish(row.label);
    inputs.endpoint.publish(row.endpoint);
    inputs.model.publish(row.model);
    NoticeCell notice;
    // The notice is read as soon as this returns, with no wait, so the test expects the answer to
    // be published by then.
    save_provider_details("work", inputs, notice);
    const auto answer = notice.snapshot();
    ASSERT_TRUE(answer.has_value());
    if (row.refusal) {
      EXPECT_EQ(answer->sentence, "Provider details were not saved: " + std::string(*row.refusal));
      EXPECT_EQ(atomic_file::read_existing(file)->value_or(""), before);
    } else {
      EXPECT_EQ(answer->sentence, "Provider details saved.");
      EXPECT_EQ(ProviderConfig::try_load()->find("work")->endpoint, row.endpoint);
    }
  }
}

}  // namespace
}  // namespace settings::panes::agent_models

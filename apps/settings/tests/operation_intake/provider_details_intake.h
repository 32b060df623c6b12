#pragma once
// A provider "work" in the providers file, and its details saved the two ways a person can: with
// "Save details" on the page, and in a request from outside.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent_provider_config/provider_config.h"
#include "intake_support.h"
#include "panes/agent_models/providers.h"

namespace settings::settings_app::testing {

inline constexpr std::string_view kProviderOperation = "settings.agent-provider-operation";
inline constexpr std::string_view kProviderEndpoint = "https://llm.example/v1";

class ProviderDetailsIntake : public RootIntake {
 protected:
  // The provider "work" as the user left it; answers the file's bytes.
  std::string seed() const {
    agent_provider_config::ProviderProfile work;
    work.id = "work";
    work.label = "Work";
    work.endpoint = std::string(kProviderEndpoint);
    work.enabled = true;
    work.models.push_back(agent_provider_config::ModelDescriptor::named("model-a"));
    work.model = "model-a";
    agent_provider_config::ProviderConfig config;
    config.profiles = {work};
    EXPECT_TRUE(config.save(agent_provider_config::ProviderConfigWriteLock{}).has_value());
    return file_bytes();
  }
  std::string file_bytes() const {
    return accounts_test::file_bytes(*agent_provider_config::ProviderConfig::path()).value_or("");
  }
  // The name of "work" in the file now.
  std::string stored_label() const {
    const auto config = agent_provider_config::ProviderConfig::try_load();
    const auto* work = config ? config->find("work") : nullptr;
    return work ? work->label : "(no provider)";
  }

  // "Save details" on the page; answers its sentence.
  static std::string from_the_page(const std::string& label, const std::string& model) {
    panes::agent_models::ProviderFormInputs inputs;
    inputs.label.publish(label);
    inputs.endpoint.publish(std::string(kProviderEndpoint));
    inputs.model.publish(model);
    panes::agent_models::NoticeCell notice;
    panes::agent_models::save_provider_details("work", inputs, notice);
    const auto answer = notice.snapshot();
    return answer ? answer->sentence : "(no answer)";
  }

  // The same details in a request from outside.
  orvo_ui::StartAnswer from_outside(const std::string& label, const std::string& model) {
    const nlohmann::json payload = {
        {"SetDetails", {{"id", "work"}, {"label", label}, {"endpoint", kProviderEndpoint}, {"model", model}}}};
    return start(kEffect, kProviderOperation, payload.dump());
  }
};

}  // namespace settings::settings_app::testing

// The details a request may set on a model provider: trimmed, within their limits, with no text that
// reads otherwise than it is stored, and never a password in the plain providers file.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "agent_provider_config/provider_config.h"

namespace {

namespace config = agent_provider_config;

TEST(ProviderDetails, AreTrimmedAndRefusedWhenTheyHideSomething) {
  struct Row {
    std::string label;
    std::string endpoint;
    std::optional<std::string> model;
    std::optional<std::string> refusal;
  };
  const Row rows[] = {
      {"Lab", "https://llm.example/v1", std::string(config::kMaxModelCharacters, 'm'), std::nullopt},
      {"Lab", "https://llm.example/v1", std::string(config::kMaxModelCharacters + 1, 'm'),
       "the model id is longer than 256 characters"},
      {"Lab", "https://user:pass@llm.example/v1", std::nullopt, std::string(config::kCredentialsInAddress)},
      {"Lab", "https://token@llm.example", std::nullopt, std::string(config::kCredentialsInAddress)},
      // An @ after the host belongs to the path or the query.
      {"Lab", "https://llm.example/v1/@team?by=a@b", std::nullopt, std::nullopt},
      {"Right\u202Eto left", "https://a", std::nullopt, "the provider name must not hold U+202E right-to-left override"},
      {"Isolate\u2066x\u2069", "https://a", std::nullopt, "the provider name must not hold U+2066 left-to-right isolate"},
      {"Mark\u200F", "https://a", std::nullopt, "the provider name must not hold U+200F right-to-left mark"},
      {"Arabic mark\u061C", "https://a", std::nullopt, "the provider name must not hold U+061C arabic letter mark"},
      {"Lab", "https://a/\u2028v1", std::nullopt, "the endpoint must not hold U+2028 line separator"},
      {"Lab", "https://a", "gpt\u2029x", "the model id must not hold U+2029 paragraph separator"},
      {"Lab", "https://a", "m\u202A", "the model id must not hold U+202A left-to-right embedding"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label + " " + row.endpoint.substr(0, 40));
    auto kept = config::kept_details(row.label, row.endpoint, row.model);
    EXPECT_EQ(kept ? std::nullopt : std::optional<std::string>(kept.error()), row.refusal);
  }

  const auto kept = config::kept_details(" \u00A0Work proxy\t", "  https://llm.example/v1 ", "  model-a  ");
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(*kept, (config::ProviderDetails{"Work proxy", "https://llm.example/v1", "model-a"}));
  const auto no_model = config::kept_details("Work", "https://llm.example", "   ");
  ASSERT_TRUE(no_model);
  EXPECT_EQ(no_model->model, std::nullopt);
}

}  // namespace

// The profile's local-model helpers, its label and checks, and storing API keys in the gateway's vault.
#include "provider_files.h"

namespace agent_provider_config {
namespace {

// local_vllm returns an optional profile that is of kind ThisDevice and starts disabled. Changing
// only the kind, or only the id, on a copy is enough to make is_local_vllm_candidate false, so
// both are required.
TEST(ProviderProfile, LocalVllmIsTheOnlyCandidate) {
  const auto local = ProviderProfile::local_vllm();
  ASSERT_TRUE(local.has_value());
  EXPECT_TRUE(local->is_local_vllm_candidate());
  EXPECT_EQ(local->kind, ProviderKind::ThisDevice);
  EXPECT_FALSE(local->enabled);
  ProviderProfile hosted_with_the_id = *local;
  hosted_with_the_id.kind = ProviderKind::Hosted;
  EXPECT_FALSE(hosted_with_the_id.is_local_vllm_candidate());
  ProviderProfile other_device = *local;
  other_device.id = "my-server";
  EXPECT_FALSE(other_device.is_local_vllm_candidate());
}

// A label of only a space and a tab counts as blank, so display_label falls back to the protocol's
// name; a label with text is returned as it is.
TEST(ProviderProfile, DisplayLabelFallsBackToTheProtocol) {
  ProviderProfile profile;
  profile.protocol = ProviderProtocol::Anthropic;
  profile.label = " \t";
  EXPECT_EQ(profile.display_label(), "Anthropic");
  profile.label = "Work";
  EXPECT_EQ(profile.display_label(), "Work");
}

// Each error is a pair of a profile id and a message, and the whole vector is compared, so order
// matters. The problems of each profile come first in profile order, then the repeated id,
// reported once for its two copies, then the default provider with an empty id. "blank" has no
// name and no endpoint.
TEST(ProviderConfigChecks, ValidationErrorsNameWhatToMend) {
  ProviderConfig config;
  ProviderProfile good;
  good.id = "good";
  good.label = "Good";
  good.endpoint = "https://example.test/v1";
  ProviderProfile blank;
  blank.id = "blank";
  blank.label = "  ";
  config.profiles = {good, blank, good};
  config.default_provider = "gone";
  using Errors = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(config.validation_errors(), (Errors{{"blank", "provider blank has no name"},
                                                {"blank", "provider blank has no endpoint"},
                                                {"good", "provider id good is used more than once"},
                                                {"", "the default provider gone is not configured"}}));
  // One well-formed profile whose id the default names leaves no errors.
  config.profiles = {good};
  config.default_provider = "good";
  EXPECT_TRUE(config.validation_errors().empty());
}

// write_config seeds the file with a secret reference and with keys ("future", "later") that the
// type does not hold. After one field is edited and saved, the reference and the unknown keys must
// still be in the written text, and a fresh load must equal the edited config.
TEST_F(ProviderFiles, SecretReferenceAndUnknownKeysSurviveASave) {
  write_config(
      R"({"profiles":[{"id":"p","label":"P","secret":{"vault":"model-gateway","name":"p"},"future":1}],"later":true})");
  auto config = ProviderConfig::try_load();
  ASSERT_TRUE(config.has_value()) << config.error();
  ASSERT_TRUE(config->profiles[0].secret.has_value());
  EXPECT_EQ(config->profiles[0].secret->vault, "model-gateway");
  config->profiles[0].label = "Q";
  ASSERT_TRUE(config->save(agent_provider_config::ProviderConfigWriteLock{}).has_value());
  const std::string saved = read(config_file());
  EXPECT_NE(saved.find(R"("secret":{"vault":"model-gateway","name":"p"})"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("later":true)"), std::string::npos) << saved;
  EXPECT_EQ(ProviderConfig::try_load(), config);
}

// The key is given with surrounding spaces and a newline, and the vault reads it back trimmed. The
// vault file allows only owner read and write (0600) and never holds the key as plain text. After
// removal, secret_configured is false again.
TEST_F(ProviderFiles, ApiKeysAreStoredEncryptedAndRemoved) {
  EXPECT_FALSE(orvo_model_gateway::secret_configured("p1"));
  ASSERT_TRUE(orvo_model_gateway::set_api_key("p1", orvo_secret::SecretString("  sk-test-123456\n")).has_value());
  EXPECT_TRUE(orvo_model_gateway::secret_configured("p1"));
  EXPECT_EQ(std::filesystem::status(gateway_vault_file()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0600));
  EXPECT_EQ(read(gateway_vault_file()).find("sk-test-123456"), std::string::npos);
  auto vault = accounts::vault::SecretVault::open_in(*orvo_model_gateway::vault_root());
  EXPECT_EQ(vault.get("p1")->secret.view(), "sk-test-123456");
  ASSERT_TRUE(orvo_model_gateway::remove_api_key("p1").has_value());
  EXPECT_FALSE(orvo_model_gateway::secret_configured("p1"));
}

// A key of only whitespace is refused with its own message before any vault file exists.
TEST_F(ProviderFiles, ABlankKeyOrAnUnreadableVaultStoresNothing) {
  EXPECT_EQ(orvo_model_gateway::set_api_key("p1", orvo_secret::SecretString(" \n")),
            std::unexpected(std::string("no API key was entered")));
  EXPECT_FALSE(std::filesystem::exists(gateway_vault_file()));
  std::filesystem::create_directories(gateway_vault_file().parent_path());
  // A vault file that cannot be read makes set_api_key fail with "the key vault could not be read:
  // " and leaves the file byte for byte as it was.
  std::ofstream(gateway_vault_file(), std::ios::binary) << "damaged";
  const auto stored = orvo_model_gateway::set_api_key("p1", orvo_secret::SecretString("sk-1"));
  ASSERT_FALSE(stored.has_value());
  EXPECT_TRUE(stored.error().starts_with("the key vault could not be read: ")) << stored.error();
  EXPECT_EQ(read(gateway_vault_file()), "damaged");
  EXPECT_FALSE(orvo_model_gateway::secret_configured("p1"));
}

}  // namespace
}  // namespace agent_provider_config

#pragma once
// The model gateway's API keys, one per provider id, kept encrypted in the gateway's own vault
// ("model-gateway/vault/vault.enc" in the Orvo configuration directory). The vault is separate from
// the accounts' vault so that a provider id can never name an account's credential. Changes from
// several threads are made one at a time. Every call may wait for the desktop's keyring (on the
// session bus): keep them off the interface thread.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "orvo_secret/secret_string.h"

namespace orvo_model_gateway {

// The configuration root of the gateway's vault (the vault lives in its "vault" directory); none
// without a configuration directory.
std::optional<std::filesystem::path> vault_root();

// Stores (or replaces) the key under the provider id, without the white space around it; the
// caller's copy is wiped either way. Errors: "no API key was entered" for a blank key, "no config
// dir", "the key vault could not be read: " and the reason (nothing is written then), or the vault's
// save error. It does not ask the provider configuration: a key a person gives for a provider goes
// through set_provider_api_key.
std::expected<void, std::string> set_api_key(std::string_view provider_id, orvo_secret::SecretString key);

// Why a provider's key was not stored: the provider is not in the provider configuration (none
// was, or a removal took it away), or the key was not stored (`error` says why).
enum class KeyRefusal : std::uint8_t { ProviderGone, NotStored };
struct KeyNotSaved {
  KeyRefusal refusal = KeyRefusal::NotStored;
  std::string error;
  bool operator==(const KeyNotSaved&) const = default;
};

// Stores the key of a provider of the configuration as set_api_key does, only when the provider is
// in the configuration file when its key is written. A removal of the provider under way
// (ProviderKeyRemoval) is waited for first, and the file is read while no other change of the vault
// runs: a key stored before a removal deletes the provider's key is deleted with it, and none is
// stored after. A configuration that cannot be read stores nothing (NotStored with its error).
std::expected<void, KeyNotSaved> set_provider_api_key(std::string_view provider_id, orvo_secret::SecretString key);

// Whether the vault holds a key for the provider (false when the vault cannot be read).
bool secret_configured(std::string_view provider_id);

// What a deletion found: the provider's key, or none to delete.
enum class KeyRemoved : std::uint8_t { Removed, NoneStored };

// Deletes the provider's key. A provider without a key counts as done (NoneStored). Errors: "no
// config dir", "the key vault could not be read: " and the reason (nothing is written then), or the
// vault's save error (the stored vault stays as it was).
std::expected<KeyRemoved, std::string> remove_api_key(std::string_view provider_id);

// A provider's removal from the deletion of its key until the removal has ended (this is dropped,
// once the profile has left the configuration file or the removal has failed): meanwhile a key
// saved for the provider (set_provider_api_key) waits, and is stored only when the provider is
// still in the configuration. The key goes first so that a profile whose key cannot be deleted
// stays, and the removal can be tried again. Any thread; it waits for the keyring only in `begin`.
class ProviderKeyRemoval {
 public:
  // Deletes the provider's key (errors as remove_api_key's; nothing is held then) and holds the
  // removal.
  static std::expected<ProviderKeyRemoval, std::string> begin(std::string provider_id);

  ProviderKeyRemoval(ProviderKeyRemoval&& other) noexcept;
  ProviderKeyRemoval& operator=(ProviderKeyRemoval&&) = delete;
  ~ProviderKeyRemoval();

 private:
  explicit ProviderKeyRemoval(std::string provider_id) : provider_id_(std::move(provider_id)) {}
  // None once moved from.
  std::optional<std::string> provider_id_;
};

}  // namespace orvo_model_gateway

#include "orvo_model_gateway/api_keys.h"

#include <condition_variable>
#include <mutex>
#include <set>

#include "accounts/paths.h"
#include "accounts/secret_vault.h"
#include "agent_provider_config/provider_config.h"
#include "orvo_runtime/text.h"

namespace orvo_model_gateway {

std::optional<std::filesystem::path> vault_root() {
  auto root = accounts::config_root();
  if (!root) return std::nullopt;
  return *root / "model-gateway";
}

namespace {

// A change reads the vault, changes it and saves it whole: two at once from different threads would
// lose one of them.
std::mutex& change_lock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// The providers whose removal has deleted their key and not yet ended. A removal is entered only
// while the change lock is held (its key is deleted then), so a key saver that holds the change lock
// and finds none for its provider stores before the next removal deletes; leaving takes only this
// registry's own lock, so a removal never ends waiting for another change's keyring.
struct Removals {
  std::mutex lock;
  std::condition_variable ended;
  std::multiset<std::string, std::less<>> held;
};

Removals& removals() {
  // Never destroyed: a removal's worker may still end while the process exits.
  static auto* registry = new Removals;
  return *registry;
}

bool removal_held(std::string_view provider_id) {
  std::lock_guard guard(removals().lock);
  return removals().held.contains(provider_id);
}

void wait_for_removal(std::string_view provider_id) {
  std::unique_lock guard(removals().lock);
  removals().ended.wait(guard, [&] { return !removals().held.contains(provider_id); });
}

std::expected<accounts::vault::SecretVault, std::string> open_readable_vault() {
  const auto root = vault_root();
  if (!root) return std::unexpected(std::string("no config dir"));
  auto vault = accounts::vault::SecretVault::open_in(*root);
  // A vault that cannot be read would lose every other key when saved over.
  if (vault.read_error()) return std::unexpected("the key vault could not be read: " + *vault.read_error());
  return vault;
}

std::expected<accounts::vault::Credential, std::string> entered_key(orvo_secret::SecretString key) {
  accounts::vault::Credential credential;
  credential.secret.assign(orvo_runtime::text::trim_ascii_whitespace(key.view()));
  key.wipe();
  if (credential.secret.empty()) return std::unexpected(std::string("no API key was entered"));
  return credential;
}

// The change lock held.
std::expected<void, std::string> store(std::string_view provider_id, accounts::vault::Credential credential) {
  auto vault = open_readable_vault();
  if (!vault) return std::unexpected(std::move(vault.error()));
  vault->put(provider_id, std::move(credential));
  return vault->try_save();
}

// The change lock held.
std::expected<KeyRemoved, std::string> remove(std::string_view provider_id) {
  auto vault = open_readable_vault();
  if (!vault) return std::unexpected(std::move(vault.error()));
  if (!vault->remove(provider_id)) return KeyRemoved::NoneStored;
  if (auto saved = vault->try_save(); !saved) return std::unexpected(std::move(saved.error()));
  return KeyRemoved::Removed;
}

}  // namespace

std::expected<void, std::string> set_api_key(std::string_view provider_id, orvo_secret::SecretString key) {
  auto credential = entered_key(std::move(key));
  if (!credential) return std::unexpected(std::move(credential.error()));
  std::lock_guard guard(change_lock());
  return store(provider_id, std::move(*credential));
}

std::expected<void, KeyNotSaved> set_provider_api_key(std::string_view provider_id, orvo_secret::SecretString key) {
  auto credential = entered_key(std::move(key));
  if (!credential) return std::unexpected(KeyNotSaved{KeyRefusal::NotStored, std::move(credential.error())});
  for (;;) {
    // Whether the provider stays is known once its removal has ended.
    wait_for_removal(provider_id);
    std::lock_guard guard(change_lock());
    if (removal_held(provider_id)) continue;
    const auto config = agent_provider_config::ProviderConfig::try_load();
    if (!config) return std::unexpected(KeyNotSaved{KeyRefusal::NotStored, config.error()});
    if (config->find(provider_id) == nullptr) return std::unexpected(KeyNotSaved{KeyRefusal::ProviderGone, {}});
    auto stored = store(provider_id, std::move(*credential));
    if (!stored) return std::unexpected(KeyNotSaved{KeyRefusal::NotStored, std::move(stored.error())});
    return {};
  }
}

bool secret_configured(std::string_view provider_id) {
  const auto root = vault_root();
  if (!root) return false;
  return accounts::vault::SecretVault::open_in(*root).get(provider_id).has_value();
}

std::expected<KeyRemoved, std::string> remove_api_key(std::string_view provider_id) {
  std::lock_guard guard(change_lock());
  return remove(provider_id);
}

std::expected<ProviderKeyRemoval, std::string> ProviderKeyRemoval::begin(std::string provider_id) {
  std::lock_guard guard(change_lock());
  if (auto removed = remove(provider_id); !removed) return std::unexpected(std::move(removed.error()));
  {
    std::lock_guard registry(removals().lock);
    removals().held.insert(provider_id);
  }
  return ProviderKeyRemoval(std::move(provider_id));
}

ProviderKeyRemoval::ProviderKeyRemoval(ProviderKeyRemoval&& other) noexcept
    : provider_id_(std::exchange(other.provider_id_, std::nullopt)) {}

ProviderKeyRemoval::~ProviderKeyRemoval() {
  if (!provider_id_) return;
  {
    std::lock_guard guard(removals().lock);
    if (const auto held = removals().held.find(*provider_id_); held != removals().held.end()) {
      removals().held.erase(held);
    }
  }
  removals().ended.notify_all();
}

}  // namespace orvo_model_gateway

// Moving an identity's key into the desktop's keyring, and reading it back from there.
#include <system_error>

#include <sodium.h>

#include "accounts/secret_vault.h"
#include "orvo_identity/local_identity.h"

namespace runtime_identity::unix {
namespace {

// Whether this file exists in a folder decides which path both secure_identity and load take.
constexpr std::string_view kSeedFile = "seed.bin";

// The keyring keeps one 32-byte secret per identity folder, found by the folder's path.
std::unique_ptr<accounts::vault::KeyCustody> keyring_of(const std::filesystem::path& folder) {
  // Both secure_identity and load pass the identity's folder, so they address the same keyring
  // entry.
  return accounts::vault::secret_service_custody(folder);
}

IoError keyring_failure(const std::string& reason) { return IoError::other("Could not protect the identity: " + reason); }

}  // namespace

std::expected<void, IoError> secure_identity(const std::filesystem::path& identity_dir, const std::string& id) {
  auto found = find_identity(identity_dir, id);
  if (!found) return std::unexpected(found.error());
  std::error_code ec;
  // Without seed.bin there is nothing to move; this refuses a second call after a finished
  // migration.
  if (!std::filesystem::exists(found->folder / kSeedFile, ec)) {
    return std::unexpected(IoError::invalid_data("this identity has no private-file key to protect"));
  }
  // load_from_path checks that the seed gives the recorded public key before anything is copied.
  auto signing = load_from_path(found->folder);
  if (!signing) return std::unexpected(signing.error());
  const auto seed = signing->seed().view();
  auto key = accounts::vault::VaultKey::from_bytes(
      std::string_view(reinterpret_cast<const char*>(seed.data()), seed.size()));
  if (!key) return std::unexpected(IoError::invalid_data("identity seed is damaged"));

  auto keyring = keyring_of(found->folder);
  if (auto stored = keyring->store(*key); !stored) return std::unexpected(keyring_failure(stored.error()));
  auto read_back = keyring->load();
  if (!read_back) return std::unexpected(keyring_failure(read_back.error()));
  // Compared with sodium_memcmp; a missing entry counts as a failed read-back, so the file stays
  // the only copy.
  if (!*read_back || sodium_memcmp((*read_back)->data(), key->data(), accounts::vault::VaultKey::kSize) != 0) {
    return std::unexpected(keyring_failure("the stored copy did not read back"));
  }

  // The record is rewritten only after a verified read-back, and seed.bin is removed last, so a
  // failure at any earlier step leaves the file key in use.
  LocalIdentity record = found->record;
  record.protection_byte = static_cast<std::uint8_t>(SigningProtection::DesktopKeyring);
  if (auto written = write_record(found->folder, record); !written) return written;
  // If removal fails, the record already says keyring, but load still prefers the file while it
  // exists.
  std::filesystem::remove(found->folder / kSeedFile, ec);
  if (ec) {
    return std::unexpected(
        IoError::other("the key is in the keyring, but the file copy could not be removed: " + ec.message()));
  }
  return {};
}

std::expected<SigningIdentity, IoError> load(const std::filesystem::path& identity_dir, const std::string& id) {
  auto found = find_identity(identity_dir, id);
  if (!found) return std::unexpected(found.error());
  std::error_code ec;
  // An existing seed.bin wins over the record, and any protection other than DesktopKeyring also
  // loads from the folder.
  if (std::filesystem::exists(found->folder / kSeedFile, ec) ||
      found->record.protection() != SigningProtection::DesktopKeyring) {
    return load_from_path(found->folder);
  }
  auto kept = keyring_of(found->folder)->load();
  if (!kept) return std::unexpected(IoError::other(kept.error()));
  if (!*kept) return std::unexpected(IoError::not_found("the keyring holds no key for identity " + id));
  orvo_user_identity::Seed seed(std::span<const std::uint8_t, 32>((*kept)->data(), 32));
  // A keyring key that does not give the recorded public key is refused instead of signing as the
  // wrong user.
  if (orvo_user_identity::ed25519::public_key(seed) != found->record.user_public_key) {
    return std::unexpected(IoError::invalid_data("the key in the keyring does not match identity " + id));
  }
  return SigningIdentity(std::move(found->record), std::move(seed));
}

}  // namespace runtime_identity::unix

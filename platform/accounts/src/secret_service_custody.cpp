// The vault key in the desktop's keyring, through the Secret Service D-Bus interface
// (org.freedesktop.secrets on the session bus). The key travels in a "plain" session: the session
// bus belongs to the user alone. An item is found by its attributes; a locked keyring that would need
// a prompt counts as "not answering", so the caller falls back to the local key file.
#include <chrono>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <sodium.h>

#include "accounts/secret_vault.h"
#include "orvo_dbus/connection.h"

namespace accounts::vault {
namespace {

// Each D-Bus call waits up to two seconds, so a keyring that hangs fails like one that is absent
// and the caller moves on to the next place.
constexpr std::chrono::milliseconds kTimeout{2000};
constexpr const char* kService = "org.freedesktop.secrets";
constexpr const char* kServicePath = "/org/freedesktop/secrets";
constexpr const char* kDefaultCollection = "/org/freedesktop/secrets/aliases/default";
// The Secret Service returns "/" as the prompt path when a call needs no prompt; store compares
// CreateItem's prompt against it.
constexpr const char* kNoPrompt = "/";

using SecretStruct = sdbus::Struct<sdbus::ObjectPath, std::vector<std::uint8_t>, std::vector<std::uint8_t>, std::string>;

std::string failure(const orvo_dbus::Error& error) { return "the Secret Service did not answer: " + error.text(); }

class SecretService final : public KeyCustody {
 public:
  explicit SecretService(std::filesystem::path vault_dir) : vault_dir_(std::move(vault_dir)) {}

  // Opens a session, searches by attributes, unlocks only when needed, then reads the first
  // matching item. The session is closed on every return path after it opens.
  std::expected<std::optional<VaultKey>, std::string> load() override {
    auto session = open_session();
    if (!session) return std::unexpected(session.error());
    auto [connection, path] = std::move(*session);
    auto found = connection.call<std::vector<sdbus::ObjectPath>, std::vector<sdbus::ObjectPath>>(
        {kService, kServicePath}, "org.freedesktop.Secret.Service", "SearchItems", kTimeout, attributes());
    if (!found) {
      close(connection, path);
      return std::unexpected(failure(found.error()));
    }
    // SearchItems answers two lists of item paths: those already unlocked and those still locked.
    auto [unlocked, locked] = std::move(*found);
    // Unlock is tried only when every match is locked. A keyring that needs a prompt returns no
    // unlocked paths, and its prompt path is not used, so that case ends in the locked error
    // below.
    if (unlocked.empty() && !locked.empty()) {
      auto opened = connection.call<std::vector<sdbus::ObjectPath>, sdbus::ObjectPath>(
          {kService, kServicePath}, "org.freedesktop.Secret.Service", "Unlock", kTimeout, locked);
      if (!opened) {
        close(connection, path);
        return std::unexpected(failure(opened.error()));
      }
      unlocked = std::get<0>(*opened);
      if (unlocked.empty()) {
        close(connection, path);
        return std::unexpected(std::string("the keyring that holds the vault key is locked"));
      }
    }
    // No matching item is "no key", not an error, so the vault can create one.
    if (unlocked.empty()) {
      close(connection, path);
      return std::optional<VaultKey>{};
    }
    // GetSecret needs the session path to encode the secret; with a plain session the value comes
    // back as it is.
    auto secret = connection.call<SecretStruct>({kService, unlocked.front()}, "org.freedesktop.Secret.Item",
                                                "GetSecret", kTimeout, path);
    // The session is closed before the result is checked, so a failed GetSecret still closes it.
    close(connection, path);
    if (!secret) return std::unexpected(failure(secret.error()));
    // The third field of the secret struct holds the value; the second holds the session
    // parameters.
    std::vector<std::uint8_t>& value = std::get<2>(std::get<0>(*secret));
    auto key = VaultKey::from_bytes(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
    // The raw bytes are wiped whether or not they parse as a key.
    sodium_memzero(value.data(), value.size());
    if (!key) return std::unexpected(std::string("the vault key in the keyring is damaged"));
    return key;
  }

  std::expected<void, std::string> store(const VaultKey& key) override {
    auto session = open_session();
    if (!session) return std::unexpected(session.error());
    auto [connection, path] = std::move(*session);
    std::map<std::string, sdbus::Variant> properties{
        {"org.freedesktop.Secret.Item.Label", sdbus::Variant(std::string("Settings account credentials key"))},
        {"org.freedesktop.Secret.Item.Attributes", sdbus::Variant(attributes())}};
    std::vector<std::uint8_t> bytes(key.data(), key.data() + VaultKey::kSize);
    // A plain session takes no parameters, so the second field is empty.
    const SecretStruct secret{path, std::vector<std::uint8_t>{}, bytes, std::string("application/octet-stream")};
    auto created = connection.call<sdbus::ObjectPath, sdbus::ObjectPath>(
        {kService, kDefaultCollection}, "org.freedesktop.Secret.Collection", "CreateItem", kTimeout, properties,
        secret, true);
    sodium_memzero(bytes.data(), bytes.size());
    close(connection, path);
    if (!created) return std::unexpected(failure(created.error()));
    // A prompt path other than "/" means the item was not stored without user interaction, so this
    // counts as a failure.
    if (std::string(std::get<1>(*created)) != kNoPrompt) {
      return std::unexpected(std::string("the keyring asked for a prompt to store the vault key"));
    }
    return {};
  }

  // Not local: the vault treats a successful load or store here as the keyring having answered.
  bool local() const override { return false; }

 private:
  // The vault directory is one of the attributes, so each vault directory finds its own item.
  std::map<std::string, std::string> attributes() const {
    return {{"application", "so.orvo.settings"}, {"orvo-vault", vault_dir_.string()}};
  }

  // Opens the session bus and a "plain" session with an empty input. The connection and session
  // path are returned together because every later call needs both, and the caller must close the
  // session.
  std::expected<std::tuple<orvo_dbus::Connection, sdbus::ObjectPath>, std::string> open_session() const {
    auto connection = orvo_dbus::Connection::open(orvo_dbus::Bus::Session);
    if (!connection) return std::unexpected(failure(connection.error()));
    auto opened = connection->call<sdbus::Variant, sdbus::ObjectPath>(
        {kService, kServicePath}, "org.freedesktop.Secret.Service", "OpenSession", kTimeout, std::string("plain"),
        sdbus::Variant(std::string()));
    if (!opened) return std::unexpected(failure(opened.error()));
    return std::tuple<orvo_dbus::Connection, sdbus::ObjectPath>{std::move(*connection), std::get<1>(*opened)};
  }

  // The result is ignored: the session is closed on a best-effort basis once its outcome is
  // already known.
  static void close(orvo_dbus::Connection& connection, const sdbus::ObjectPath& session) {
    (void)connection.call<>({kService, session}, "org.freedesktop.Secret.Session", "Close", kTimeout);
  }

  std::filesystem::path vault_dir_;
};

}  // namespace

std::unique_ptr<KeyCustody> secret_service_custody(const std::filesystem::path& vault_dir) {
  return std::make_unique<SecretService>(vault_dir);
}

}  // namespace accounts::vault

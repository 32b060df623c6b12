/*
 * Wraps the AccountsService daemon on the system bus to check, create, change, delete and read
 * user accounts. Each public call checks its inputs first, then opens its own system bus
 * connection. Manager-level actions call the service's root object directly. Per-account actions
 * go through change_user, which resolves the account's object path with FindUserByName and then
 * calls the method authorised on that user object. Changes use the long timeout, and readings use
 * the short one. Passwords are hashed here, and only the hash is sent.
 */
#include "os_actions/users.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <crypt.h>
#include <sodium.h>

#include "orvo_dbus/connection.h"
#include "orvo_runtime/text.h"

namespace os_actions::users {
namespace {

using namespace std::chrono_literals;

// The manager object: CreateUser, DeleteUser and FindUserByName are called on it, while
// per-account calls go to the path that FindUserByName answers.
const orvo_dbus::Target kAccounts{"org.freedesktop.Accounts", "/org/freedesktop/Accounts"};
constexpr const char* kAccountsInterface = "org.freedesktop.Accounts";
constexpr const char* kUserInterface = "org.freedesktop.Accounts.User";
// A change may wait for the user to type an administrator's password.
constexpr auto kChangeTimeout = 120s;
// Readings are asked for every listed account, so a service that hangs must not hold them long.
constexpr auto kQueryTimeout = 2s;
// Counts bytes, not characters: a UTF-8 name of 100 three-byte characters is 300 bytes and is
// refused.
constexpr std::size_t kMaxFullNameBytes = 255;

using orvo_runtime::Failure;

// Every bus error from this file names the same subject, so messages read alike.
Failure describe(const orvo_dbus::Error& error) { return error.failure("the account service"); }

// A fresh connection is opened for each public call, and none is kept between calls.
std::expected<orvo_dbus::Connection, Failure> open_bus() {
  auto bus = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!bus) return std::unexpected(describe(bus.error()));
  return std::move(*bus);
}

// A lookup, so it uses the short timeout even when a change follows it.
std::expected<std::string, Failure> find_user(orvo_dbus::Connection& bus, std::string_view username) {
  auto found = bus.call<sdbus::ObjectPath>(kAccounts, kAccountsInterface, "FindUserByName", kQueryTimeout,
                                           std::string(username));
  if (!found) return std::unexpected(describe(found.error()));
  return std::string(std::get<0>(*found));
}

// Calls `method` of the account's object, allowing the user to authorise it.
template <typename... In>
std::expected<void, Failure> change_user(std::string_view username, const char* method, const In&... in) {
  if (auto checked = check_user_name(username); !checked) return checked;
  auto bus = open_bus();
  if (!bus) return std::unexpected(bus.error());
  auto path = find_user(*bus, username);
  if (!path) return std::unexpected(path.error());
  // Only this call on the user object is authorised; the lookup before it is not.
  auto reply = bus->call_authorised<>({kAccounts.service, *path}, kUserInterface, method, kChangeTimeout, in...);
  if (!reply) return std::unexpected(describe(reply.error()));
  return {};
}

}  // namespace

// Accepts 1 to 32 bytes: a lowercase letter or underscore first, then lowercase letters, digits,
// underscores or hyphens. For example "_svc-1" passes, while "1abc", "Admin" and a 33-byte name
// are refused.
std::expected<void, std::string> check_user_name(std::string_view username) {
  const auto first_ok = [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; };
  const auto rest_ok = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; };
  if (username.empty() || username.size() > 32 || !first_ok(username.front()) ||
      !std::all_of(username.begin() + 1, username.end(), rest_ok)) {
    return std::unexpected(std::string(kInvalidUserName));
  }
  return {};
}

// Refuses names over 255 bytes and any ':', ',', '=', control byte below 0x20 or DEL. Bytes from
// 0x80 up pass this test, so UTF-8 text reaches the second check.
std::expected<void, std::string> check_full_name(std::string_view full_name) {
  const auto refused = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == ':' || c == ',' || c == '=' || byte < 0x20 || byte == 0x7f;
  };
  if (full_name.size() > kMaxFullNameBytes || std::any_of(full_name.begin(), full_name.end(), refused)) {
    return std::unexpected(std::string(kInvalidFullName));
  }
  if (auto refused = orvo_runtime::text::written_name_refusal("the full name", full_name)) {
    return std::unexpected(std::move(*refused));
  }
  return {};
}

std::expected<void, std::string> check_password(const orvo_secret::SecretString& password) {
  // Only emptiness is refused, with no rule on length or content.
  if (password.empty()) return std::unexpected(std::string(kEmptyPassword));
  return {};
}

std::expected<std::string, std::string> hash_password(const orvo_secret::SecretString& password) {
  if (auto checked = check_password(password); !checked) return std::unexpected(checked.error());
  // The "$y$" prefix asks for a yescrypt salt. A count of 0 and no random bytes leave the cost and
  // the randomness to libxcrypt.
  char* salt = crypt_gensalt_ra("$y$", 0, nullptr, 0);
  if (salt == nullptr) return std::unexpected(std::string("could not make a password salt"));
  void* data = nullptr;
  int size = 0;
  const char* hashed = crypt_ra(password.c_str(), salt, &data, &size);
  std::free(salt);
  // hashed points into the work area, so it is copied before that area is wiped. A result starting
  // with '*' is libxcrypt's failure token and, like null, leaves hash empty.
  std::string hash = hashed != nullptr && hashed[0] != '*' ? std::string(hashed) : std::string();
  // The work area held the password while hashing.
  if (data != nullptr) {
    sodium_memzero(data, static_cast<std::size_t>(size));
    std::free(data);
  }
  if (hash.empty()) return std::unexpected(std::string("could not hash the password"));
  return hash;
}

std::expected<void, Failure> create_user(std::string_view username, std::string_view full_name,
                                         bool administrator) {
  if (auto checked = check_user_name(username); !checked) return checked;
  if (auto checked = check_full_name(full_name); !checked) return checked;
  auto bus = open_bus();
  if (!bus) return std::unexpected(bus.error());
  // The int32 is the AccountsService account type, 1 for administrator and 0 for standard. The new
  // account's path in the reply is not used.
  auto reply = bus->call_authorised<sdbus::ObjectPath>(kAccounts, kAccountsInterface, "CreateUser", kChangeTimeout,
                                                       std::string(username), std::string(full_name),
                                                       std::int32_t{administrator ? 1 : 0});
  if (!reply) return std::unexpected(describe(reply.error()));
  return {};
}

std::expected<void, Failure> set_password(std::string_view username, const orvo_secret::SecretString& password) {
  if (auto checked = check_user_name(username); !checked) return checked;
  auto hash = hash_password(password);
  if (!hash) return std::unexpected(hash.error());
  // SetPassword takes the crypt hash and a password hint, which is sent empty.
  return change_user(username, "SetPassword", *hash, std::string());
}

std::expected<void, Failure> delete_user(std::string_view username, std::uint64_t uid, bool remove_files) {
  if (auto checked = check_user_name(username); !checked) return checked;
  auto bus = open_bus();
  if (!bus) return std::unexpected(bus.error());
  // The account is named by uid, sent as int64; username is checked for form but never sent.
  auto reply = bus->call_authorised<>(kAccounts, kAccountsInterface, "DeleteUser", kChangeTimeout,
                                      static_cast<std::int64_t>(uid), remove_files);
  if (!reply) return std::unexpected(describe(reply.error()));
  return {};
}

std::expected<void, Failure> set_role(std::string_view username, bool administrator) {
  return change_user(username, "SetAccountType", std::int32_t{administrator ? 1 : 0});
}

std::expected<void, Failure> set_automatic_login(std::string_view username, bool enabled) {
  return change_user(username, "SetAutomaticLogin", enabled);
}

std::expected<void, Failure> account_service_present() {
  auto bus = open_bus();
  if (!bus) return std::unexpected(bus.error());
  // Ping on the standard Peer interface only proves that something answers under the service name
  // within 2 seconds.
  auto reply = bus->call<>(kAccounts, "org.freedesktop.DBus.Peer", "Ping", kQueryTimeout);
  if (!reply) return std::unexpected(describe(reply.error()));
  return {};
}

std::expected<bool, Failure> automatic_login(std::string_view username) {
  // The name check gives a string, which is wrapped in a Failure to fit this return type.
  if (auto checked = check_user_name(username); !checked) return std::unexpected(Failure(checked.error()));
  auto bus = open_bus();
  if (!bus) return std::unexpected(bus.error());
  auto path = find_user(*bus, username);
  if (!path) return std::unexpected(path.error());
  auto value = bus->property({kAccounts.service, *path}, kUserInterface, "AutomaticLogin", kQueryTimeout);
  if (!value) return std::unexpected(describe(value.error()));
  // A property of any type other than bool is reported as an unexpected answer.
  const auto enabled = orvo_dbus::get<bool>(*value);
  if (!enabled) return std::unexpected(Failure("the account service answered in an unexpected form"));
  return *enabled;
}

}  // namespace os_actions::users

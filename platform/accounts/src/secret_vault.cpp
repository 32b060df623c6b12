/*
 * Keeps named credentials in memory and writes them as one encrypted file, sealed with
 * XChaCha20-Poly1305 under a vault key held by a list of KeyCustody places. open_in asks every
 * place for its key, reads the file and tries each key in turn; the first that decrypts fills the
 * map, and when none does read_error is set and try_save refuses to write. get, put and remove
 * touch only the in-memory map, so nothing reaches disk until try_save, which first generates a
 * key and stores it in the first place that accepts it when none is held. seal and open_sealed
 * wrap encode and decode, which form a round trip over the plaintext layout described below.
 */
#include "accounts/secret_vault.h"

#include <cstdint>
#include <cstring>

#include <sodium.h>

#include "accounts/paths.h"
#include "orvo_runtime/atomic_file.h"

namespace accounts::vault {
namespace {

// "vault.enc": magic and format version (also the associated data), a random nonce, then the
// sealed plaintext. The plaintext is the entry count and, per entry, the id, the secret and the
// optional second text, each as a 32-bit little-endian length and the bytes.
constexpr unsigned char kHeader[] = {'O', 'V', 'L', 'T', 1};
// With the five-byte header, the smallest valid file is header, nonce and tag with an empty
// plaintext; open_sealed rejects anything shorter.
constexpr std::size_t kHeaderSize = sizeof kHeader;
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// A byte buffer wiped when dropped; sized once, so it never leaves copies behind by growing.
class WipedBytes {
 public:
  explicit WipedBytes(std::size_t size) : bytes_(size) {}
  ~WipedBytes() { sodium_memzero(bytes_.data(), bytes_.size()); }
  WipedBytes(const WipedBytes&) = delete;
  WipedBytes& operator=(const WipedBytes&) = delete;
  unsigned char* data() { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  // Reducing the size of a vector keeps its storage in place, so the destructor still wipes the
  // bytes that were written.
  void shrink(std::size_t size) { bytes_.resize(size); }  // never grows

 private:
  std::vector<unsigned char> bytes_;
};

using Entries = std::map<std::string, Credential, std::less<>>;

// Must match encode byte for byte, since encode writes into a buffer of exactly this size.
// Example: one entry with id "m1", secret "pw" and no extra gives 4 + (4+2 + 4+2 + 1) = 17 bytes;
// with extra "tok" it grows by 4+3 to 24.
std::size_t encoded_size(const Entries& entries) {
  std::size_t size = 4;
  for (const auto& [id, credential] : entries) {
    size += 4 + id.size() + 4 + credential.secret.size() + 1;
    if (credential.extra) size += 4 + credential.extra->size();
  }
  return size;
}

// Writes the length low byte first, then the bytes, and moves the caller's cursor past both; the
// caller must already have room for 4 + text.size() bytes.
void put_text(unsigned char*& out, std::string_view text) {
  const auto length = static_cast<std::uint32_t>(text.size());
  for (int i = 0; i < 4; ++i) *out++ = static_cast<unsigned char>(length >> (8 * i));
  std::memcpy(out, text.data(), text.size());
  out += text.size();
}

// Entries come out in the map's key order, so the same contents always encode to the same
// plaintext.
void encode(const Entries& entries, WipedBytes& plain) {
  unsigned char* out = plain.data();
  const auto count = static_cast<std::uint32_t>(entries.size());
  for (int i = 0; i < 4; ++i) *out++ = static_cast<unsigned char>(count >> (8 * i));
  for (const auto& [id, credential] : entries) {
    put_text(out, id);
    put_text(out, credential.secret.view());
    *out++ = credential.extra ? 1 : 0;
    if (credential.extra) put_text(out, credential.extra->view());
  }
}

// Each reader call checks the bytes that remain before it reads and answers nullopt when they run
// short, so a damaged plaintext fails cleanly instead of reading past the end.
class PlainReader {
 public:
  PlainReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
  std::optional<std::uint32_t> number() {
    // pos_ never passes size_, so this subtraction cannot wrap.
    if (size_ - pos_ < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return value;
  }
  std::optional<std::string_view> text() {
    auto length = number();
    if (!length || size_ - pos_ < *length) return std::nullopt;
    std::string_view out(reinterpret_cast<const char*>(data_ + pos_), *length);
    pos_ += *length;
    return out;
  }
  std::optional<bool> flag() {
    // Only 0 and 1 are valid flags; any other byte marks the plaintext as damaged.
    if (pos_ == size_ || data_[pos_] > 1) return std::nullopt;
    return data_[pos_++] == 1;
  }
  bool done() const { return pos_ == size_; }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A count larger than the data can hold fails at the first short text instead of looping on, and
// leftover bytes after the last entry also reject the whole plaintext. A repeated id keeps its
// last entry.
std::optional<Entries> decode(const unsigned char* data, std::size_t size) {
  PlainReader in(data, size);
  auto count = in.number();
  if (!count) return std::nullopt;
  Entries entries;
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto id = in.text();
    auto secret = in.text();
    if (!id || !secret) return std::nullopt;
    Credential credential{orvo_secret::SecretString(*secret), std::nullopt};
    auto has_extra = in.flag();
    if (!has_extra) return std::nullopt;
    if (*has_extra) {
      auto extra = in.text();
      if (!extra) return std::nullopt;
      credential.extra.emplace(*extra);
    }
    entries.insert_or_assign(std::string(*id), std::move(credential));
  }
  if (!in.done()) return std::nullopt;
  return entries;
}

std::optional<Entries> open_sealed(std::string_view file, const VaultKey& key) {
  // The minimum size makes sealed_size - kTagSize below non-negative.
  if (file.size() < kHeaderSize + kNonceSize + kTagSize) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  if (std::memcmp(bytes, kHeader, kHeaderSize) != 0) return std::nullopt;
  const unsigned char* nonce = bytes + kHeaderSize;
  const unsigned char* sealed = nonce + kNonceSize;
  const std::size_t sealed_size = file.size() - kHeaderSize - kNonceSize;
  WipedBytes plain(sealed_size - kTagSize);
  unsigned long long plain_size = 0;
  // The header is passed as associated data, so its bytes are authenticated along with the sealed
  // part; a wrong key or any changed byte makes this call fail.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plain_size, nullptr, sealed, sealed_size, kHeader,
                                                 kHeaderSize, nonce, key.data()) != 0) {
    return std::nullopt;
  }
  return decode(plain.data(), static_cast<std::size_t>(plain_size));
}

// A fresh random nonce on every save means that saving the same entries twice gives different
// files under the same key.
std::string seal(const Entries& entries, const VaultKey& key) {
  WipedBytes plain(encoded_size(entries));
  encode(entries, plain);
  // Example: the 17-byte plaintext above gives a file of 5 + 24 + 17 + 16 = 62 bytes.
  std::string file(kHeaderSize + kNonceSize + plain.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(file.data());
  std::memcpy(out, kHeader, kHeaderSize);
  unsigned char* nonce = out + kHeaderSize;
  randombytes_buf(nonce, kNonceSize);
  unsigned long long sealed_size = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonceSize, &sealed_size, plain.data(), plain.size(), kHeader,
                                             kHeaderSize, nullptr, nonce, key.data());
  return file;
}

// local records which kind of place holds the key; uses_local_key reports it.
struct HeldKey {
  VaultKey key;
  bool local;
};

}  // namespace

Credential Credential::clone() const {
  Credential out{secret.clone(), std::nullopt};
  if (extra) out.extra = extra->clone();
  return out;
}

// dir is empty only when no config root was found, and then try_save refuses. Once read_error is
// set, the file on disk is never written over.
struct SecretVault::State {
  std::optional<std::filesystem::path> dir;
  std::vector<std::unique_ptr<KeyCustody>> custody;
  Entries entries;
  std::optional<HeldKey> key;
  // Whether a key created now would go to a local place; open_in sets it to true when no non-local
  // place answered.
  bool local_when_created = true;
  std::optional<std::string> read_error;
};

SecretVault::SecretVault(std::unique_ptr<State> state) : state_(std::move(state)) {}
SecretVault::SecretVault(SecretVault&&) noexcept = default;
SecretVault& SecretVault::operator=(SecretVault&&) noexcept = default;
SecretVault::~SecretVault() = default;

// With no config root the vault has no dir and no custody: it can still be used in memory, but it
// cannot be saved.
SecretVault SecretVault::open() {
  auto root = config_root();
  if (!root) return SecretVault(std::make_unique<State>());
  return open_in(*root);
}

SecretVault SecretVault::open_in(const std::filesystem::path& root) {
  return open_in(root, default_custody(vault_dir_in(root)));
}

SecretVault SecretVault::open_in(const std::filesystem::path& root, std::vector<std::unique_ptr<KeyCustody>> custody) {
  auto state = std::make_unique<State>();
  state->dir = vault_dir_in(root);
  state->custody = std::move(custody);
  if (sodium_init() < 0) {
    state->read_error = "the encryption library could not start";
    return SecretVault(std::move(state));
  }
  const auto path = *state->dir / kVaultFileName;

  // An error here is a failed read; success with no value means the file does not exist yet.
  auto file = atomic_file::read_existing(path);
  if (!file) {
    state->read_error = file.error();
    return SecretVault(std::move(state));
  }

  // Every place that holds a key is asked: a key kept in the keyring and one kept in the file
  // (written while the keyring did not answer) may both exist, and only one opens the vault.
  std::vector<HeldKey> candidates;
  std::optional<std::string> custody_error;
  bool keyring_answered = false;
  // A place that fails to answer is skipped, and only the first failure is kept for the message. A
  // non-local place counts as answering even when it holds no key.
  for (const auto& place : state->custody) {
    auto loaded = place->load();
    if (!loaded) {
      if (!custody_error) custody_error = loaded.error();
      continue;
    }
    if (!place->local()) keyring_answered = true;
    if (*loaded) candidates.push_back({std::move(**loaded), place->local()});
  }
  state->local_when_created = !keyring_answered;

  // With no file, the first key found is kept so that the next save seals under it instead of
  // generating a new one.
  if (!file->has_value()) {
    if (!candidates.empty()) state->key = candidates.front();
    return SecretVault(std::move(state));
  }
  // Keys are tried in custody order, and the first that opens the file is kept together with the
  // kind of place it came from.
  for (const auto& candidate : candidates) {
    if (auto entries = open_sealed(**file, candidate.key)) {
      state->entries = std::move(*entries);
      state->key = candidate;
      return SecretVault(std::move(state));
    }
  }
  // The custody error is only shown when no key was found at all; when keys were found but none
  // decrypts, the cause is the file or the key.
  if (candidates.empty()) {
    state->read_error = "the key of the credential vault is not available" + (custody_error ? ": " + *custody_error : "");
  } else {
    state->read_error = "the credential vault could not be decrypted";
  }
  return SecretVault(std::move(state));
}

// Returns a clone, so the caller's copy is independent of the entry stored in the vault.
std::optional<Credential> SecretVault::get(std::string_view id) const {
  const auto it = state_->entries.find(id);
  if (it == state_->entries.end()) return std::nullopt;
  return it->second.clone();
}

void SecretVault::put(std::string_view id, Credential credential) {
  state_->entries.insert_or_assign(std::string(id), std::move(credential));
}

bool SecretVault::remove(std::string_view id) {
  const auto it = state_->entries.find(id);
  if (it == state_->entries.end()) return false;
  state_->entries.erase(it);
  return true;
}

// Refuses to write when the read failed, so a vault that could not be opened is never replaced by
// a smaller one.
std::expected<void, std::string> SecretVault::try_save() {
  if (!state_->dir) return std::unexpected(std::string("no config dir"));
  if (state_->read_error) {
    return std::unexpected("the credential vault could not be read, so it was left unchanged: " + *state_->read_error);
  }
  // The new key is offered to each place in custody order and stays with the first one that
  // accepts it. Every refusal is added to the message, joined by "; ".
  if (!state_->key) {
    auto key = VaultKey::generate();
    std::string errors;
    for (const auto& place : state_->custody) {
      auto stored = place->store(key);
      if (stored) {
        state_->key = HeldKey{key, place->local()};
        break;
      }
      errors += (errors.empty() ? "" : "; ") + stored.error();
    }
    if (!state_->key) return std::unexpected("could not keep the credential vault key: " + errors);
  }
  // The file is sealed again from the whole map on every save and written with owner-only mode
  // 0600.
  return atomic_file::write_creating_parent_with_mode(*state_->dir / kVaultFileName,
                                                      seal(state_->entries, state_->key->key), 0600);
}

// Once a key is held it decides the answer; until then the answer is the place a new key would go
// to.
bool SecretVault::uses_local_key() const {
  return state_->key ? state_->key->local : state_->local_when_created;
}

const std::optional<std::string>& SecretVault::read_error() const { return state_->read_error; }

std::optional<std::filesystem::path> SecretVault::file() const {
  if (!state_->dir) return std::nullopt;
  return *state_->dir / kVaultFileName;
}

}  // namespace accounts::vault

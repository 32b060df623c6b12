/*
 * SecretString keeps text in a heap buffer it alone owns, and zeroes the whole capacity with
 * sodium_memzero before that buffer is freed or reused. A move steals the pointer and leaves the
 * source empty with no buffer. assign and append first check whether their input points into this
 * buffer, and if so they copy it out before wiping or growing. reserve grows by copying into a
 * fresh buffer and then releasing the old one, so the old bytes are wiped too. Equality checks the
 * sizes first and then compares bytes with sodium_memcmp.
 */
#include "orvo_secret/secret_string.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include <sodium.h>

namespace orvo_secret {
namespace {

// Whether the text points into the buffer (std::less gives a total order over unrelated pointers).
bool points_into(std::string_view text, const char* buffer, std::size_t capacity) {
  if (text.empty() || buffer == nullptr) return false;
  const std::less<const char*> before;
  // The test runs over the whole capacity, not just the size, so a view that lies past the current
  // text still counts as inside the buffer.
  return !before(text.data(), buffer) && before(text.data(), buffer + capacity);
}

}  // namespace

SecretString::SecretString(std::string_view text) { assign(text); }

SecretString::~SecretString() { release(); }

SecretString::SecretString(SecretString&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
  if (this != &other) {
    // Our own buffer is wiped and freed before we take the other's, so nothing leaks and no secret
    // is left behind.
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

SecretString SecretString::clone() const { return SecretString(view()); }

void SecretString::assign(std::string_view text) {
  // The text may live inside this buffer: copy it out of the way before wiping.
  if (points_into(text, data_, capacity_)) {
    // The copy has its own buffer; the move assignment then releases, and so wipes, the old one.
    SecretString copy(text);
    *this = std::move(copy);
    return;
  }
  if (data_ != nullptr) sodium_memzero(data_, capacity_);
  size_ = 0;
  append(text);
}

void SecretString::append(std::string_view text) {
  if (text.empty()) return;
  if (points_into(text, data_, capacity_)) {
    SecretString copy(text);
    append(copy.view());
    return;
  }
  // The +1 keeps room for the NUL. For example, 31 bytes held in a capacity of 32 plus 5 more
  // needs 37, so the buffer grows to max(37, 64, 32) = 64.
  reserve(size_ + text.size() + 1);  // room for the terminating NUL
  std::memcpy(data_ + size_, text.data(), text.size());
  size_ += text.size();
  data_[size_] = '\0';
}

void SecretString::append(char c) { append(std::string_view(&c, 1)); }

void SecretString::clear() { release(); }

// Unlike clear, this keeps the buffer, zeroed, for reuse.
void SecretString::wipe() {
  if (data_ != nullptr) sodium_memzero(data_, capacity_);
  size_ = 0;
}

void SecretString::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  const std::size_t grown = std::max({capacity, capacity_ * 2, std::size_t{32}});
  char* fresh = new char[grown];
  if (size_ != 0) std::memcpy(fresh, data_, size_);
  const std::size_t size = size_;
  // release zeroes the whole old capacity, which is why size_ is saved first and restored after.
  release();
  data_ = fresh;
  size_ = size;
  capacity_ = grown;
}

void SecretString::release() {
  if (data_ != nullptr) {
    sodium_memzero(data_, capacity_);
    delete[] data_;
  }
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

bool operator==(const SecretString& a, const SecretString& b) {
  return a.size_ == b.size_ && (a.size_ == 0 || sodium_memcmp(a.data_, b.data_, a.size_) == 0);
}

}  // namespace orvo_secret

/*
 * Holds trusted root certificates as PEM text, loaded from a string, a size-capped file read or
 * the system bundle.
 */
#include "orvo_net/trusted_roots.h"

#include <cstdlib>

#include <openssl/x509.h>

#include "orvo_runtime/capped_read.h"

namespace orvo_net {

TrustedRoots TrustedRoots::from_pem(std::string pem) {
  TrustedRoots roots;
  roots.pem_ = std::move(pem);
  return roots;
}

TrustedRoots roots_from_file(const std::filesystem::path& bundle) {
  // The system's bundle is a few hundred KiB.
  constexpr std::size_t kMaxBundleBytes = 16 * 1024 * 1024;
  auto text = orvo_runtime::read_foreign(bundle, kMaxBundleBytes, "certificate bundle");
  // A failed read gives empty roots, which client_config_with_roots rejects.
  if (!text) return {};
  return TrustedRoots::from_pem(std::move(*text));
}

TrustedRoots system_roots() {
  const char* from_env = std::getenv(X509_get_default_cert_file_env());
  // An empty SSL_CERT_FILE value counts as unset.
  if (from_env != nullptr && *from_env != '\0') return roots_from_file(from_env);
  return roots_from_file(X509_get_default_cert_file());
}

}  // namespace orvo_net

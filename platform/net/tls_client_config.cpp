/*
 * Builds OpenSSL client contexts that require TLS 1.2 or later and verify the peer against a
 * caller-given set of PEM roots. It also prepares a connection's SSL object for the host it
 * expects. ServerName::parse sorts a host string into an address literal or a DNS name and rejects
 * anything else; apply_server_name then sets the verification target to match. Errors come back as
 * TlsError text taken from OpenSSL's error queue when there is one, which is why each entry point
 * clears the queue first.
 */
#include "orvo_net/tls_client_config.h"

#include <arpa/inet.h>

#include <array>
#include <cctype>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace orvo_net {
namespace {

// Uses the oldest queued error and drops the rest. With an empty queue the fallback text is
// returned.
std::string openssl_error_text(std::string_view fallback) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return std::string(fallback);
  std::array<char, 256> buffer{};
  ERR_error_string_n(code, buffer.data(), buffer.size());
  return buffer.data();
}

// Adds every certificate of the PEM text to the store; returns how many were added.
int add_pem_certificates(X509_STORE* store, const std::string& pem) {
  // The BIO reads pem in place and is freed before returning. Text outside PEM blocks is skipped,
  // so a bundle with comments still loads.
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return 0;
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (infos == nullptr) return 0;
  int added = 0;
  for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
    X509_INFO* info = sk_X509_INFO_value(infos, i);
    if (info->x509 != nullptr && X509_STORE_add_cert(store, info->x509) == 1) ++added;
  }
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  ERR_clear_error();  // duplicates in a bundle are reported as errors; they are harmless
  return added;
}

bool is_dns_label_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
}

// A single trailing dot is dropped. The name must then be 1 to 253 characters of dot-separated
// labels, each 1 to 63 letters, digits, hyphens or underscores that neither starts nor ends with a
// hyphen. "a..b" fails on its empty middle label, and "a.." fails on the empty label left after
// one dot is removed.
bool is_dns_name(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty() || name.size() > 253) return false;
  std::size_t start = 0;
  // The last label ends at name.size(), after which start passes the end and the loop stops.
  while (start <= name.size()) {
    const std::size_t dot = std::min(name.find('.', start), name.size());
    const std::string_view label = name.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!is_dns_label_char(c)) return false;
    }
    start = dot + 1;
  }
  return true;
}

}  // namespace

std::expected<TlsClientConfig, TlsError> client_config_with_roots(const TrustedRoots& roots) {
  ERR_clear_error();
  std::shared_ptr<SSL_CTX> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!ctx) return std::unexpected(TlsError{openssl_error_text("could not create the TLS context")});
  if (SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1) {
    return std::unexpected(TlsError{openssl_error_text("could not require TLS 1.2 or later")});
  }
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return std::unexpected(TlsError{openssl_error_text("could not create the root store")});
  // Freed here because the context does not own the store until it is set on it.
  if (add_pem_certificates(store, roots.pem()) == 0) {
    X509_STORE_free(store);
    return std::unexpected(TlsError{"no trusted root certificate"});
  }
  SSL_CTX_set_cert_store(ctx.get(), store);  // the context owns the store from here on
  // Peer verification is on with no callback, so a chain that does not end in these roots fails
  // the handshake.
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  return TlsClientConfig(std::move(ctx));
}

std::optional<ServerName> ServerName::parse(std::string_view host) {
  // inet_pton needs a NUL-terminated string, so the view is copied. Address literals are tried
  // first, IPv4 then IPv6. "[2001:db8::1]" matches neither and then fails the DNS check on its
  // brackets.
  const std::string text(host);
  std::array<unsigned char, 16> bytes{};
  if (inet_pton(AF_INET, text.c_str(), bytes.data()) == 1 || inet_pton(AF_INET6, text.c_str(), bytes.data()) == 1) {
    return ServerName(Kind::IpAddress, text);
  }
  if (!is_dns_name(host)) return std::nullopt;
  return ServerName(Kind::Dns, std::string(host));
}

std::expected<void, TlsError> apply_server_name(ssl_st* ssl, const ServerName& name) {
  ERR_clear_error();
  // An address is checked against the certificate's IP entries and is sent without SNI, which
  // cannot carry an address.
  if (name.kind() == ServerName::Kind::IpAddress) {
    if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.text().c_str()) != 1) {
      return std::unexpected(TlsError{openssl_error_text("could not set the expected IP address")});
    }
    return {};
  }
  std::string host = name.text();
  // "imap.example.org." becomes "imap.example.org" for both SNI and name checking.
  if (!host.empty() && host.back() == '.') host.pop_back();
  if (SSL_set_tlsext_host_name(ssl, host.c_str()) != 1) {
    return std::unexpected(TlsError{openssl_error_text("could not set the server name")});
  }
  // A wildcard may only stand for a whole leftmost label, not part of one.
  SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  if (SSL_set1_host(ssl, host.c_str()) != 1) {
    return std::unexpected(TlsError{openssl_error_text("could not set the expected host name")});
  }
  return {};
}

}  // namespace orvo_net

/*
 * Runs the DAV half of the account check. It builds an HTTP client from the environment's time
 * limits and trusted roots, then sends one authenticated Depth 0 PROPFIND asking only for
 * resourcetype. The reply status becomes the outcome.
 */
#include "account_probe/webdav_check.h"

#include <fmt/format.h>

#include "account_probe/dav_client.h"

namespace settings::account_probe {

AccountCheckOutcome check_webdav_server(const std::string& url, const std::string& username,
                                        orvo_secret::SecretString password, const CheckEnvironment& environment) {
  DavHttpConfig config;
  config.request_timeout = environment.limits.http_request;
  config.connect_timeout = environment.limits.http_connect;
  auto http = dav_http_client(config, environment.trusted_roots());
  if (!http) return AccountCheckOutcome::failure("could not initialize the secure HTTP client");

  DavClient client{std::move(*http),
                   std::make_shared<const DavCredentials>(DavCredentials{username, std::move(password)})};
  auto request = propfind_request(client, url, DavDepth::Zero, {PropfindProperty{"DAV:", "resourcetype"}});
  // An abandoned check ends within about a second as a failed connection, never as a verdict.
  const auto reply = request.stop_token(environment.stop).send();
  // No reply at all, including a stop, becomes a connection failure that carries the client's
  // error text.
  if (!reply) return AccountCheckOutcome::failure(fmt::format("connection failed: {}", reply.error().text));
  const int status = reply->status;
  // Any 2xx counts as accepted, such as 207 Multi-Status. 401 means the credential was refused,
  // and any other status, such as 403 or 404, is reported with its number.
  if (status >= 200 && status <= 299) return AccountCheckOutcome::success("Server accepted the signed-in DAV request");
  if (status == 401) return AccountCheckOutcome::failure("server rejected the saved credential");
  return AccountCheckOutcome::failure(fmt::format("server returned HTTP {}", status));
}

}  // namespace settings::account_probe

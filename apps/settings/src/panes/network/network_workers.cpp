/*
 * Runs the network pane's blocking jobs on named worker threads and turns each result into one
 * NetworkJobReply. Each start function moves its arguments into a lambda for
 * workers::start_worker. That lambda calls a body (wifi_join_work, profile_share_work or a service
 * callable), then sends the reply and wakes the interface loop. A Wi-Fi join either looks up a
 * passphrase sealed by the continuity backend or, after a successful join, seals the typed one
 * there. Each secret a job receives is reset or cleared inside the worker before its reply is
 * sent.
 */
#include "panes/network/network_workers.h"

#include <utility>

#include "orvo_runtime/overloaded.h"
#include "panes/workers/worker_start.h"

namespace settings::panes::network {

namespace continuity = os_actions::continuity;

namespace {

using orvo_runtime::Overloaded;

// The send's result is ignored, so a reply whose receiver has gone is lost without error; the wake
// comes after the send so the loop finds the reply when it runs.
void reply(ReplySender& sender, NetworkJob job, NetworkJobOutcome outcome, const orvo_ui::WakeHandle& wake) {
  (void)sender.send(NetworkJobReply{std::move(job), std::move(outcome)});
  wake.wake();
}

// What a look-up gives: a passphrase to join with, or the reason to ask the person.
NetworkJobOutcome join_with_lookup(const os_actions::Dispatcher& dispatcher, const continuity::WifiContinuityBackend& backend,
                                   const std::string& ssid, std::uint8_t continuity_class) {
  using outcome::PasswordNeeded;
  // Class 2 never reaches the backend: the person is asked without a reason.
  if (continuity_class == 2) return PasswordNeeded{};
  continuity::WifiContinuityReply answer = backend.command(continuity::LookUp{ssid, continuity_class});
  // A backend failure does not fail the job; its text becomes the reason shown when asking for the
  // password.
  if (!answer) return PasswordNeeded{std::move(answer.error())};
  return std::visit(
      Overloaded{
          [&](continuity::Credential& credential) -> NetworkJobOutcome {
            // The passphrase is moved out of the reply, so it lives only in this optional until
            // connect_wifi returns.
            std::optional<orvo_secret::SecretString> passphrase(std::move(credential.passphrase));
            auto joined = dispatcher.connect_wifi(ssid, passphrase);
            // Once a credential was found, a failed join is reported as Failed rather than falling
            // back to asking.
            if (!joined) return outcome::Failed{std::move(joined.error())};
            return outcome::Connected{std::string(kSealedNote)};
          },
          [](continuity::NoCredential&) -> NetworkJobOutcome { return PasswordNeeded{}; },
          [](continuity::Done&) -> NetworkJobOutcome {
            // Done acknowledges a seal, so as an answer to a look-up it is treated as malformed
            // and the person is asked.
            return PasswordNeeded{"the Wi-Fi continuity service returned an invalid lookup reply"};
          },
          [](continuity::Refused& refused) -> NetworkJobOutcome { return PasswordNeeded{std::move(refused.text)}; },
      },
      *answer);
}

// Produces only the detail text of a Connected outcome, so a sealing problem never turns a
// successful join into a failure.
std::string seal_note(const continuity::WifiContinuityBackend& backend, const std::string& ssid,
                      const orvo_secret::SecretString& passphrase, std::uint8_t continuity_class) {
  continuity::WifiContinuityReply answer =
      backend.command(continuity::Seal{ssid, orvo_secret::SecretString(passphrase.view()), continuity_class});
  if (!answer) return "Password could not be shared: " + answer.error();
  if (std::holds_alternative<continuity::Done>(*answer)) return std::string(kSealNote);
  if (auto* refused = std::get_if<continuity::Refused>(&*answer)) return "Password could not be shared: " + refused->text;
  // Any other reply (Credential or NoCredential) is unexpected for a seal.
  return "Password could not be shared: the continuity service returned an invalid reply.";
}

}  // namespace

// A share is labelled by its name even though it is keyed by its uuid.
std::string job_label(const NetworkJob& job) {
  return std::visit(Overloaded{
                        [](const job::WifiJoin& join) { return join.ssid; },
                        [](const job::ProfileShare& share) { return share.name; },
                        [](const job::MobileProfile&) { return std::string("mobile profile"); },
                        [](const job::SimUnlock&) { return std::string("SIM"); },
                        [](const job::EnterpriseWifi&) { return std::string("enterprise Wi-Fi"); },
                    },
                    job);
}

// The default WifiJoinRequest kind 0 maps to 2, so a request with no kind set is neither looked up
// nor sealed.
std::uint8_t continuity_class(std::uint8_t kind) {
  switch (kind) {
    case 1: return 0;
    case 2: return 1;
    default: return 2;
  }
}

NetworkJobReply wifi_join_work(const os_actions::Dispatcher& dispatcher, const continuity::WifiContinuityBackend& backend,
                               WifiJoinRequest& request) {
  const std::uint8_t klass = continuity_class(request.kind);
  // An immediately run lambda lets every early return still reach the passphrase reset below.
  NetworkJobOutcome result = [&]() -> NetworkJobOutcome {
    // The look-up path never reads request.passphrase.
    if (request.lookup) return join_with_lookup(dispatcher, backend, request.ssid, klass);
    auto joined = dispatcher.connect_wifi(request.ssid, request.passphrase);
    if (!joined) return outcome::Failed{std::move(joined.error())};
    // No seal is attempted for class 2, with sealing off, or without a typed passphrase; for
    // example an open network joined with an empty passphrase gives Connected with no detail.
    if (klass == 2 || !request.seal || !request.passphrase || request.passphrase->empty()) return outcome::Connected{};
    return outcome::Connected{seal_note(backend, request.ssid, *request.passphrase, klass)};
  }();
  // Runs on every path, including look-up and failure, so the request leaves no passphrase behind.
  request.passphrase.reset();
  // The reply is keyed by the SSID alone.
  return {job::WifiJoin{request.ssid}, std::move(result)};
}

// Maps the share reply: Done gives Sealed; a backend error or Refused gives Failed with its text;
// any other reply is Failed as invalid.
NetworkJobOutcome profile_share_work(const continuity::WifiContinuityBackend& backend, std::string_view uuid) {
  continuity::WifiContinuityReply answer = backend.command(continuity::ShareProfile{std::string(uuid)});
  if (!answer) return outcome::Failed{std::move(answer.error())};
  if (std::holds_alternative<continuity::Done>(*answer)) return outcome::Sealed{};
  if (auto* refused = std::get_if<continuity::Refused>(&*answer)) return outcome::Failed{std::move(refused->text)};
  return outcome::Failed{"the Wi-Fi continuity service returned an invalid profile reply"};
}

// Shared ownership of the dispatcher and backend keeps both alive for as long as the worker runs,
// even if the pane lets go of them first.
Done start_wifi_join(ReplySender sender, std::shared_ptr<const os_actions::Dispatcher> dispatcher,
                     ContinuityHandle backend, WifiJoinRequest request, orvo_ui::WakeHandle wake) {
  return workers::start_worker("network-join", [sender = std::move(sender), dispatcher = std::move(dispatcher),
                                                backend = std::move(backend), request = std::move(request),
                                                wake]() mutable {
    // The request is passed by reference so the body resets the lambda's own copy of the
    // passphrase.
    NetworkJobReply answer = wifi_join_work(*dispatcher, *backend, request);
    reply(sender, std::move(answer.job), std::move(answer.outcome), wake);
  });
}

Done start_profile_share(ReplySender sender, ContinuityHandle backend, job::ProfileShare share, orvo_ui::WakeHandle wake) {
  return workers::start_worker("network-share", [sender = std::move(sender), backend = std::move(backend),
                                                 share = std::move(share), wake]() mutable {
    NetworkJobOutcome result = profile_share_work(*backend, share.uuid);
    // The whole share is echoed as the job, so the reply carries both uuid and name.
    reply(sender, std::move(share), std::move(result), wake);
  });
}

Done start_mobile_profile(ReplySender sender, NetworkServices::CreateMobileProfile create, std::string name,
                          std::string apn, orvo_ui::WakeHandle wake) {
  return workers::start_worker("network-mobile", [sender = std::move(sender), create = std::move(create),
                                                  name = std::move(name), apn = std::move(apn), wake]() mutable {
    // Creation succeeds or fails as a whole; only its error text reaches the reply.
    auto created = create(name, apn);
    reply(sender, job::MobileProfile{},
          created ? NetworkJobOutcome(outcome::Message{"Mobile profile created."})
                  : NetworkJobOutcome(outcome::Failed{std::move(created.error())}),
          wake);
  });
}

Done start_sim_unlock(ReplySender sender, NetworkServices::UnlockSim unlock, std::optional<std::string> sim,
                      orvo_secret::SecretString pin, orvo_ui::WakeHandle wake) {
  return workers::start_worker("network-sim", [sender = std::move(sender), unlock = std::move(unlock),
                                               sim = std::move(sim), pin = std::move(pin), wake]() mutable {
    // Without a SIM the unlock callable is never called and the job fails with kNoSim.
    NetworkJobOutcome result = outcome::Failed{std::string(kNoSim)};
    if (sim) {
      auto unlocked = unlock(*sim, pin);
      result = unlocked ? NetworkJobOutcome(outcome::Message{"SIM unlocked."})
                        : NetworkJobOutcome(outcome::Failed{std::move(unlocked.error())});
    }
    // The PIN is cleared on both paths before the reply goes out.
    pin.clear();
    reply(sender, job::SimUnlock{}, std::move(result), wake);
  });
}

Done start_enterprise_wifi(ReplySender sender, NetworkServices::ConnectEnterprise connect,
                           os_actions::network::EnterpriseWifiConfiguration configuration,
                           orvo_secret::SecretString password, orvo_ui::WakeHandle wake) {
  return workers::start_worker(
      "network-eap", [sender = std::move(sender), connect = std::move(connect),
                      configuration = std::move(configuration), password = std::move(password), wake]() mutable {
        auto connected = connect(configuration, password);
        // Cleared right after the one connect attempt, whatever its result.
        password.clear();
        reply(sender, job::EnterpriseWifi{},
              connected ? NetworkJobOutcome(outcome::Message{"Enterprise Wi-Fi connected."})
                        : NetworkJobOutcome(outcome::Failed{std::move(connected.error())}),
              wake);
      });
}

// Uses its own CaChoice channel rather than NetworkJobReply, so whatever choose returns is sent as
// is.
Done start_ca_chooser(orvo_runtime::Sender<CaChoice> sender, NetworkServices::ChooseCa choose, orvo_ui::WakeHandle wake) {
  return workers::start_worker("network-ca", [sender = std::move(sender), choose = std::move(choose), wake]() mutable {
    (void)sender.send(choose());
    wake.wake();
  });
}

}  // namespace settings::panes::network

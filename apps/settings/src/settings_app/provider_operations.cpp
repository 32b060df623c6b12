// Model-provider configuration changes: each one loads the configuration file, changes it and
// saves it whole, holding the configuration's writer throughout; an operation that fails saves
// nothing. A change that finds the writer taken (the page saves) answers in flight and is made on
// the writer's worker in its turn: the interface thread never waits for it. A removal waits for the
// keyring on a worker of its own, holding the writer only for its save.
#include <algorithm>
#include <atomic>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "account_probe/account_check.h"
#include "actions/operation_payload.h"
#include "agent_provider_config/provider_config.h"
#include "orvo_log/log.h"
#include "orvo_model_gateway/api_keys.h"
#include "orvo_ui/wake.h"
#include "panes/agent_models/providers.h"
#include "settings_app/settings_app.h"

namespace settings::settings_app {
namespace {

using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderConfigWriteLock;
using agent_provider_config::ProviderProfile;
using Applied = std::expected<void, std::string>;

namespace op = actions::agent_provider_operation;

constexpr std::string_view kProviderGone = "provider is no longer available";
constexpr std::string_view kRemovalFailedCode = "provider_removal_failed";
constexpr std::string_view kRemovalEndedWithoutResult = "the provider removal ended without a result";
constexpr std::string_view kRemovalGoesOn = "the provider removal had already started and finishes on its own";
constexpr std::string_view kChangeFailedCode = "provider_change_failed";
constexpr std::string_view kChangeEndedWithoutResult = "the provider change ended without a result";
constexpr std::string_view kChangeWithdrawn = "the provider change was withdrawn before it was made";
constexpr std::string_view kChangeGoesOn = "the provider change had already started and may still be applied";
constexpr std::string_view kWriterBusy = "provider settings are being changed; try again";

bool blank(std::string_view text) { return account_probe::trim_unicode_whitespace(text).empty(); }

std::expected<ProviderProfile*, std::string> find_profile(ProviderConfig& config, std::string_view id) {
  if (ProviderProfile* profile = config.find(id)) return profile;
  return std::unexpected(std::string(kProviderGone));
}

struct ApplyToConfig {
  ProviderConfig& config;

  Applied operator()(const op::Add& add) const {
    auto protocol = agent_provider_config::parse_provider_protocol(add.protocol);
    if (!protocol) return std::unexpected(protocol.error());
    config.upsert(ProviderProfile::hosted(*protocol));
    return {};
  }

  Applied operator()(const op::SetProtocol& set) const {
    auto profile = find_profile(config, set.id);
    if (!profile) return std::unexpected(profile.error());
    auto protocol = agent_provider_config::parse_provider_protocol(set.protocol);
    if (!protocol) return std::unexpected(protocol.error());
    (*profile)->protocol = *protocol;
    return {};
  }

  Applied operator()(const op::SetEnabled& set) const {
    auto profile = find_profile(config, set.id);
    if (!profile) return std::unexpected(profile.error());
    (*profile)->enabled = set.enabled;
    return {};
  }

  // The key has gone already (see apply_to_stored).
  Applied operator()(const op::Remove& remove) const {
    if (auto profile = find_profile(config, remove.id); !profile) return std::unexpected(profile.error());
    config.remove(remove.id);
    return {};
  }

  Applied operator()(const op::SetDefault& set) const {
    for (const ProviderProfile& profile : config.profiles) {
      if (profile.id == set.id && profile.enabled && profile.model) {
        config.default_provider = profile.id;
        return {};
      }
    }
    return std::unexpected(std::string("provider cannot currently be selected as default"));
  }

  Applied operator()(const op::SetDetails& set) const {
    if (blank(set.label) || blank(set.endpoint)) {
      return std::unexpected(std::string("provider name and endpoint are required"));
    }
    auto details = agent_provider_config::kept_details(set.label, set.endpoint, set.model);
    if (!details) return std::unexpected(std::move(details.error()));
    auto found = find_profile(config, set.id);
    if (!found) return std::unexpected(found.error());
    ProviderProfile& profile = **found;
    profile.label = std::move(details->label);
    profile.endpoint = std::move(details->endpoint);
    if (const auto& model = details->model) {
      if (!profile.has_model(*model)) profile.models.push_back(agent_provider_config::ModelDescriptor::named(*model));
      profile.model = *model;
    }
    return {};
  }
};

// The operation on the stored configuration: loaded, changed and saved under the writer. A file
// that cannot be read stops the change: starting from an empty list would save over it. A removal
// deletes the provider's key first, and no key is stored for it until the profile is saved away.
Applied apply_to_stored(const ProviderConfigWriteLock& lock, const actions::AgentProviderOperation& operation) {
  auto config = ProviderConfig::try_load();
  if (!config) return std::unexpected(config.error());
  const auto& variant = static_cast<const actions::AgentProviderOperation::variant&>(operation);
  std::optional<orvo_model_gateway::ProviderKeyRemoval> removal;
  if (const auto* remove = std::get_if<op::Remove>(&variant); remove && config->find(remove->id)) {
    auto begun = orvo_model_gateway::ProviderKeyRemoval::begin(remove->id);
    if (!begun) return std::unexpected("provider vault key was not removed: " + begun.error());
    removal.emplace(std::move(*begun));
  }
  Applied applied = std::visit(ApplyToConfig{*config}, variant);
  if (!applied) return applied;
  if (auto saved = config->save(lock); !saved) return std::unexpected("provider settings were not saved: " + saved.error());
  return {};
}

// The removal of a provider on its worker: the key leaves the vault first, holding no writer, so the
// keyring's wait keeps no other change waiting; then the profile leaves the configuration file, read
// again under the writer. A key saved for the provider meanwhile is deleted with it or refused (see
// ProviderKeyRemoval), and a profile whose key could not be deleted stays.
Applied remove_provider(const std::string& id) {
  auto removal = orvo_model_gateway::ProviderKeyRemoval::begin(id);
  if (!removal) return std::unexpected("provider vault key was not removed: " + removal.error());
  const ProviderConfigWriteLock lock;
  auto config = ProviderConfig::try_load();
  if (!config) return std::unexpected(config.error());
  config->remove(id);
  if (auto saved = config->save(lock); !saved) return std::unexpected("provider settings were not saved: " + saved.error());
  return {};
}

}  // namespace

std::optional<orvo_ui::StartAnswer> SettingsApp::start_provider_removal(const orvo_ui::RequestId& id,
                                                                        std::string_view payload) {
  auto operation = actions::decode_payload<actions::AgentProviderOperation>(payload);
  if (!operation) return std::nullopt;
  const auto* remove = std::get_if<op::Remove>(&static_cast<const actions::AgentProviderOperation::variant&>(*operation));
  if (!remove) return std::nullopt;
  settle_given_up_provider_removal();
  if (running_provider_removal_) return orvo_ui::start::Rejected{"a provider removal is already running"};
  auto config = ProviderConfig::try_load();
  if (!config) return orvo_ui::start::Rejected{config.error()};
  if (!config->find(remove->id)) return orvo_ui::start::Rejected{std::string(kProviderGone)};

  // The key vault asks the desktop keyring for its key, which may take seconds to answer: the removal
  // is made on its worker, never here.
  auto [sender, receiver] = orvo_runtime::make_channel<std::expected<void, std::string>>(1);
  auto refused = std::make_shared<std::optional<std::string>>();
  panes::agent_models::queue_provider_removal(
      [sender = std::make_shared<orvo_runtime::Sender<Applied>>(std::move(sender)), provider = remove->id] {
        try {
          (void)sender->send(remove_provider(provider));
        } catch (...) {
          orvo_log::warn("provider removal stopped", {{"provider", provider}});
        }
        orvo_ui::WakeHandle{}.wake();
      },
      [refused](const std::string& error) { *refused = error; });
  if (*refused) return orvo_ui::start::Rejected{"could not start the provider removal: " + **refused};
  running_provider_removal_.emplace(RunningRemoval{id, std::move(receiver)});
  return orvo_ui::start::InFlight{};
}

std::optional<orvo_ui::OperationCompletion> SettingsApp::poll_provider_removal(const orvo_ui::RequestId& id,
                                                                              bool cancel) {
  if (!running_provider_removal_ || running_provider_removal_->given_up || running_provider_removal_->id != id) {
    return std::nullopt;
  }
  auto received = running_provider_removal_->result.try_recv();
  if (const auto* error = std::get_if<orvo_runtime::TryRecvError>(&received)) {
    if (*error == orvo_runtime::TryRecvError::Empty) {
      if (!cancel) return std::nullopt;
      // The job still writes the key vault or the configuration: a second removal started now would
      // write them beside it, so the place stays taken until the job has ended.
      running_provider_removal_->given_up = true;
      return orvo_ui::completion::Cancelled{std::string(kRemovalGoesOn), true};
    }
    running_provider_removal_.reset();
    return orvo_ui::completion::Failed{std::string(kRemovalFailedCode), std::string(kRemovalEndedWithoutResult)};
  }
  auto removed = std::move(std::get<std::expected<void, std::string>>(received));
  running_provider_removal_.reset();
  if (!removed) return orvo_ui::completion::Failed{std::string(kRemovalFailedCode), std::move(removed.error())};
  select_section(sections::SettingsSection::AgentModels);
  return orvo_ui::completion::Succeeded{};
}

void SettingsApp::settle_given_up_provider_removal() {
  (void)settle_given_up_removal(running_provider_removal_, "provider removal");
}

orvo_ui::InvokeAnswer SettingsApp::invoke_provider_operation(orvo_ui::OperationClass cls, std::string_view payload) {
  if (cls != orvo_ui::OperationClass::Effect) {
    return orvo_ui::InvokeError{"provider configuration requires an effect operation"};
  }
  auto operation = actions::decode_payload<actions::AgentProviderOperation>(payload);
  if (!operation) return orvo_ui::InvokeError{operation.error().text()};

  // Answered at once: a change that finds the writer taken or changes waiting for it is refused.
  if (!panes::agent_models::provider_writer_idle()) return orvo_ui::InvokeError{std::string(kWriterBusy)};
  const auto lock = ProviderConfigWriteLock::try_take();
  if (!lock) return orvo_ui::InvokeError{std::string(kWriterBusy)};
  if (auto applied = apply_to_stored(*lock, *operation); !applied) return orvo_ui::InvokeError{applied.error()};

  select_section(sections::SettingsSection::AgentModels);
  return orvo_ui::Handled{true};
}

orvo_ui::StartAnswer SettingsApp::start_provider_change(const orvo_ui::RequestId& id, std::string_view payload) {
  auto operation = actions::decode_payload<actions::AgentProviderOperation>(payload);
  if (!operation) return orvo_ui::start::Rejected{operation.error().text()};

  auto [sender, receiver] = orvo_runtime::make_channel<Applied>(1);
  auto state = std::make_shared<std::atomic<ProviderChangeState>>(ProviderChangeState::Waiting);
  auto refused = std::make_shared<std::optional<std::string>>();
  const bool ran_now = panes::agent_models::change_provider_config(
      [sender = std::make_shared<orvo_runtime::Sender<Applied>>(std::move(sender)), state,
       operation = std::move(*operation)](const ProviderConfigWriteLock& lock) {
        // A change its caller gave up on before its turn is not made.
        auto waiting = ProviderChangeState::Waiting;
        if (!state->compare_exchange_strong(waiting, ProviderChangeState::Started)) return;
        try {
          (void)sender->send(apply_to_stored(lock, operation));
        } catch (...) {
          orvo_log::warn("provider change stopped");
        }
        orvo_ui::WakeHandle{}.wake();
      },
      [refused](const std::string& error) { *refused = error; });
  if (*refused) return orvo_ui::start::Rejected{"could not start the provider change: " + **refused};
  if (!ran_now) {
    running_provider_changes_.push_back(RunningProviderChange{id, std::move(state), std::move(receiver)});
    return orvo_ui::start::InFlight{};
  }
  auto received = receiver.try_recv();
  auto* applied = std::get_if<Applied>(&received);
  if (!applied) return orvo_ui::start::Rejected{std::string(kChangeEndedWithoutResult)};
  if (!*applied) return orvo_ui::start::Rejected{std::move(applied->error())};
  select_section(sections::SettingsSection::AgentModels);
  return orvo_ui::start::Completed{};
}

std::optional<orvo_ui::OperationCompletion> SettingsApp::poll_provider_change(const orvo_ui::RequestId& id,
                                                                             bool cancel) {
  const auto running = std::find_if(running_provider_changes_.begin(), running_provider_changes_.end(),
                                     [&](const RunningProviderChange& change) { return change.id == id; });
  if (running == running_provider_changes_.end()) return std::nullopt;
  auto received = running->result.try_recv();
  if (const auto* error = std::get_if<orvo_runtime::TryRecvError>(&received)) {
    if (*error == orvo_runtime::TryRecvError::Empty) {
      if (!cancel) return std::nullopt;
      auto waiting = ProviderChangeState::Waiting;
      const bool withdrawn = running->state->compare_exchange_strong(waiting, ProviderChangeState::Withdrawn);
      running_provider_changes_.erase(running);
      return orvo_ui::completion::Cancelled{std::string(withdrawn ? kChangeWithdrawn : kChangeGoesOn), !withdrawn};
    }
    running_provider_changes_.erase(running);
    return orvo_ui::completion::Failed{std::string(kChangeFailedCode), std::string(kChangeEndedWithoutResult)};
  }
  auto applied = std::move(std::get<Applied>(received));
  running_provider_changes_.erase(running);
  if (!applied) return orvo_ui::completion::Failed{std::string(kChangeFailedCode), std::move(applied.error())};
  select_section(sections::SettingsSection::AgentModels);
  return orvo_ui::completion::Succeeded{};
}

}  // namespace settings::settings_app

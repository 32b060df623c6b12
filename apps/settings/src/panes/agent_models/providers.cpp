/*
 * Carries out provider configuration and API key work, each kind on its own serial worker queue:
 * vault key jobs, provider configuration writes and provider removals. A configuration change runs
 * under a ProviderConfigWriteLock, either at once on the caller when the writer queue is idle and
 * the lock is free, or queued behind earlier changes; a worker that finishes a change wakes the
 * UI. Outcomes reach the page as ProviderNotice values published to a NoticeCell, and after each
 * per-provider key job the key's presence is read again into a StoredKeysCell. The local model
 * provider profile is kept in step with which installed models are ready and which one is served.
 */
#include "panes/agent_models/providers.h"

#include <memory>
#include <vector>

#include <fmt/format.h>

#include "agent_provider_config/provider_config.h"
#include "orvo_log/log.h"
#include "orvo_model_gateway/api_keys.h"
#include "orvo_ui/wake.h"
#include "panes/workers/serial_jobs.h"

namespace settings::panes::agent_models {
namespace {

using agent_provider_config::ModelDescriptor;
using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderConfigWriteLock;
using agent_provider_config::ProviderProfile;

// True for empty text or whitespace only, e.g. "" or " \t".
bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

bool is_loopback_url(std::string_view url) {
  return url.starts_with("http://127.0.0.1:") || url.starts_with("http://[::1]:");
}

// The first ready model that runs and is served on a loopback address under its own id.
const services::InstalledLocalModel* served_model(std::span<const services::InstalledLocalModel> models) {
  // Skips models that are not Ready, not running or without an endpoint; the endpoint must name
  // this package's id and be loopback.
  for (const auto& model : models) {
    const auto* ready = std::get_if<services::phase::Ready>(&model.phase);
    if (ready == nullptr || !ready->running || !ready->endpoint) continue;
    if (ready->endpoint->model_id != model.package.id || !is_loopback_url(ready->endpoint->url)) continue;
    return &model;
  }
  return nullptr;
}

// Called only for Ready models, which is why available is set true.
ModelDescriptor descriptor_of(const services::LocalModelPackage& package) {
  ModelDescriptor descriptor;
  descriptor.id = package.id;
  descriptor.display_name = package.name;
  descriptor.revision = package.revision;
  descriptor.context_window = 0;
  descriptor.vision = package.vision;
  descriptor.face_recognition = package.face_recognition;
  descriptor.available = true;
  return descriptor;
}

// Names of the three worker queues' threads.
constexpr std::string_view kVaultThread = "model-keys";
constexpr std::string_view kProviderWriterThread = "provider-writer";
constexpr std::string_view kProviderRemovalThread = "provider-remove";
constexpr std::string_view kProviderGone = "Provider is no longer available.";
constexpr std::string_view kSavingDetails = "Saving provider details…";

// Never destroyed: a worker still draining while the process ends finds them intact.
workers::SerialJobs& vault_queue() {
  // Function-local static, so the queue is created on first use and its initialization is
  // thread-safe.
  static auto* queue = new workers::SerialJobs(std::string(kVaultThread));
  return *queue;
}

workers::SerialJobs& provider_writer_queue() {
  static auto* queue = new workers::SerialJobs(std::string(kProviderWriterThread));
  return *queue;
}

workers::SerialJobs& provider_removal_queue() {
  static auto* queue = new workers::SerialJobs(std::string(kProviderRemovalThread));
  return *queue;
}

// The details a save writes: only the fields the person edited.
struct DetailEdits {
  // nullopt means the field was not edited and the stored value is left alone.
  std::optional<std::string> label;
  std::optional<std::string> endpoint;
  std::optional<std::string> model;
};

// Runs under the write lock, reloading the file so edits land on its current contents, then
// publishes the outcome for this provider's Details control.
void save_details(const ProviderConfigWriteLock& lock, std::string_view provider_id, const DetailEdits& edits,
                  const NoticeCell& notice) {
  // A configuration that cannot be read must not be saved over: every other provider would be lost.
  auto config = ProviderConfig::try_load();
  if (!config) {
    notice.publish(ProviderNotice{std::string(provider_id), ProviderControl::Details,
                                  fmt::format("Provider details were not saved: {}", config.error())});
    return;
  }
  // The provider may have been removed since the form was shown.
  ProviderProfile* profile = config->find(provider_id);
  if (profile == nullptr) {
    notice.publish(ProviderNotice{std::string(provider_id), ProviderControl::Details, std::string(kProviderGone)});
    return;
  }
  if (edits.label) profile->label = *edits.label;
  if (edits.endpoint) profile->endpoint = *edits.endpoint;
  // A blank model leaves the stored choice alone; a new name is added to the profile's list before
  // it is chosen.
  if (const auto& model = edits.model; model && !is_blank(*model)) {
    if (!profile->has_model(*model)) profile->models.push_back(ModelDescriptor::named(*model));
    profile->model = *model;
  }
  // The lock is passed to save.
  const auto saved = config->save(lock);
  notice.publish(ProviderNotice{std::string(provider_id), ProviderControl::Details,
                                saved ? std::string("Provider details saved.")
                                      : fmt::format("Provider details were not saved: {}", saved.error())});
}

// Runs under the write lock; failures are only logged, since no single control is waiting on this
// sync.
void sync_local_model_provider(const ProviderConfigWriteLock& lock,
                               std::span<const services::InstalledLocalModel> models) {
  auto config = ProviderConfig::try_load();
  if (!config) {
    orvo_log::warn("local model provider not updated", {{"error", config.error()}});
    return;
  }
  std::optional<ProviderProfile> candidate;
  // The first matching profile is copied, so the result can later be compared with it.
  for (const auto& profile : config->profiles) {
    if (profile.is_local_vllm_candidate()) {
      candidate = profile;
      break;
    }
  }
  const services::InstalledLocalModel* served = served_model(models);
  std::optional<ProviderProfile> profile = candidate;
  // No profile exists yet: one is made only when a model is actually served, and nothing happens
  // if local_vllm gives none.
  if (!profile) {
    if (served == nullptr) return;
    profile = ProviderProfile::local_vllm();
    if (!profile) return;
  }

  // Every Ready model is listed, running or stopped.
  std::vector<ModelDescriptor> ready;
  for (const auto& model : models) {
    if (std::holds_alternative<services::phase::Ready>(model.phase)) ready.push_back(descriptor_of(model.package));
  }
  profile->models = std::move(ready);
  // A chosen model that is no longer listed falls back to the first listed one, or to none when
  // the list is empty.
  if (!profile->model || !profile->has_model(*profile->model)) {
    profile->model = profile->models.empty() ? std::nullopt : std::optional(profile->models.front().id);
  }
  // A served model overrides endpoint and choice and enables the profile; with none served the
  // profile is kept but disabled.
  if (served != nullptr) {
    const auto& endpoint = *std::get<services::phase::Ready>(served->phase).endpoint;
    profile->endpoint = endpoint.url;
    profile->model = endpoint.model_id;
    profile->enabled = true;
  } else {
    profile->enabled = false;
  }

  // An existing profile that would come out unchanged is not written, so repeated syncs do not
  // rewrite the file.
  if (candidate && *candidate == *profile) return;
  config->upsert(std::move(*profile));
  if (const auto saved = config->save(lock); !saved) {
    orvo_log::warn("local model provider not saved", {{"error", saved.error()}});
  }
}

}  // namespace

void queue_vault_job(std::function<void()> job, std::function<void(const std::string&)> could_not_start) {
  // could_not_start receives the error when the worker cannot be started.
  vault_queue().queue(std::move(job), std::move(could_not_start));
}

void queue_provider_change(ProviderChange change, std::function<void(const std::string&)> could_not_start) {
  provider_writer_queue().queue(
      [change = std::move(change)] {
        {
          // The inner block releases the lock before the wake, so the UI is woken only after the
          // lock is released.
          const ProviderConfigWriteLock lock;
          change(lock);
        }
        // The page shows the file as it is now, and the shell may have an answer to take.
        orvo_ui::WakeHandle{}.wake();
      },
      std::move(could_not_start));
}

// The immediate path in change_provider_config is taken only when this is true.
bool provider_writer_idle() { return provider_writer_queue().idle(); }

void queue_provider_removal(std::function<void()> removal, std::function<void(const std::string&)> could_not_start) {
  // Removals keep a queue of their own, apart from configuration writes.
  provider_removal_queue().queue(std::move(removal), std::move(could_not_start));
}

bool provider_removals_idle() { return provider_removal_queue().idle(); }

// Returns true when the change ran on the caller at once, false when it was queued (the queue was
// busy or the lock was held).
bool change_provider_config(ProviderChange change, std::function<void(const std::string&)> could_not_start) {
  // A change that finds others waiting goes behind them, so that two changes of one field end in the
  // order they were asked for.
  if (provider_writer_idle()) {
    if (const auto lock = ProviderConfigWriteLock::try_take()) {
      change(*lock);
      return true;
    }
  }
  queue_provider_change(std::move(change), std::move(could_not_start));
  return false;
}

void read_stored_keys(std::span<const std::string> provider_ids, const StoredKeysCell& cell) {
  StoredKeys answers;
  // One answer for each id given, read fresh from the vault.
  for (const auto& id : provider_ids) answers[id] = orvo_model_gateway::secret_configured(id);
  // Answers read again unchanged rebuild nothing.
  if (answers != cell.snapshot()) (void)cell.publish(std::move(answers));
}

void reread_stored_key(std::string_view provider_id, const StoredKeysCell& cell) {
  // Only this provider's entry is replaced; the others keep their last published values.
  StoredKeys answers = cell.snapshot();
  answers[std::string(provider_id)] = orvo_model_gateway::secret_configured(provider_id);
  (void)cell.publish(std::move(answers));
}

void VaultJobs::save_key(std::string provider_id, orvo_secret::SecretBuffer& key_input) const {
  // The secret is taken out of the input buffer; holding it in a shared_ptr keeps the lambda
  // copyable, which std::function requires.
  auto key = std::make_shared<orvo_secret::SecretString>(key_input.take());
  queue(provider_id, ProviderControl::Key,
        [provider_id, key, notice = notice_] { save_provider_key(provider_id, std::move(*key), notice); });
}

void VaultJobs::remove_key(std::string provider_id) const {
  queue(provider_id, ProviderControl::Key, [provider_id, notice = notice_] { remove_provider_key(provider_id, notice); });
}

void VaultJobs::read_keys(std::vector<std::string> provider_ids) const {
  // An empty provider id skips the per-provider reread that queue would otherwise run after the
  // job.
  queue({}, ProviderControl::Key, [ids = std::move(provider_ids), cell = stored_keys_] { read_stored_keys(ids, cell); });
}

void VaultJobs::queue(std::string provider_id, ProviderControl control, std::function<void()> job) const {
  // Counted before queuing and decremented after the job or on failure to start, so a nonzero
  // count means vault work is outstanding.
  ++*running_;
  queue_vault_job(
      [provider_id, job = std::move(job), cell = stored_keys_, count = running_] {
        job();
        // The key's presence is read again after each per-provider job so the page reflects the
        // vault.
        if (!provider_id.empty()) reread_stored_key(provider_id, cell);
        --*count;
        orvo_ui::WakeHandle{}.wake();
      },
      [provider_id, control, notice = notice_, count = running_](const std::string& error) {
        notice.publish(ProviderNotice{
            provider_id, control, fmt::format("Could not reach the Orvo vault: could not start its worker: {}", error)});
        --*count;
      });
}

void save_provider_details(std::string_view provider_id, const ProviderFormInputs& inputs, const NoticeCell& notice) {
  // The texts as they are when pressed: what is typed after the press is not this save's.
  std::string label = inputs.label.snapshot();
  std::string endpoint = inputs.endpoint.snapshot();
  std::string model = inputs.model.snapshot();
  // What the door refuses is refused here too; what passes is kept as typed.
  if (auto refused = agent_provider_config::check_details(
          label, endpoint, is_blank(model) ? std::nullopt : std::optional<std::string_view>(model))) {
    notice.publish(ProviderNotice{std::string(provider_id), ProviderControl::Details,
                                  fmt::format("Provider details were not saved: {}", *refused)});
    return;
  }
  // shown holds the values the form displayed; without them every field counts as edited.
  const ProviderDetails* shown = inputs.shown ? &*inputs.shown : nullptr;
  // Text equal to what was shown is not written, so a value changed elsewhere since is kept; e.g.
  // shown label "Home" and typed "Home" leaves the label out of the edits.
  const auto edited = [](std::string& text, const std::string* stored) -> std::optional<std::string> {
    if (stored && *stored == text) return std::nullopt;
    return std::move(text);
  };
  DetailEdits edits{edited(label, shown ? &shown->label : nullptr), edited(endpoint, shown ? &shown->endpoint : nullptr),
                    edited(model, shown ? &shown->model : nullptr)};
  // Until this save's outcome is told, the sentence of an earlier one must not stand for it (the
  // writer may be busy with other programs' changes): a save made at once replaces it before the
  // page shows it.
  notice.publish(ProviderNotice{std::string(provider_id), ProviderControl::Details, std::string(kSavingDetails)});
  (void)change_provider_config(
      [id = std::string(provider_id), edits = std::move(edits), notice](const ProviderConfigWriteLock& lock) {
        // May run here on the caller or later on the writer queue; either way the outcome is
        // published to notice.
        save_details(lock, id, edits, notice);
      },
      [id = std::string(provider_id), notice](const std::string& error) {
        notice.publish(ProviderNotice{id, ProviderControl::Details,
                                      fmt::format("Provider details were not saved: could not start its worker: {}", error)});
      });
}

// Takes the secret out of the buffer, then saves it through the overload below.
void save_provider_key(std::string_view provider_id, orvo_secret::SecretBuffer& key_input, const NoticeCell& notice) {
  save_provider_key(provider_id, key_input.take(), notice);
}

void save_provider_key(std::string_view provider_id, orvo_secret::SecretString key, const NoticeCell& notice) {
  // A refusal because the provider is gone gets the fixed sentence; any other failure reports the
  // vault's error text.
  const auto stored = orvo_model_gateway::set_provider_api_key(provider_id, std::move(key));
  std::string sentence = "API key saved in the Orvo vault.";
  if (!stored && stored.error().refusal == orvo_model_gateway::KeyRefusal::ProviderGone) {
    sentence = kProviderGone;
  } else if (!stored) {
    sentence = fmt::format("API key was not saved: {}", stored.error().error);
  }
  notice.publish(ProviderNotice{std::string(provider_id), ProviderControl::Key, std::move(sentence)});
}

void remove_provider_key(std::string_view provider_id, const NoticeCell& notice) {
  // Removing when no key is stored is told apart from an actual removal.
  const auto removed = orvo_model_gateway::remove_api_key(provider_id);
  std::string sentence;
  if (!removed) {
    sentence = fmt::format("API key was not removed: {}", removed.error());
  } else if (*removed == orvo_model_gateway::KeyRemoved::NoneStored) {
    sentence = kNoKeyStored;
  } else {
    sentence = kKeyRemoved;
  }
  notice.publish(ProviderNotice{std::string(provider_id), ProviderControl::Key, std::move(sentence)});
}

// The models are copied into the closure, since a queued change may run after the caller's span
// has gone.
void sync_local_model_provider(std::span<const services::InstalledLocalModel> models) {
  (void)change_provider_config(
      [models = std::vector<services::InstalledLocalModel>(models.begin(), models.end())](
          const ProviderConfigWriteLock& lock) { sync_local_model_provider(lock, models); },
      [](const std::string& error) {
        orvo_log::warn("local model provider not updated", {{"error", "could not start its worker: " + error}});
      });
}

}  // namespace settings::panes::agent_models

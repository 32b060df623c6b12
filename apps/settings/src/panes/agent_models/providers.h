#pragma once
// What the Agent Models pane does to the provider list and the gateway's API keys itself: the three
// handlers behind a provider form's buttons, and keeping the profile of this device's model server
// in step with the model manager's snapshot. Adding, enabling, removing and choosing providers are
// typed operations the shell carries out.
//
// The key handlers and the questions to the vault open the gateway's vault, which asks the desktop's
// keyring over the session bus: the page runs them as vault jobs, off the interface thread.
//
// The provider configuration has one writer (agent_provider_config::ProviderConfigWriteLock). The
// interface thread never waits for it: a change that finds it taken, or finds changes waiting for
// it, waits on the writer's worker instead and runs there in its turn.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvo_secret/secret_buffer.h"
#include "orvo_ui/published_cell.h"
#include "services/local_models.h"

namespace agent_provider_config {
class ProviderConfigWriteLock;
}

namespace settings::panes::agent_models {

// Which of a provider form's buttons a sentence answers.
enum class ProviderControl : std::uint8_t { Details, Key };

// What a provider button did, or why it could not, shown in the provider's form beside that
// button's row. A sentence about no one provider (the vault could not be reached to read the
// keys) has an empty provider id and is shown at the top of the providers card.
struct ProviderNotice {
  std::string provider_id;
  ProviderControl control = ProviderControl::Details;
  std::string sentence;

  bool operator==(const ProviderNotice&) const = default;
};

// The last provider notice, taken by the pane on its next sync.
using NoticeCell = orvo_ui::PublishedCell<std::optional<ProviderNotice>>;

// Whether the gateway's vault holds a key, by provider id, as last read.
using StoredKeys = std::map<std::string, bool, std::less<>>;
using StoredKeysCell = orvo_ui::PublishedCell<StoredKeys>;

// A provider's details as stored.
struct ProviderDetails {
  std::string label;
  std::string endpoint;
  std::string model;
};

// The text fields of one provider form, shared with the view, and the stored details they were last
// shown with (none: a form never shown, whose every field counts as typed). A field whose text
// differs from its stored value is the person's edit; the others follow the stored values, and a
// save writes only the edits, so it never reverts what another program saved meanwhile.
struct ProviderFormInputs {
  orvo_ui::PublishedCell<std::string> label;
  orvo_ui::PublishedCell<std::string> endpoint;
  orvo_ui::PublishedCell<std::string> model;
  std::optional<ProviderDetails> shown;
};

// A change of the provider configuration, made holding its writer from its load to its save.
using ProviderChange = std::function<void(const agent_provider_config::ProviderConfigWriteLock&)>;
// Runs the change at once on this thread when the writer is free and no change waits for it;
// otherwise queues it (see queue_provider_change). Answers whether it ran at once.
bool change_provider_config(ProviderChange change, std::function<void(const std::string&)> could_not_start);
// Queues the change for the writer's worker, where it runs after every change queued before it,
// waiting for the writer there. When the worker cannot be started the change is not made, and
// `could_not_start` says why.
void queue_provider_change(ProviderChange change, std::function<void(const std::string&)> could_not_start);
// No change waits for the writer or runs on its worker.
bool provider_writer_idle();
// Runs a provider's removal on its own worker, after the removals queued before it. A removal waits
// for the keyring while it deletes the provider's key, holding no writer (the writer's worker would
// keep every other change waiting as long): it takes the writer only to save the profile away. When
// the worker cannot be started the removal is not made, and `could_not_start` says why.
void queue_provider_removal(std::function<void()> removal, std::function<void(const std::string&)> could_not_start);
// No removal is queued or running.
bool provider_removals_idle();

// "Save details": the label and endpoint as typed, and the model (added to the profile's models
// once) unless the field is blank; the texts as they are at the press, saved when the writer is
// free (see change_provider_config), and the outcome told in the notice. Only the fields the person
// edited are written.
void save_provider_details(std::string_view provider_id, const ProviderFormInputs& inputs, const NoticeCell& notice);

// "Save key" / "Replace key": the key leaves the input (which is wiped, whatever the gateway answers)
// for the gateway's vault, stored only for a provider still in the configuration when it is written
// (else "Provider is no longer available."): a removal under way is waited for.
void save_provider_key(std::string_view provider_id, orvo_secret::SecretBuffer& key_input, const NoticeCell& notice);
// The same with the key already taken from its input.
void save_provider_key(std::string_view provider_id, orvo_secret::SecretString key, const NoticeCell& notice);

// "Remove key": says whether there was a key to remove.
inline constexpr std::string_view kKeyRemoved = "API key removed from the Orvo vault.";
inline constexpr std::string_view kNoKeyStored = "No API key was stored in the Orvo vault.";
void remove_provider_key(std::string_view provider_id, const NoticeCell& notice);

// Publishes the vault's answers for these providers, whole, into the cell.
void read_stored_keys(std::span<const std::string> provider_ids, const StoredKeysCell& cell);
// Asks the vault anew about one provider (after its key changed) and publishes the answers with it.
void reread_stored_key(std::string_view provider_id, const StoredKeysCell& cell);

// Runs the job on a worker after every job queued before it, in the order queued: the jobs of every
// page share one queue, so the page's vault requests never overtake one another. A worker runs only
// while jobs are queued. When none can be started, no job runs on the caller's thread (the vault may
// wait on the desktop keyring): each queued job is told why with `could_not_start` instead.
void queue_vault_job(std::function<void()> job, std::function<void(const std::string&)> could_not_start);

// The page's vault jobs and what they report to: the pane's status sentence, the stored keys, and
// the count of its jobs not yet finished. Copies share all three, so a page's buttons hold a copy
// and never the pane; a job outlives a page dropped meanwhile and reports into cells nobody reads.
class VaultJobs {
 public:
  const NoticeCell& notice() const { return notice_; }
  const StoredKeysCell& stored_keys() const { return stored_keys_; }
  bool running() const { return running_->load() > 0; }

  // "Save key": the typed key leaves its input now (wiped whatever the vault answers later); the job
  // stores it and reports.
  void save_key(std::string provider_id, orvo_secret::SecretBuffer& key_input) const;
  // "Remove key".
  void remove_key(std::string provider_id) const;
  // Asks the vault whether these providers have a key.
  void read_keys(std::vector<std::string> provider_ids) const;

 private:
  // Queues the job; when it names a provider, the vault is asked about its key again after it.
  void queue(std::string provider_id, ProviderControl control, std::function<void()> job) const;

  NoticeCell notice_;
  StoredKeysCell stored_keys_;
  std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
};

// Points the local model server's profile at the model this device serves (or disables it), and
// lists the ready models. Writes only on a change; a configuration that cannot be read is left alone.
// Made when the writer is free (see change_provider_config).
void sync_local_model_provider(std::span<const services::InstalledLocalModel> models);

}  // namespace settings::panes::agent_models

/*
 * Runs the local model manager as a bounded child process, one run per call. Every request goes
 * through run_model_manager, which turns a failure to start or finish into an "unavailable" error.
 * run_request then reduces a run to its exit status, giving a fixed refusal text on failure. Only
 * snapshot reads the program's output and decodes it.
 */
#include "services/model_manager.h"

#include <vector>

#include <fmt/format.h>

#include "orvo_runtime/text.h"

namespace settings::services {
namespace {

// Output is capped at 1 MiB (1,048,576 bytes).
constexpr std::size_t kOutputLimit = 1'048'576;
// Time limits: a snapshot gets 10 s, while start, stop and remove get 600 s. Install and
// accelerator staging get 1800 s.
constexpr std::chrono::seconds kSnapshotLimit{10};
constexpr std::chrono::seconds kCommandLimit{600};
constexpr std::chrono::seconds kLongLimit{1800};

// Runs a request whose only answer is its exit status.
std::expected<void, std::string> run_request(std::vector<std::string> arguments, std::chrono::seconds limit,
                                             std::string refusal) {
  // A run that could not start or finish passes its "unavailable" text through unchanged. A
  // non-zero exit is replaced by `refusal`, so the program's error output is dropped.
  auto output = run_model_manager(arguments, limit);
  if (!output) return std::unexpected(std::move(output.error()));
  if (!output->status.success()) return std::unexpected(std::move(refusal));
  return {};
}

}  // namespace

std::expected<bounded_command::Output, std::string> run_model_manager(std::span<const std::string> arguments,
                                                                      std::chrono::seconds time_limit) {
  // The seconds are converted exactly to milliseconds, so 600 s becomes 600,000 ms.
  auto output = bounded_command::run(kModelManagerProgram, arguments, std::nullopt, kOutputLimit,
                                     std::chrono::duration_cast<std::chrono::milliseconds>(time_limit));
  if (!output) return std::unexpected(fmt::format("model service is unavailable: {}", output.error().display()));
  return std::move(*output);
}

std::expected<void, std::string> run_model_command(std::string_view verb, std::string_view model_id) {
  return run_request({std::string(verb), "--model", std::string(model_id)}, kCommandLimit,
                     fmt::format("model service refused {}", verb));
}

std::expected<LocalModelSnapshot, std::string> SystemModelManager::snapshot() const {
  const std::vector<std::string> arguments{"snapshot", "--format", "json"};
  auto output = run_model_manager(arguments, kSnapshotLimit);
  if (!output) return std::unexpected(std::move(output.error()));
  // Unlike run_request, a failed snapshot reports the program's cleaned standard error, not a
  // fixed phrase.
  if (!output->status.success()) return std::unexpected(orvo_runtime::text::clean_error_output(output->standard_error));
  auto snapshot = decode_snapshot(output->standard_output);
  if (!snapshot) return std::unexpected(fmt::format("model service returned invalid status: {}", snapshot.error()));
  return std::move(*snapshot);
}

std::expected<void, std::string> SystemModelManager::install(const LocalModelPackage& package) const {
  // The license is accepted on the user's behalf by passing the flag on every install.
  return run_request({"install", "--model", package.id, "--revision", package.revision, "--accept-license"},
                     kLongLimit, "model service refused the installation");
}

std::expected<void, std::string> SystemModelManager::start(std::string_view model_id) const {
  return run_model_command("start", model_id);
}

std::expected<void, std::string> SystemModelManager::stop(std::string_view model_id) const {
  return run_model_command("stop", model_id);
}

std::expected<void, std::string> SystemModelManager::remove(std::string_view model_id) const {
  return run_model_command("remove", model_id);
}

std::expected<void, std::string> SystemModelManager::stage_accelerator() const {
  return run_request({"stage-accelerator"}, kLongLimit, "accelerator setup service refused the request");
}

// A fresh manager is built per call; this is fine because it holds no state.
std::expected<LocalModelSnapshot, std::string> model_snapshot() { return SystemModelManager().snapshot(); }

}  // namespace settings::services

/*
 * Wires the settings action namespace into an orvo_actions registry. The registered handler turns
 * payload text into a SettingsTypedAction through decode_settings_action, and that typed action
 * later applies itself to a document or prints its canonical JSON. A decode failure becomes a
 * decoding ActionError tagged with the namespace the handler was registered under.
 */
#include "actions/register.h"

#include <memory>
#include <string>

#include "actions/operation_payload.h"
#include "actions/settings_action.h"
#include "orvo_actions/registry.h"
#include "orvo_json/error.h"

namespace settings::actions {
namespace {

// Holds its own copy of the namespace it was registered under, for its errors.
class SettingsActionHandler final : public orvo_actions::NamespaceHandler {
 public:
  // The namespace is moved in and owned, so the caller's view can go away after registration.
  explicit SettingsActionHandler(std::string action_namespace) : namespace_(std::move(action_namespace)) {}

  std::expected<std::unique_ptr<orvo_actions::TypedAction>, orvo_actions::ActionError> decode(
      std::string_view payload) const override {
    auto decoded = decode_settings_action(namespace_, payload);
    // The ActionError from decode_settings_action is passed through as it is; no second wrapping
    // happens here.
    if (!decoded) return std::unexpected(decoded.error());
    return std::make_unique<SettingsTypedAction>(std::move(*decoded));
  }

 private:
  std::string namespace_;
};

}  // namespace

SettingsTypedAction::SettingsTypedAction(SettingsAction action) : action_(std::move(action)) {}

// Prints the canonical encoding, so two actions decoded from differently spelled payloads show the
// same debug text.
std::string SettingsTypedAction::debug() const { return encode_payload(action_); }

std::expected<void, orvo_actions::ActionError> SettingsTypedAction::apply_to_document(
    orvo_doc::Document& document) const {
  return action_.apply_to_document(document);
}

std::expected<SettingsAction, orvo_actions::ActionError> decode_settings_action(std::string_view action_namespace,
                                                                         std::string_view payload) {
  // The strict reader refuses nesting deeper than 128 levels.
  auto decoded = decode_payload<SettingsAction>(payload);
  if (!decoded) {
    // The reader's error text becomes the message, and the namespace is copied into an owned
    // string for the error.
    return std::unexpected(
        orvo_actions::ActionError::decoding(std::string(action_namespace), decoded.error().text()));
  }
  return std::move(*decoded);
}

void register_action_namespace(orvo_actions::ActionRegistry& registry, std::string_view action_namespace) {
  // Registry and handler each receive their own copy of the namespace string.
  registry.register_namespace(std::string(action_namespace),
                              std::make_unique<SettingsActionHandler>(std::string(action_namespace)));
}

void register_settings_action(orvo_actions::ActionRegistry& registry) {
  register_action_namespace(registry, kSettingsActionNamespace);
}

}  // namespace settings::actions

#include "panes/document_controls.h"

#include <algorithm>
#include <utility>

#include "lib/settings_document.h"
#include "orvo_log/log.h"

namespace settings::panes {
namespace {

using orvo_doc::Document;
using orvo_doc::ObjId;

// Code point boundaries of a UTF-8 text, by lead bytes.
std::size_t code_points(std::string_view text) {
  // Counts the bytes that are not continuation bytes (10xxxxxx). For example, "aé" is three bytes
  // and counts as 2, which is the code-point position splice_text works in.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Replaces the Text object's content with `wanted` by one splice of the part that differs.
void splice_to(Document& document, ObjId text, std::string_view current, std::string_view wanted) {
  // The common prefix is measured in bytes and then backed off until it ends on a lead byte, so
  // the split never cuts a character. For example, with current "é" (C3 A9) and wanted "è" (C3
  // A8), the prefix stops at 1, current[1] is a continuation byte, and the prefix falls back to 0.
  std::size_t prefix = 0;
  while (prefix < current.size() && prefix < wanted.size() && current[prefix] == wanted[prefix]) ++prefix;
  while (prefix > 0 && (static_cast<unsigned char>(current[prefix]) & 0xC0) == 0x80) --prefix;
  // The suffix is bounded by what is left after the prefix in both texts, so the prefix and suffix
  // never overlap, even when one text is a prefix of the other.
  std::size_t suffix = 0;
  while (suffix < current.size() - prefix && suffix < wanted.size() - prefix &&
         current[current.size() - 1 - suffix] == wanted[wanted.size() - 1 - suffix]) {
    ++suffix;
  }
  while (suffix > 0 && (static_cast<unsigned char>(current[current.size() - suffix]) & 0xC0) == 0x80) --suffix;
  const std::string_view removed = current.substr(prefix, current.size() - prefix - suffix);
  const std::string_view inserted = wanted.substr(prefix, wanted.size() - prefix - suffix);
  // Both the start and the length are converted from bytes to code points before the splice.
  auto spliced = document.splice_text(text, code_points(current.substr(0, prefix)), code_points(removed), inserted);
  // A refused splice is only logged. The document text is left as it was, and nothing is reported
  // to the caller.
  if (!spliced) orvo_log::warn("pane text field edit refused", {{"error", spliced.error().message}});
}

void put_scalar(Document& document, ObjId object, const std::string& key, orvo_doc::ScalarValue value) {
  auto written = lib::put_if_changed(document, object, key, std::move(value));
  // A refused write is logged with its key and is not passed to the caller.
  if (!written) orvo_log::warn("pane control write refused", {{"key", key}, {"error", written.error().message}});
}

}  // namespace

// Finds a binding by linear search over key and kind together, so one key used as two kinds gets
// two separate cells. A new binding records its cell's current version as already seen, so a
// freshly created control writes nothing on the next pull.
DocumentControls::Binding& DocumentControls::binding(std::string_view key, Kind kind) {
  for (Binding& existing : bindings_) {
    if (existing.key == key && existing.kind == kind) return existing;
  }
  Binding& added = bindings_.emplace_back();
  added.key = std::string(key);
  added.kind = kind;
  added.seen = version_of(added);
  return added;
}

// Toggle and Press share the flag cell, and Choice and Text share the text cell. The final return
// is reached only by a kind outside these cases.
std::uint64_t DocumentControls::version_of(const Binding& binding) {
  switch (binding.kind) {
    case Kind::Toggle:
    case Kind::Press: return binding.flag.version();
    case Kind::Slider: return binding.number.version();
    case Kind::Choice:
    case Kind::Text: return binding.text.version();
  }
  return 0;
}

// Each call replaces the kept-live list, so a one-argument call clears the keys kept live by an
// earlier call.
void DocumentControls::set_live(bool live, std::vector<std::string> kept_live) {
  live_ = live;
  kept_live_ = std::move(kept_live);
}

bool DocumentControls::enabled_for(std::string_view key) const {
  // A resting key is disabled even when the controls are live or the key is kept live.
  if (std::find(resting_.begin(), resting_.end(), key) != resting_.end()) return false;
  return live_ || std::find(kept_live_.begin(), kept_live_.end(), key) != kept_live_.end();
}

orvo_ui::Toggle DocumentControls::toggle(std::string_view key) {
  return orvo_ui::Toggle::from_state(binding(key, Kind::Toggle).flag).with_id(key).enabled(enabled_for(key));
}

orvo_ui::Slider DocumentControls::slider(std::string_view key) {
  return orvo_ui::Slider::from_state(binding(key, Kind::Slider).number).with_id(key).enabled(enabled_for(key));
}

orvo_ui::Dropdown DocumentControls::dropdown(std::string_view key, std::vector<std::string> choices) {
  return orvo_ui::Dropdown::from_state(binding(key, Kind::Choice).text, std::move(choices))
      .with_id(key)
      .enabled(enabled_for(key));
}

orvo_ui::TextInput DocumentControls::text_input(std::string_view key) {
  // TextInput is gated through disabled() with the negated result, where the other controls use
  // enabled().
  return orvo_ui::TextInput::from_state(binding(key, Kind::Text).text).with_id(key).disabled(!enabled_for(key));
}

orvo_ui::ShortcutRecorder DocumentControls::shortcut_recorder(std::string id, std::string_view key) {
  // The recorder is not gated by enabled_for and reuses the Choice cell of its key, so a dropdown
  // on the same key shares its value.
  return orvo_ui::ShortcutRecorder::from_state(std::move(id), binding(key, Kind::Choice).text);
}

orvo_ui::Button DocumentControls::press_button(std::string id, std::string label, std::string_view press_key) {
  // The lambda captures a copy of the cell, and a press only publishes true. Clearing the press is
  // left to take_press on the document side.
  orvo_ui::PublishedCell<bool> pressed = binding(press_key, Kind::Press).flag;
  return orvo_ui::Button(std::move(id), std::move(label))
      .on_press([pressed] { (void)pressed.publish(true); })
      .enabled(enabled_for(press_key));
}

// Writes only bindings whose cell version moved since it was last seen, in the order they were
// bound. A Press writes only true and never false, so a release or reset in the cell does not undo
// a pending press. Text is spliced into its Text object rather than written as a scalar.
void DocumentControls::pull_into(Document& document, ObjId object) {
  for (Binding& b : bindings_) {
    const std::uint64_t version = version_of(b);
    if (version == b.seen) continue;
    b.seen = version;
    switch (b.kind) {
      case Kind::Toggle: put_scalar(document, object, b.key, orvo_doc::ScalarValue::boolean(b.flag.snapshot())); break;
      case Kind::Press:
        if (b.flag.snapshot()) put_scalar(document, object, b.key, orvo_doc::ScalarValue::boolean(true));
        break;
      case Kind::Slider: put_scalar(document, object, b.key, orvo_doc::ScalarValue::f64(b.number.snapshot())); break;
      case Kind::Choice: put_scalar(document, object, b.key, orvo_doc::ScalarValue::str(b.text.snapshot())); break;
      case Kind::Text: {
        auto text = lib::ensure_text_object(document, object, b.key);
        // If the Text object cannot be ensured or read, the edit is dropped. Its version is
        // already marked as seen, so it is not retried.
        if (!text) break;
        auto current = document.text(*text);
        if (current) splice_to(document, *text, *current, b.text.snapshot());
        break;
      }
    }
  }
}

// Publishes document values into the cells, but only where the value differs from the cell. The
// version each publish returns is stored as seen, so the following pull_into does not write the
// same value straight back. Keys that are absent or of the wrong type leave their cell untouched.
void DocumentControls::push_from(const Document& document, ObjId object) {
  for (Binding& b : bindings_) {
    std::optional<std::uint64_t> published;
    switch (b.kind) {
      case Kind::Toggle:
      case Kind::Press: {
        auto value = lib::read_bool(document, object, b.key);
        if (value && *value != b.flag.snapshot()) published = b.flag.publish(*value);
        break;
      }
      case Kind::Slider: {
        auto value = lib::read_f64(document, object, b.key);
        if (value && *value != b.number.snapshot()) published = b.number.publish(*value);
        break;
      }
      case Kind::Choice: {
        auto value = lib::read_string(document, object, b.key);
        if (value && *value != b.text.snapshot()) published = b.text.publish(std::move(*value));
        break;
      }
      case Kind::Text: {
        auto value = lib::read_text(document, object, b.key);
        if (value && *value != b.text.snapshot()) published = b.text.publish(std::move(*value));
        break;
      }
    }
    if (published) b.seen = *published;
  }
}

// Consumes a pending press by writing false back. The comparison with true makes an absent key and
// false both count as no press.
bool take_press(Document& document, ObjId object, std::string_view key) {
  if (lib::read_bool(document, object, key) != true) return false;
  put_scalar(document, object, std::string(key), orvo_doc::ScalarValue::boolean(false));
  return true;
}

void write_back(Document& document, ObjId object, std::string_view key, bool platform_state) {
  put_scalar(document, object, std::string(key), orvo_doc::ScalarValue::boolean(platform_state));
}

}  // namespace settings::panes

/*
 * Reads one request line of the door's wire format into a TreeRequest or InvokeRequest, and writes
 * each answer as a one-line JSON object. parse_request checks the raw text for NUL bytes, nesting
 * depth and repeated keys around the nlohmann parse, then picks the request by its "request"
 * field; invoke_request checks each invoke field and fills in defaults. Every operation answer is
 * built by operation_answer, so it carries ok, start, status and message in that order.
 * start_answer covers starts that never went in flight, while completion_answer and
 * timed_out_answer cover those that did.
 */
#include "door_protocol.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "orvo_actions/action_args.h"
#include "orvo_json/json.h"
#include "orvo_ui/action_door.h"

namespace orvo_ui::door {
namespace {

using Json = nlohmann::ordered_json;

// Arguments may nest as deep as the action library allows; the request object adds one level.
constexpr std::size_t kMaxNesting = orvo_actions::kMaxArgumentNesting + 1;

// An indent of -1 gives one line with no newlines. Invalid UTF-8 is replaced instead of throwing,
// and non-ASCII text stays as raw UTF-8 bytes.
std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }


std::string malformed(std::string_view why) { return "malformed request: " + std::string(why); }

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest reads well.
std::string parse_error_text(const std::exception& error) {
  std::string_view text = error.what();
  // Text that lacks the "[json.exception" prefix or a "] " after it is returned whole.
  if (auto end = text.find("] "); text.starts_with("[json.exception") && end != std::string_view::npos) {
    text.remove_prefix(end + 2);
  }
  return std::string(text);
}

// A missing field and a non-text field get different sentences. An empty text is accepted.
std::expected<std::string, std::string> text_field(const Json& request, const char* name) {
  auto it = request.find(name);
  if (it == request.end()) return std::unexpected(malformed(std::string("missing field `") + name + "`"));
  if (!it->is_string()) return std::unexpected(malformed(std::string("field `") + name + "` must be a text"));
  return it->get<std::string>();
}

bool plain_caller_name(const Json& value) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  // Only ASCII letters, digits and : - . _ pass, counted in bytes. For example, "cli:run-2.a_b"
  // passes, while "" and any name with a space fail, as does a name of 65 bytes when
  // kMaxCallerBytes is 64.
  return !text.empty() && text.size() <= kMaxCallerBytes && std::ranges::all_of(text, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '-' ||
           c == '.' || c == '_';
  });
}

// Only the fields read below are looked at; other keys are ignored. If both resource and action
// are missing, the error names resource, because it is checked first.
std::expected<Request, std::string> invoke_request(const Json& request) {
  InvokeRequest invoke;
  auto resource = text_field(request, "resource");
  if (!resource) return std::unexpected(resource.error());
  auto action = text_field(request, "action");
  if (!action) return std::unexpected(action.error());
  invoke.address = {std::move(*resource), std::move(*action)};

  // Without arguments, args_json keeps its default. Given arguments are re-dumped compactly, so
  // the client's own spacing does not pass through.
  if (auto it = request.find("arguments"); it != request.end()) {
    if (!it->is_object()) return std::unexpected(malformed("field `arguments` must be a JSON object"));
    invoke.args_json = compact(*it);
  }
  invoke.timeout_ms = kDefaultTimeoutMillis;
  if (auto it = request.find("timeout_ms"); it != request.end()) {
    // A float is refused even when it is whole, so 1.0 fails while 1 passes. 0 fails, and
    // kMaxTimeoutMillis itself is accepted. If the field is absent, the default set above stands.
    const bool whole = it->is_number_unsigned() || it->is_number_integer();
    const long long value = whole ? it->get<long long>() : 0;
    if (!whole || value < 1 || value > kMaxTimeoutMillis) {
      return std::unexpected(malformed("field `timeout_ms` must be a whole number from 1 to " +
                                       std::to_string(kMaxTimeoutMillis)));
    }
    invoke.timeout_ms = static_cast<long>(value);
  }
  // caller and continues follow one rule. An absent field leaves the string empty, but an empty
  // text sent by the client is refused rather than read as absent.
  for (auto [field, into] : {std::pair{"caller", &invoke.caller}, std::pair{"continues", &invoke.continues}}) {
    auto it = request.find(field);
    if (it == request.end()) continue;
    if (!plain_caller_name(*it)) {
      return std::unexpected(malformed(std::string("field `") + field + "` must be a name of 1 to " +
                                       std::to_string(kMaxCallerBytes) + " letters, digits and the marks : - . _"));
    }
    *into = it->get<std::string>();
  }
  return invoke;
}

// A value that parses as a JSON string is the sentence itself, so "\"Saved\"" gives Saved.
// Otherwise the items are joined by newlines: a value of 3 with items a and b gives "a\nb". With
// no items, the sentence is "Done.".
std::string outcome_sentence(const OperationOutcome& outcome) {
  if (outcome.value) {
    Json value = Json::parse(*outcome.value, nullptr, false);
    if (value.is_string()) return value.get<std::string>();
  }
  std::string joined;
  for (const auto& item : outcome.items) {
    if (!joined.empty()) joined += "\n";
    joined += item;
  }
  return joined.empty() ? "Done." : joined;
}

Json outcome_json(const OperationOutcome& outcome) {
  Json out = Json::object();
  out["items"] = outcome.items;
  // A missing value becomes null. A value that is not valid JSON is sent as a JSON string of its
  // raw text.
  Json value = outcome.value ? Json::parse(*outcome.value, nullptr, false) : Json(nullptr);
  out["value"] = value.is_discarded() ? Json(*outcome.value) : value;
  return out;
}

// ordered_json keeps insertion order, so the keys always appear as ok, start, status, message.
Json operation_answer(bool ok, std::string_view start, std::string_view status, std::string message) {
  Json out = Json::object();
  out["ok"] = ok;
  out["start"] = start;
  out["status"] = status;
  out["message"] = std::move(message);
  return out;
}

}  // namespace

std::expected<Request, std::string> parse_request(std::string_view line) {
  // The parser would take a NUL byte for the end of the text and read only what comes before it.
  if (line.find('\0') != std::string_view::npos) return std::unexpected(malformed("a request holds no NUL byte"));
  // Depth is checked on the raw text before parsing, so the parser is never handed deeper nesting
  // than kMaxNesting allows.
  if (orvo_actions::json_nested_deeper_than(line, kMaxNesting)) return std::unexpected(malformed("nested more than 128 levels deep"));
  Json request;
  try {
    request = Json::parse(line);
  } catch (const Json::exception& error) {
    return std::unexpected(malformed(parse_error_text(error)));
  }
  // Arrays, strings, numbers and null are refused here, before any field lookup.
  if (!request.is_object()) return std::unexpected(malformed("a request is a JSON object"));
  // The parser above keeps the last of two equal keys; a request that names one twice, at any
  // depth of it (its arguments too), is refused rather than read one way of two.
  if (auto unique = orvo_json::check_unique_keys(line, kMaxNesting); !unique) {
    return std::unexpected(malformed(unique.error().text()));
  }
  auto name = text_field(request, "request");
  if (!name) return std::unexpected(name.error());
  if (*name == "tree") return TreeRequest{};
  if (*name == "invoke") return invoke_request(request);
  // The name is quoted as a JSON string, as in: unknown request "foo" (use "tree" or "invoke").
  // Unlike the other errors, this one has no "malformed request:" prefix.
  return std::unexpected("unknown request " + compact(Json(*name)) + " (use \"tree\" or \"invoke\")");
}

std::string error_answer(std::string_view message) {
  Json out = Json::object();
  out["ok"] = false;
  out["error"] = message;
  return compact(out);
}

std::string tree_answer(std::string_view resources_json) {
  // resources_json is spliced in unchecked, so the caller must pass one well-formed JSON value or
  // the line is not JSON.
  return R"({"ok":true,"resources":)" + std::string(resources_json) + "}";
}

// In these answers, start and status always carry the same word. Only Completed adds an outcome
// object, and any alternative not matched here is answered as not-handled.
std::string start_answer(const StartAnswer& answer) {
  if (const auto* rejected = std::get_if<start::Rejected>(&answer)) {
    return compact(operation_answer(false, "rejected", "rejected", rejected->message));
  }
  if (const auto* completed = std::get_if<start::Completed>(&answer)) {
    Json out = operation_answer(true, "completed", "completed", outcome_sentence(completed->outcome));
    out["outcome"] = outcome_json(completed->outcome);
    return compact(out);
  }
  if (std::holds_alternative<start::InFlight>(answer)) {
    // An in-flight start is answered with its completion; this only guards a misuse.
    return compact(operation_answer(false, "in-flight", "in-flight", "the operation is still running"));
  }
  return compact(
      operation_answer(false, "not-handled", "not-handled", "no part of the application carries out this operation"));
}

std::string completion_answer(const OperationCompletion& completion) {
  if (const auto* succeeded = std::get_if<completion::Succeeded>(&completion)) {
    // An end with nothing to say reads as a start that completed with nothing to say.
    const std::string& message = succeeded->message;
    // Every completion answer reports start as "in-flight", and status tells how it ended. Only a
    // failure adds a code.
    return compact(operation_answer(true, "in-flight", "succeeded", message.empty() ? "Done." : message));
  }
  if (const auto* failed = std::get_if<completion::Failed>(&completion)) {
    Json out = operation_answer(false, "in-flight", "failed", failed->message);
    out["code"] = failed->code;
    return compact(out);
  }
  return compact(
      operation_answer(false, "in-flight", "cancelled", std::get<completion::Cancelled>(completion).message));
}

// With 5000 and Cancelled, the message reads: the operation did not finish within 5000 ms and was
// cancelled. Withdrawn is the only case whose start is "queued".
std::string timed_out_answer(long timeout_ms, TimedOut how) {
  const std::string within = " within " + std::to_string(timeout_ms) + " ms";
  switch (how) {
    case TimedOut::Withdrawn:
      return compact(operation_answer(false, "queued", "timed-out",
                                      "the operation did not start" + within + " and was withdrawn; nothing changed"));
    case TimedOut::Cancelled:
      return compact(
          operation_answer(false, "in-flight", "timed-out", "the operation did not finish" + within + " and was cancelled"));
    case TimedOut::GoesOn:
      return compact(operation_answer(false, "in-flight", "timed-out",
                                      "the operation did not finish" + within +
                                          "; it goes on without waiting and may still be applied"));
    // Unsettled falls through to the final return, as would any value outside the four cases.
    case TimedOut::Unsettled:
      break;
  }
  return compact(operation_answer(false, "in-flight", "timed-out",
                                  "the operation did not finish" + within +
                                      "; it was asked to stop, but whether it did is not known yet"));
}

}  // namespace orvo_ui::door

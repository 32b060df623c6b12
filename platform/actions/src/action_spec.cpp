/*
 * Checks the arguments a caller gives an action against that action's declared parameters, and
 * only then hands them to the action's encoder to get an encoded action. The text overload of
 * build_json parses into ActionArgs and then joins the ActionArgs overload, which calls
 * check_arguments. check_arguments walks the parameters in declaration order, running the kind,
 * allowed-value and schema checks on each and stopping at the first refusal, then refuses any
 * member that no parameter names. derive_input builds the JSON Schema shown to callers from the
 * same parameter fields, so what is advertised and what is checked agree. with_contract,
 * destructive and privileged take the spec as an rvalue and return it changed, for chained
 * construction.
 */
#include "orvo_actions/action_spec.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "orvo_runtime/text.h"

namespace orvo_actions {
namespace {

using Json = nlohmann::ordered_json;

// Lists shown in a refusal stop after this many entries.
constexpr std::size_t kListedChoices = 12;

// Writes one line with no indentation and leaves non-ASCII as UTF-8; invalid UTF-8 is replaced
// instead of throwing, so a refusal message can be built from whatever value arrived.
std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The final return covers a value outside the three enumerators, which a switch over an enum does
// not rule out; such a kind is advertised as a string.
std::string_view schema_type(ParamKind kind) {
  switch (kind) {
    case ParamKind::Text:
      return "string";
    case ParamKind::Number:
      return "number";
    case ParamKind::Boolean:
      return "boolean";
  }
  return "string";
}

BuildError refuse(BuildError::Reason reason, const std::string& argument, std::string message) {
  return {reason, argument, std::move(message)};
}

std::string quoted(const std::string& name) { return "`" + name + "`"; }

// Each choice is written as a JSON string, so quotes and escapes look as they do in JSON. With 13
// or more choices only the first 12 are listed and ", …" marks the rest; {"a","b"} gives "a", "b"
// with their quotes.
std::string choices_text(const std::vector<std::string>& choices) {
  std::string out;
  for (std::size_t i = 0; i < choices.size() && i < kListedChoices; ++i) {
    if (i > 0) out += ", ";
    out += compact(Json(choices[i]));
  }
  if (choices.size() > kListedChoices) out += ", …";
  return out;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "ééé" is six bytes but
// three code points; malformed sequences are counted by the same rule without being checked.
std::size_t code_points(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Only the JSON type is checked here, plus unseen characters in free text; ranges, lengths and
// choices are left to the later checks, which check_arguments runs only after this one passes.
std::expected<void, BuildError> check_kind(const ActionParam& param, const Json& value) {
  const std::string& name = param.name;
  switch (param.kind) {
    case ParamKind::Boolean:
      if (value.is_boolean()) return {};
      return std::unexpected(refuse(BuildError::Reason::WrongType, name,
                                    "argument " + quoted(name) + " must be true or false; got " + compact(value)));
    case ParamKind::Number:
      // Integers and unsigned values pass because get<double> converts them. NaN or infinity can
      // only be present when the object was built in code, since JSON text cannot hold them, and
      // it is refused.
      if (value.is_number() && std::isfinite(value.get<double>())) return {};
      return std::unexpected(refuse(BuildError::Reason::WrongType, name,
                                    "argument " + quoted(name) + " must be a finite number; got " + compact(value)));
    case ParamKind::Text:
      if (!value.is_string()) {
        return std::unexpected(refuse(BuildError::Reason::WrongType, name,
                                      "argument " + quoted(name) + " must be a text; got " + compact(value)));
      }
      // Free text holds no character that is not seen where it stands (a control, format or filler
      // character, a line separator): it reaches files, logs and other programs, and two names that
      // differ only by one look the same. A choice is checked against the values the system offered
      // instead, and one of those is never refused for what it holds (a device's name is the device's).
      if (param.allowed_values.empty()) {
        if (const auto refused = orvo_runtime::text::first_refused_character(value.get_ref<const std::string&>())) {
          return std::unexpected(refuse(BuildError::Reason::NotAllowed, name,
                                        "argument " + quoted(name) + " must not hold " +
                                            orvo_runtime::text::character_name(*refused)));
        }
      }
      return {};
  }
  // Reached only for a kind outside the enumerators; such a value is not type-checked.
  return {};
}

// A non-string value is compared by its compact JSON text, so a boolean parameter with choices
// {"true"} accepts true and refuses false. Matching is exact, so "balanced" does not match
// "Balanced".
std::expected<void, BuildError> check_allowed(const ActionParam& param, const Json& value) {
  if (param.allowed_values.empty()) return {};
  const std::string text = value.is_string() ? value.get<std::string>() : compact(value);
  if (std::find(param.allowed_values.begin(), param.allowed_values.end(), text) != param.allowed_values.end()) {
    return {};
  }
  return std::unexpected(refuse(BuildError::Reason::NotAllowed, param.name,
                                "argument " + quoted(param.name) + " must be one of " +
                                    choices_text(param.allowed_values) + "; got " + compact(value)));
}

// An absent or non-numeric keyword imposes nothing. shown is the value put in the message and may
// differ from actual: the length check shows the length. Example: maximum 1.0, actual 1.5, upper
// and not exclusive; 1.5 <= 1.0 fails, giving "must be at most 1.0; got 1.5".
std::expected<void, BuildError> check_bound(const std::string& name, const Json& schema, std::string_view keyword,
                                            double actual, const Json& shown, bool exclusive, bool lower) {
  auto it = schema.find(keyword);
  if (it == schema.end() || !it->is_number()) return {};
  const double bound = it->get<double>();
  const bool fits = lower ? (exclusive ? actual > bound : actual >= bound)
                          : (exclusive ? actual < bound : actual <= bound);
  if (fits) return {};
  std::string relation = lower ? (exclusive ? "greater than " : "at least ") : (exclusive ? "less than " : "at most ");
  return std::unexpected(refuse(BuildError::Reason::OutOfRange, name,
                                "argument " + quoted(name) + " must be " + relation + compact(*it) + "; got " +
                                    compact(shown)));
}

// The schema text is parsed again on every check, without exceptions; text that does not parse to
// an object sets no bounds. Numbers meet the four bounds in the listed order, so the first one
// that fails is the one reported. Strings meet minLength and then maxLength on their code-point
// count.
std::expected<void, BuildError> check_schema(const ActionParam& param, const Json& value) {
  if (!param.schema) return {};
  Json schema = Json::parse(*param.schema, nullptr, false);
  if (!schema.is_object()) return {};
  if (value.is_number()) {
    const double n = value.get<double>();
    for (auto [keyword, exclusive, lower] : {std::tuple{"minimum", false, true}, std::tuple{"maximum", false, false},
                                             std::tuple{"exclusiveMinimum", true, true},
                                             std::tuple{"exclusiveMaximum", true, false}}) {
      auto fits = check_bound(param.name, schema, keyword, n, value, exclusive, lower);
      if (!fits) return fits;
    }
  }
  if (value.is_string()) {
    // The length is kept as a JSON value so check_bound can show it. The message is then rewritten
    // to speak of characters instead of the plain bound wording.
    const Json length = code_points(value.get<std::string>());
    const double n = length.get<double>();
    auto too_short = check_bound(param.name, schema, "minLength", n, length, false, true);
    if (!too_short) {
      // Indexing the local schema copy finds the keyword, because check_bound fails only when the
      // keyword is present and numeric.
      too_short.error().message = "argument " + quoted(param.name) + " must be at least " +
                                  compact(schema["minLength"]) + " characters long; got " + compact(length);
      return too_short;
    }
    auto too_long = check_bound(param.name, schema, "maxLength", n, length, false, false);
    if (!too_long) {
      too_long.error().message = "argument " + quoted(param.name) + " must be at most " +
                                 compact(schema["maxLength"]) + " characters long; got " + compact(length);
      return too_long;
    }
  }
  return {};
}

// Refuses an empty tag, a tag that repeats one before it (each tag is compared with all earlier
// ones), or a result schema that does not parse to an object. "\"string\"" parses, but to a
// string, so it is refused.
bool well_formed(const ActionContract& contract) {
  for (std::size_t i = 0; i < contract.tags.size(); ++i) {
    if (contract.tags[i].empty()) return false;
    if (std::find(contract.tags.begin(), contract.tags.begin() + static_cast<std::ptrdiff_t>(i), contract.tags[i]) !=
        contract.tags.begin() + static_cast<std::ptrdiff_t>(i)) {
      return false;
    }
  }
  if (contract.result_schema && !Json::parse(*contract.result_schema, nullptr, false).is_object()) return false;
  return true;
}

}  // namespace

// Only Navigation changes the classification, to {0,0,0,0,1}; every other class keeps the member's
// default value.
ActionContract ActionContract::default_for(OperationClass cls) {
  ActionContract contract;
  if (cls == OperationClass::Navigation) contract.classification = {0, 0, 0, 0, 1};
  return contract;
}

// Builds one property per parameter, kept in parameter order by ordered_json. Each property holds
// type, then description, then enum for choices, then every key of the parameter's schema object,
// which overwrites an earlier key of the same name. Schema text that does not parse to an object
// adds nothing. The encoder argument is unnamed and unused.
DerivedInput derive_input(const std::vector<ActionParam>& params, const std::shared_ptr<const ActionEncoder>&,
                          std::string description) {
  Json properties = Json::object();
  Json required = Json::array();
  for (const auto& param : params) {
    Json property = Json::object();
    property["type"] = schema_type(param.kind);
    property["description"] = param.description;
    if (!param.allowed_values.empty()) property["enum"] = param.allowed_values;
    if (param.schema) {
      Json extra = Json::parse(*param.schema, nullptr, false);
      if (extra.is_object()) {
        for (auto& [key, value] : extra.items()) property[key] = value;
      }
    }
    properties[param.name] = std::move(property);
    if (param.required) required.push_back(param.name);
  }
  Json schema = Json::object();
  schema["type"] = "object";
  schema["properties"] = std::move(properties);
  schema["required"] = std::move(required);
  return {std::move(description), compact(schema)};
}

// On a malformed contract nullopt is returned and *this is not moved from.
std::optional<ActionSpec> ActionSpec::with_contract(ActionContract new_contract) && {
  if (!well_formed(new_contract)) return std::nullopt;
  contract = std::move(new_contract);
  return std::move(*this);
}

ActionSpec ActionSpec::destructive() && {
  is_destructive = true;
  return std::move(*this);
}

ActionSpec ActionSpec::privileged() && {
  is_privileged = true;
  return std::move(*this);
}

// Linear search that returns the first parameter with that name, or null.
const ActionParam* ActionSpec::find_param(std::string_view param_name) const {
  for (const auto& param : params) {
    if (param.name == param_name) return &param;
  }
  return nullptr;
}

// Only a derived input carries a description; a prebuilt input gives an empty view. The view
// points into this spec, so it is valid only while the spec lives.
std::string_view ActionSpec::description() const {
  if (const auto* derived = std::get_if<DerivedInput>(&input)) return derived->description;
  return {};
}

// Only the first refusal is returned, so arguments with several faults report one. For each
// parameter the kind is checked before the choices and the choices before the schema: a value of
// the wrong type is reported as WrongType even if it is also not an allowed choice.
std::expected<void, BuildError> ActionSpec::check_arguments(const ActionArgs& args) const {
  const Json& object = args.json();
  for (const auto& param : params) {
    auto it = object.find(param.name);
    // Null counts as absent only for an optional parameter. For a required one it goes on to
    // check_kind and is refused as the wrong type, e.g. "must be true or false; got null", not as
    // missing.
    const bool absent = it == object.end() || (it->is_null() && !param.required);
    if (absent) {
      if (!param.required) continue;
      return std::unexpected(refuse(BuildError::Reason::Missing, param.name,
                                    "missing required argument " + quoted(param.name)));
    }
    if (auto ok = check_kind(param, *it); !ok) return ok;
    if (auto ok = check_allowed(param, *it); !ok) return ok;
    if (auto ok = check_schema(param, *it); !ok) return ok;
  }
  // A member no parameter names would be dropped without a word, and the caller would believe it
  // meant something ({"value":false} to an action that only flips).
  for (const auto& [key, value] : object.items()) {
    // Unknown members are looked for only after every parameter has passed, so a parameter fault
    // is reported ahead of an extra member.
    if (find_param(key)) continue;
    if (params.empty()) {
      return std::unexpected(refuse(BuildError::Reason::Unknown, key,
                                    "action " + quoted(name) + " takes no arguments; got " + quoted(key)));
    }
    // At most 12 parameter names are listed, quoted and in declaration order, with ", …" when
    // there are more.
    std::vector<std::string> names;
    for (const auto& param : params) names.push_back(quoted(param.name));
    std::string known;
    for (std::size_t i = 0; i < names.size() && i < kListedChoices; ++i) known += (i > 0 ? ", " : "") + names[i];
    if (names.size() > kListedChoices) known += ", …";
    return std::unexpected(refuse(BuildError::Reason::Unknown, key,
                                  "unknown argument " + quoted(key) + "; action " + quoted(name) + " takes " + known));
  }
  return {};
}

// The encoder runs only after every argument passes. A null pointer and an empty callable both
// count as no encoder. Whatever the encoder returns is passed on unchanged.
std::expected<EncodedAction, BuildError> ActionSpec::build_json(const ActionArgs& args) const {
  if (auto ok = check_arguments(args); !ok) return std::unexpected(std::move(ok.error()));
  if (!encoder || !*encoder) {
    return std::unexpected(refuse(BuildError::Reason::NoEncoder, {}, "action " + quoted(name) + " has no encoder"));
  }
  return (*encoder)(args);
}

// Text that is not a single JSON object becomes NotAnObject carrying the parser's message;
// otherwise it takes the same path as the ActionArgs overload.
std::expected<EncodedAction, BuildError> ActionSpec::build_json(std::string_view args_json) const {
  auto args = ActionArgs::parse(args_json);
  if (!args) return std::unexpected(refuse(BuildError::Reason::NotAnObject, {}, args.error()));
  return build_json(*args);
}

}  // namespace orvo_actions

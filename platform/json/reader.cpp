/*
 * Reads JSON text one value at a time through a byte position that decoders drive step by step.
 * They call begin_object and next_key, or begin_array and next_element, for containers; read_null,
 * read_bool, read_number and read_string for scalars; skip_value for members they drop; and finish
 * at the end. Depth goes up in enter and comes down only when next_key, next_element or end_array
 * consumes a closing bracket, so callers must loop until those return false. Every failure goes
 * through fail_at, which throws DecodeFailure, and check_unique_keys turns that into an unexpected
 * Error.
 */
#include "orvo_json/reader.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>
#include <unordered_set>

#include "orvo_json/json.h"
#include "orvo_json/utf8.h"

namespace orvo_json {
namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Returns -1 for any byte that is not a hex digit, which parse_escape reports as an invalid
// escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes a code point as one to four UTF-8 bytes. For example, 0xE9 is below 0x800 and becomes
// 0xC3 0xA9. Its only caller is parse_escape, whose largest result is 0x10FFFF.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// std::to_chars with no format gives the shortest text that reads back. ".0" is added only when
// the text has no '.', 'e' or 'n', so 2 becomes "2.0", while "1e+21" and the "inf" and "nan"
// spellings stay as they are.
std::string shortest(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, end);
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

// Quotes a string for error messages such as string "x". It escapes only quote, backslash,
// newline, carriage return and tab, and copies other bytes as they are.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string Error::text() const {
  if (line == 0) return reason;
  return reason + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string describe_number(const Number& n) {
  switch (n.kind) {
    case Number::Kind::Unsigned: return "integer `" + std::to_string(n.u) + "`";
    case Number::Kind::Signed: return "integer `" + std::to_string(n.i) + "`";
    // Breaks out of the switch so the Float case is formatted by shortest, for example "floating
    // point `1.5`".
    case Number::Kind::Float: break;
  }
  return "floating point `" + shortest(n.f) + "`";
}

// Builds the message from the count. One name gives "expected `x`", two give "expected `A` or
// `B`", and three or more give "expected one of `a`, `b`, `c`".
std::string unknown_variant(std::string_view name, const std::string_view* names, std::size_t count) {
  std::string text = "unknown variant `" + std::string(name) + "`, ";
  if (count == 0) return text + "there are no variants";
  text += "expected ";
  if (count > 2) text += "one of ";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += count == 2 ? " or " : ", ";
    text += "`" + std::string(names[i]) + "`";
  }
  return text;
}

// Uses the same wording rules as unknown_variant, with "field" in place of "variant".
std::string unknown_field(std::string_view name, const std::string_view* names, std::size_t count) {
  std::string text = "unknown field `" + std::string(name) + "`, ";
  if (count == 0) return text + "there are no fields";
  text += "expected ";
  if (count > 2) text += "one of ";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += count == 2 ? " or " : ", ";
    text += "`" + std::string(names[i]) + "`";
  }
  return text;
}

std::string duplicate_field(std::string_view name) { return "duplicate field `" + std::string(name) + "`"; }

void Reader::fail_at(std::size_t consumed, std::string reason) const {
  Error error{std::move(reason)};
  if (mode_ == Mode::Text) {
    error.line = 1;
    for (std::size_t i = 0; i < consumed && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++error.line;
        error.column = 0;
      } else {
        ++error.column;
      }
    }
  }
  throw DecodeFailure{std::move(error)};
}

// Reports a position that covers only the bytes already consumed.
void Reader::fail(std::string reason) const { fail_at(pos_, std::move(reason)); }

// Also counts the byte at pos_, so the column points at the offending character. std::min keeps
// the count within the text at end of input.
void Reader::fail_here(std::string reason) const {
  fail_at(std::min(pos_ + 1, text_.size()), std::move(reason));
}

// Moves pos_ past JSON whitespace and returns the next byte as 0 to 255 without consuming it, or
// -1 at the end. Because it moves pos_, callers run it before they record a start offset.
int Reader::peek() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
    ++pos_;
  }
  return -1;
}

void Reader::enter() {
  // The depth is raised before the check, so the container that would be level max_depth_ + 1
  // fails. The error points at its bracket, which is consumed only after the check passes.
  if (++depth_ > max_depth_) fail_here("recursion limit exceeded");
  ++pos_;
}

void Reader::begin_object() { enter(); }
void Reader::begin_array() { enter(); }

// first must start true, and it is cleared after the first key. A false return means '}' was
// consumed and the depth dropped. After the first member a comma is required, and a '}' right
// after that comma is reported as a trailing comma. On true, pos_ is just past ':' and the caller
// must read the value. key may view scratch, so it stays valid only until scratch changes.
bool Reader::next_key(bool& first, std::string& scratch, std::string_view& key) {
  int c = peek();
  if (c == '}') {
    ++pos_;
    --depth_;
    return false;
  }
  if (!first) {
    if (c == -1) fail_here("EOF while parsing an object");
    if (c != ',') fail_here("expected `,` or `}`");
    ++pos_;
    c = peek();
    if (c == '}') fail_here("trailing comma");
  }
  if (c == -1) fail_here("EOF while parsing an object");
  if (c != '"') fail_here("key must be a string");
  key = read_string(scratch);
  c = peek();
  if (c == -1) fail_here("EOF while parsing an object");
  if (c != ':') fail_here("expected `:`");
  ++pos_;
  first = false;
  return true;
}

// Works like next_key for arrays. It consumes no element, so the caller must read exactly one
// value for each true.
bool Reader::next_element(bool& first) {
  int c = peek();
  if (c == ']') {
    ++pos_;
    --depth_;
    return false;
  }
  if (!first) {
    if (c == -1) fail_here("EOF while parsing a list");
    if (c != ',') fail_here("expected `,` or `]`");
    ++pos_;
    c = peek();
    if (c == ']') fail_here("trailing comma");
  }
  if (c == -1) fail_here("EOF while parsing a list");
  first = false;
  return true;
}

// Closes an array that was read by position after read elements. In Text mode any further element
// is reported as "trailing characters", past its comma. Otherwise the rest are skipped and
// counted, so [1,2,3,4] with 3 read gives "invalid length 4".
void Reader::end_array(std::size_t read) {
  bool first = read == 0;
  const int c = peek();
  if (c == ']') {
    ++pos_;
    --depth_;
    return;
  }
  if (c == -1) fail_here("EOF while parsing a list");
  if (!first && c != ',') fail_here("expected `,` or `]`");
  if (mode_ == Mode::Text) {
    // Consumes the comma so the reported column lands just past it.
    if (!first) ++pos_;
    fail_here("trailing characters");
  }
  std::size_t total = read;
  while (next_element(first)) {
    skip_value();
    ++total;
  }
  fail("invalid length " + std::to_string(total) + ", expected fewer elements in array");
}

// Matches byte by byte with no whitespace skip, so callers must peek first to put pos_ on the
// first letter.
void Reader::expect_literal(std::string_view word) {
  for (char expected : word) {
    if (pos_ >= text_.size()) fail("EOF while parsing a value");
    if (text_[pos_++] != expected) fail("expected ident");
  }
}

void Reader::read_null() { expect_literal("null"); }

bool Reader::read_bool() {
  // Only the first letter is checked here. Anything but 't' must spell "false".
  if (peek() == 't') {
    expect_literal("true");
    return true;
  }
  expect_literal("false");
  return false;
}

// Checks the JSON number grammar by hand: an optional minus, no leading zero, and at least one
// digit after '.' and in the exponent. It builds the integer magnitude as it goes. Integers that
// fit become Unsigned or Signed, and all other numbers are parsed as a double.
Number Reader::read_number() {
  peek();
  const std::size_t start = pos_;
  const bool negative = pos_ < text_.size() && text_[pos_] == '-';
  if (negative) ++pos_;
  const auto at = [&](std::size_t i) { return i < text_.size() ? static_cast<unsigned char>(text_[i]) : -1; };
  if (pos_ >= text_.size()) fail("EOF while parsing a value");
  if (!is_digit(at(pos_))) fail_here("invalid number");

  std::uint64_t magnitude = 0;
  bool overflow = false;
  std::size_t int_digits = 0;  // significant digits before the point
  if (at(pos_) == '0') {
    ++pos_;
    if (is_digit(at(pos_))) fail_here("invalid number");
  } else {
    while (is_digit(at(pos_))) {
      const unsigned digit = at(pos_) - '0';
      // Stops adding digits once magnitude * 10 + digit would pass UINT64_MAX.
      // 18446744073709551615 still fits, but one more unit sets overflow, and the number is then
      // read as a float.
      if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
      if (!overflow) magnitude = magnitude * 10 + digit;
      ++int_digits;
      ++pos_;
    }
  }
  bool is_float = overflow;
  long frac_zeros = 0;  // zeros after the point before the first significant digit
  if (at(pos_) == '.') {
    is_float = true;
    ++pos_;
    if (!is_digit(at(pos_))) fail_here("invalid number");
    bool significant = false;
    while (is_digit(at(pos_))) {
      if (at(pos_) != '0') significant = true;
      if (!significant) ++frac_zeros;
      ++pos_;
    }
  }
  long exponent = 0;
  if (at(pos_) == 'e' || at(pos_) == 'E') {
    is_float = true;
    ++pos_;
    bool exp_negative = false;
    if (at(pos_) == '+' || at(pos_) == '-') exp_negative = text_[pos_++] == '-';
    if (!is_digit(at(pos_))) fail_here("invalid number");
    while (is_digit(at(pos_))) {
      // Stops growing once it reaches 100000, which keeps it below a million however many digits
      // follow while still deciding the range.
      if (exponent < 100000) exponent = exponent * 10 + (at(pos_) - '0');
      ++pos_;
    }
    if (exp_negative) exponent = -exponent;
  }

  Number n;
  if (!is_float) {
    if (!negative) {
      n.kind = Number::Kind::Unsigned;
      n.u = magnitude;
      return n;
    }
    // A magnitude of 2^63 maps straight to INT64_MIN, because negating it as int64 would overflow.
    // "-0" has magnitude 0, so it falls through to a negative-zero Float.
    constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
    if (magnitude != 0 && magnitude <= kMinMagnitude) {
      n.kind = Number::Kind::Signed;
      n.i = magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                       : -static_cast<std::int64_t>(magnitude);
      return n;
    }
  }
  n.kind = Number::Kind::Float;
  // The range excludes the minus sign, which is applied at the end.
  const char* first = text_.data() + start + (negative ? 1 : 0);
  const char* last = text_.data() + pos_;
  auto [ptr, ec] = std::from_chars(first, last, n.f);
  // std::from_chars reports both overflow and underflow this way. scale estimates where the first
  // significant digit sits: the count of integer digits, or minus the leading fraction zeros, plus
  // the exponent. 1e400 gives 1+400 = 401 > 0 and fails, while 1e-400 gives 1-400 and reads as 0.
  if (ec == std::errc::result_out_of_range) {
    const long scale = (int_digits > 0 ? static_cast<long>(int_digits) : -frac_zeros) + exponent;
    if (scale > 0) fail("number out of range");
    n.f = 0;
  } else if (ec != std::errc() || ptr != last) {
    fail("invalid number");
  }
  if (negative) n.f = -n.f;
  return n;
}

void Reader::parse_escape(std::string& out) {
  if (pos_ >= text_.size()) fail("EOF while parsing a string");
  const char c = text_[pos_++];
  switch (c) {
    case '"': out += '"'; return;
    case '\\': out += '\\'; return;
    case '/': out += '/'; return;
    case 'b': out += '\b'; return;
    case 'f': out += '\f'; return;
    case 'n': out += '\n'; return;
    case 'r': out += '\r'; return;
    case 't': out += '\t'; return;
    case 'u': break;
    default: fail("invalid escape");
  }
  const auto hex4 = [&]() -> std::uint32_t {
    // When fewer than four bytes remain, pos_ jumps to the end so the EOF error reports the end of
    // the input.
    if (pos_ + 4 > text_.size()) {
      pos_ = text_.size();
      fail("EOF while parsing a string");
    }
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hex_value(text_[pos_++]);
      if (h < 0) fail("invalid escape");
      v = v * 16 + static_cast<std::uint32_t>(h);
    }
    return v;
  };
  std::uint32_t cp = hex4();
  // A low surrogate with no high one before it is refused.
  if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone leading surrogate in hex escape");
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
      fail("unexpected end of hex escape");
    }
    pos_ += 2;
    const std::uint32_t low = hex4();
    if (low < 0xDC00 || low > 0xDFFF) fail("lone leading surrogate in hex escape");
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(out, cp);
}

// Skips the opening quote without checking it, so callers peek for '"' first. With no escapes it
// returns a view into the input. At the first backslash it copies the text so far into scratch,
// keeps appending there, and returns scratch, which stays valid until scratch is next changed.
std::string_view Reader::read_string(std::string& scratch) {
  peek();
  ++pos_;  // the opening quote
  const std::size_t start = pos_;
  bool escaped = false;
  while (true) {
    if (pos_ >= text_.size()) fail("EOF while parsing a string");
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      if (!escaped) return text_.substr(start, pos_ - 1 - start);
      return scratch;
    }
    if (c == '\\') {
      if (!escaped) {
        scratch.assign(text_.substr(start, pos_ - start));
        escaped = true;
      }
      ++pos_;
      parse_escape(scratch);
      continue;
    }
    if (c < 0x20) {
      // Consumes the offending byte first so the column counts it.
      ++pos_;
      fail("control character (\\u0000-\\u001F) found while parsing a string");
    }
    std::size_t len = 1;
    if (c >= 0x80) {
      // Bytes from 0x80 up must begin a sequence that utf8::sequence_length accepts. A length of 0
      // is refused.
      len = utf8::sequence_length(text_.substr(pos_));
      if (len == 0) {
        ++pos_;
        fail("invalid unicode code point");
      }
    }
    if (escaped) scratch.append(text_.substr(pos_, len));
    pos_ += len;
  }
}

// Checks and consumes one value of any kind without building it. Containers recurse through
// begin_object or begin_array, so the depth limit applies to skipped members too.
void Reader::skip_value() {
  std::string scratch;
  std::string_view key;
  bool first = true;
  switch (peek()) {
    case '{':
      begin_object();
      while (next_key(first, scratch, key)) skip_value();
      return;
    case '[':
      begin_array();
      while (next_element(first)) skip_value();
      return;
    case '"': read_string(scratch); return;
    case 't':
    case 'f': read_bool(); return;
    case 'n': read_null(); return;
    case -1: fail_here("EOF while parsing a value");
    default:
      if (peek() == '-' || is_digit(peek())) {
        read_number();
        return;
      }
      fail_here("expected value");
  }
}

std::string_view Reader::read_raw_value() {
  // Runs before start is recorded so the raw text begins at the value, not at the whitespace
  // before it.
  peek();
  const std::size_t start = pos_;
  skip_value();
  return text_.substr(start, pos_ - start);
}

void Reader::finish() {
  // Only whitespace may follow the top-level value.
  if (peek() != -1) fail_here("trailing characters");
}

// Consumes a scalar to describe it as error messages do, such as string "x" or integer `3`.
// Containers are only named, and not consumed, because callers fail right after.
std::string Reader::describe_next() {
  std::string scratch;
  const int c = peek();
  switch (c) {
    case 'n': read_null(); return "null";
    case 't':
    case 'f': return read_bool() ? "boolean `true`" : "boolean `false`";
    case '"': return "string " + quoted(read_string(scratch));
    case '[': return "sequence";
    case '{': return "map";
    case -1: fail_here("EOF while parsing a value");
    default:
      if (c == '-' || is_digit(c)) return describe_number(read_number());
      fail_here("expected value");
  }
}

void Reader::invalid_type(std::string_view expected) {
  // The position reported is just after the described scalar.
  std::string unexpected = describe_next();
  fail("invalid type: " + unexpected + ", expected " + std::string(expected));
}

void Reader::invalid_value(const Number& n, std::string_view expected) const {
  fail("invalid value: " + describe_number(n) + ", expected " + std::string(expected));
}

void Reader::invalid_length(std::size_t read, std::string_view expected) const {
  fail("invalid length " + std::to_string(read) + ", expected " + std::string(expected));
}

namespace {

// Works like skip_value but keeps one key set per object, so a key repeated in one object fails
// while the same key in sibling objects is allowed. Keys are copied into the set because key may
// view scratch, which the next key overwrites.
void check_value(Reader& r) {
  std::string scratch;
  std::string_view key;
  bool first = true;
  switch (r.peek()) {
    case '{': {
      r.begin_object();
      std::unordered_set<std::string> seen;
      while (r.next_key(first, scratch, key)) {
        if (!seen.emplace(key).second) r.fail(duplicate_field(key));
        check_value(r);
      }
      return;
    }
    case '[':
      r.begin_array();
      while (r.next_element(first)) check_value(r);
      return;
    default:
      r.skip_value();
  }
}

}  // namespace

std::expected<void, Error> check_unique_keys(std::string_view text, std::size_t max_depth) {
  try {
    // Text mode makes errors carry a line and column. finish then refuses anything after the
    // value.
    Reader r(text, Reader::Mode::Text, max_depth);
    check_value(r);
    r.finish();
    return {};
  } catch (DecodeFailure& failure) {
    return std::unexpected(std::move(failure.error));
  }
}

}  // namespace orvo_json

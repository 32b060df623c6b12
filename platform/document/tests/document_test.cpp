/*
 * Drives the Document API through GoogleTest. Maps, lists and text objects are written and read
 * back. Refused calls are checked for their error kind and for leaving the document unchanged, and
 * change hashes are compared across commits, clones and forks. The helpers build an actor from one
 * repeated byte, so two documents made with the same fill hash their edits alike. The tests also
 * show that writes pile up as pending operations until commit, get_heads, clone's own get_heads or
 * fork closes them into a change.
 */
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "orvo_doc/document.h"

namespace {

using orvo_doc::ActorId;
using orvo_doc::Document;
using orvo_doc::ErrorKind;
using orvo_doc::kRoot;
using orvo_doc::ObjectRef;
using orvo_doc::ObjId;
using orvo_doc::ObjType;
using orvo_doc::ScalarKind;
using orvo_doc::ScalarValue;
using orvo_doc::Value;

// Every byte of the id is `fill`, so actor(1) is the same actor in every test and in every
// document that uses it.
ActorId actor(std::uint8_t fill) {
  ActorId::Bytes bytes{};
  bytes.fill(fill);
  return ActorId(bytes);
}

// Unwraps the expected from doc.get. A refused read records a test failure carrying the error
// message and yields nullopt. A successful read passes on the inner optional, which is nullopt for
// a key that is not there.
std::optional<Value> get(const Document& doc, ObjId obj, std::string_view key) {
  auto got = doc.get(obj, key);
  EXPECT_TRUE(got.has_value()) << got.error().message;
  return got ? *got : std::nullopt;
}

// Records a failure unless `value` holds a scalar; callers use it only where the test requires
// one.
ScalarValue scalar(const std::optional<Value>& value) {
  EXPECT_TRUE(value && std::holds_alternative<ScalarValue>(*value));
  return std::get<ScalarValue>(*value);
}

// One key per scalar kind, including the empty string, a non-ASCII string, the extremes of int64
// and uint64, and an unknown kind with its raw bytes; each must read back equal.
TEST(DocumentMap, EveryScalarKindRoundTrips) {
  const std::vector<ScalarValue> values = {
      ScalarValue::str("héllo"),
      ScalarValue::str(""),
      ScalarValue::int64(std::numeric_limits<std::int64_t>::min()),
      ScalarValue::uint64(std::numeric_limits<std::uint64_t>::max()),
      ScalarValue::f64(-0.5),
      ScalarValue::counter(7),
      ScalarValue::timestamp(1'700'000'000'000),
      ScalarValue::boolean(false),
      ScalarValue::null(),
      ScalarValue::bytes({0, 255, 10}),
      ScalarValue::unknown(42, {1, 2}),
  };
  Document doc(actor(1));
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(doc.put(kRoot, "k" + std::to_string(i), values[i]));
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(scalar(get(doc, kRoot, "k" + std::to_string(i))), values[i]);
  }
  // Each put on a fresh key adds one entry and one pending operation, so with 11 values both
  // counts are 11.
  EXPECT_EQ(doc.length(kRoot).value(), values.size());
  EXPECT_EQ(doc.pending_ops(), values.size());
}

// 2000 keys force the map to grow well past any small initial size before it is cloned.
TEST(DocumentMap, ManyKeysSurviveGrowthAndClone) {
  Document doc(actor(1));
  constexpr int kKeys = 2000;
  for (int i = 0; i < kKeys; ++i) ASSERT_TRUE(doc.put(kRoot, "key." + std::to_string(i), ScalarValue::int64(i)));
  // Overwriting an existing key changes its value but not the count, so the length stays 2000.
  ASSERT_TRUE(doc.put(kRoot, "key.7", ScalarValue::int64(-7)));
  Document copy = doc.clone();
  ASSERT_TRUE(copy.put(kRoot, "key.8", ScalarValue::int64(-8)));

  EXPECT_EQ(doc.length(kRoot).value(), static_cast<std::size_t>(kKeys));
  for (int i = 0; i < kKeys; ++i) {
    const std::string key = "key." + std::to_string(i);
    const std::int64_t want = i == 7 ? -7 : i;
    ASSERT_EQ(scalar(get(doc, kRoot, key)), ScalarValue::int64(want)) << key;
    const Value* lent = doc.lookup(kRoot, key).value();
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(std::get<ScalarValue>(*lent), ScalarValue::int64(want));
  }
  EXPECT_EQ(scalar(get(copy, kRoot, "key.8")), ScalarValue::int64(-8));
  EXPECT_EQ(scalar(get(doc, kRoot, "key.8")), ScalarValue::int64(8));
  EXPECT_EQ(doc.lookup(kRoot, "key.absent").value(), nullptr);
  // The empty key is an ordinary key that was never written, so it reads as absent.
  EXPECT_FALSE(get(doc, kRoot, "").has_value());
}

// Equality compares kind and exact value. int64 1, uint64 1 and counter 1 all differ, 0.0 differs
// from -0.0, NaN equals NaN, and as_f64 does not convert an integer.
TEST(DocumentMap, ScalarEqualityIsExact) {
  EXPECT_NE(ScalarValue::int64(1), ScalarValue::uint64(1));
  EXPECT_NE(ScalarValue::int64(1), ScalarValue::counter(1));
  EXPECT_NE(ScalarValue::f64(0.0), ScalarValue::f64(-0.0));
  EXPECT_EQ(ScalarValue::f64(std::nan("")), ScalarValue::f64(std::nan("")));
  EXPECT_NE(ScalarValue::str("true"), ScalarValue::boolean(true));
  EXPECT_FALSE(ScalarValue::int64(1).as_f64().has_value());
}

TEST(DocumentMap, NestedObjectsAndReplacement) {
  Document doc(actor(1));
  auto inner = doc.put_object(kRoot, "inner", ObjType::Map);
  ASSERT_TRUE(inner);
  auto list = doc.put_object(*inner, "list", ObjType::List);
  ASSERT_TRUE(list);
  auto text = doc.insert_object(*list, 0, ObjType::Text);
  ASSERT_TRUE(text);
  ASSERT_TRUE(doc.splice_text(*text, 0, 0, "x"));
  EXPECT_EQ(std::get<ObjectRef>(*get(doc, kRoot, "inner")), (ObjectRef{ObjType::Map, *inner}));
  EXPECT_EQ(doc.object_type(*list).value(), ObjType::List);

  // Writing a scalar over the map takes the map and everything in it out of the document.
  ASSERT_TRUE(doc.put(kRoot, "inner", ScalarValue::boolean(true)));
  // All three ids are gone, including the text object two levels below the replaced map.
  for (ObjId gone : {*inner, *list, *text}) {
    auto type = doc.object_type(gone);
    ASSERT_FALSE(type);
    EXPECT_EQ(type.error().kind, ErrorKind::NoSuchObject);
  }
  EXPECT_EQ(scalar(get(doc, kRoot, "inner")), ScalarValue::boolean(true));
  EXPECT_FALSE(get(doc, kRoot, "absent").has_value());
}

TEST(DocumentErrors, RefusedCallsNameTheFaultAndChangeNothing) {
  Document doc(actor(1));
  const ObjId list = doc.put_object(kRoot, "list", ObjType::List).value();
  const ObjId text = doc.put_object(kRoot, "text", ObjType::Text).value();
  ASSERT_TRUE(doc.insert(list, 0, ScalarValue::int64(1)));
  const std::size_t pending = doc.pending_ops();
  // An id this document never handed out.
  const ObjId missing{9999};
  const std::string bad_utf8 = "\xC3\x28";

  struct Case {
    const char* name;
    std::function<std::optional<orvo_doc::Error>()> call;
    ErrorKind kind;
  };
  // Turns any expected result into an optional error, so cases of different result types fit one
  // table.
  auto err = [](const auto& result) -> std::optional<orvo_doc::Error> {
    if (result) return std::nullopt;
    return result.error();
  };
  // put_at needs an index below the length, while insert also accepts the length itself to append.
  // With one list element, put_at 1 and insert 2 are the first refused indices. On the empty text,
  // splicing at position 1 or deleting one code point is out of range.
  const std::vector<Case> cases = {
      {"get on unknown object", [&] { return err(doc.get(missing, "k")); }, ErrorKind::NoSuchObject},
      {"key read on a list", [&] { return err(doc.get(list, "k")); }, ErrorKind::WrongObjectType},
      {"key read on text", [&] { return err(doc.get(text, "k")); }, ErrorKind::WrongObjectType},
      {"index read on the root", [&] { return err(doc.get_at(kRoot, 0)); }, ErrorKind::WrongObjectType},
      {"text of a map", [&] { return err(doc.text(kRoot)); }, ErrorKind::WrongObjectType},
      {"put into a list by key", [&] { return err(doc.put(list, "k", ScalarValue::null())); },
       ErrorKind::WrongObjectType},
      {"put_object into unknown", [&] { return err(doc.put_object(missing, "k", ObjType::Map)); },
       ErrorKind::NoSuchObject},
      {"key not UTF-8", [&] { return err(doc.put(kRoot, bad_utf8, ScalarValue::null())); }, ErrorKind::InvalidUtf8},
      {"string not UTF-8", [&] { return err(doc.put(kRoot, "k", ScalarValue::str(bad_utf8))); },
       ErrorKind::InvalidUtf8},
      {"put_at past the end", [&] { return err(doc.put_at(list, 1, ScalarValue::null())); },
       ErrorKind::IndexOutOfRange},
      {"insert past the end", [&] { return err(doc.insert(list, 2, ScalarValue::null())); },
       ErrorKind::IndexOutOfRange},
      {"splice past the end", [&] { return err(doc.splice_text(text, 1, 0, "a")); }, ErrorKind::IndexOutOfRange},
      {"splice deletes past the end", [&] { return err(doc.splice_text(text, 0, 1, "")); },
       ErrorKind::IndexOutOfRange},
      {"splice of bad UTF-8", [&] { return err(doc.splice_text(text, 0, 0, bad_utf8)); }, ErrorKind::InvalidUtf8},
      {"splice into a map", [&] { return err(doc.splice_text(kRoot, 0, 0, "a")); }, ErrorKind::WrongObjectType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto error = c.call();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, c.kind);
    EXPECT_FALSE(error->message.empty());
  }
  // Messages are exact text: the root prints as "Root" and other ids as "Id(n)".
  EXPECT_EQ(doc.text(kRoot).error().message, "Root is a map, not a text object");
  EXPECT_EQ(doc.get(missing, "k").error().message, "no object Id(9999) in this document");
  EXPECT_EQ(doc.pending_ops(), pending);
  // Nothing changed: the root still holds only "list" and "text", and the list its single element.
  EXPECT_EQ(doc.length(kRoot).value(), 2u);
  EXPECT_EQ(doc.length(list).value(), 1u);
}

// Trace: insert b at 0 gives [b]; a at 0 gives [a, b]; c at 2 (the length) appends, giving [a, b,
// c]. put_at 1 gives [a, B, c], and put_object_at 2 replaces c with a map, so the length stays 3.
TEST(DocumentList, InsertPutAndRead) {
  Document doc(actor(1));
  const ObjId list = doc.put_object(kRoot, "list", ObjType::List).value();
  ASSERT_TRUE(doc.insert(list, 0, ScalarValue::str("b")));
  ASSERT_TRUE(doc.insert(list, 0, ScalarValue::str("a")));
  ASSERT_TRUE(doc.insert(list, 2, ScalarValue::str("c")));
  ASSERT_TRUE(doc.put_at(list, 1, ScalarValue::str("B")));
  const ObjId map = doc.put_object_at(list, 2, ObjType::Map).value();
  ASSERT_TRUE(doc.put(map, "x", ScalarValue::int64(1)));

  EXPECT_EQ(doc.length(list).value(), 3u);
  EXPECT_EQ(scalar(doc.get_at(list, 0).value()), ScalarValue::str("a"));
  EXPECT_EQ(scalar(doc.get_at(list, 1).value()), ScalarValue::str("B"));
  EXPECT_EQ(std::get<ObjectRef>(*doc.get_at(list, 2).value()).id, map);
  // Index 3 equals the length; get_at succeeds with an empty value instead of failing.
  EXPECT_FALSE(doc.get_at(list, 3).value().has_value());
}

// Positions and counts are in code points, not bytes: "añb€" is 4 long though its UTF-8 is longer.
TEST(DocumentText, SpliceCountsCodePoints) {
  Document doc(actor(1));
  const ObjId text = doc.put_object(kRoot, "t", ObjType::Text).value();
  // Creating the text object is itself one operation.
  ASSERT_EQ(doc.pending_ops(), 1u);
  ASSERT_TRUE(doc.splice_text(text, 0, 0, "añb€"));
  EXPECT_EQ(doc.pending_ops(), 5u);  // one per inserted code point
  EXPECT_EQ(doc.length(text).value(), 4u);
  // Deleting two code points and inserting one adds 3 operations: 5 becomes 8.
  ASSERT_TRUE(doc.splice_text(text, 1, 2, "ÿ"));  // "ñb" → "ÿ"
  EXPECT_EQ(doc.text(text).value(), "aÿ€");
  EXPECT_EQ(doc.pending_ops(), 8u);
  // Position 3 equals the length, so the splice appends.
  ASSERT_TRUE(doc.splice_text(text, 3, 0, "!"));  // at the end
  EXPECT_EQ(doc.text(text).value(), "aÿ€!");

  // A splice that deletes nothing and inserts nothing records no operation.
  const std::size_t before = doc.pending_ops();
  ASSERT_TRUE(doc.splice_text(text, 2, 0, ""));
  EXPECT_EQ(doc.pending_ops(), before);
}

TEST(DocumentHeads, CommitNamesEachChange) {
  Document doc(actor(1));
  // A fresh document has no heads, and commit with nothing pending returns no hash.
  EXPECT_TRUE(doc.get_heads().empty());
  EXPECT_FALSE(doc.commit().has_value());

  ASSERT_TRUE(doc.put(kRoot, "a", ScalarValue::boolean(true)));
  auto first = doc.commit();
  ASSERT_TRUE(first);
  EXPECT_EQ(doc.pending_ops(), 0u);
  EXPECT_EQ(doc.get_heads(), std::vector{*first});
  // 64 hex digits are the 32 bytes of the SHA-256 change hash.
  EXPECT_EQ(first->to_hex().size(), 64u);

  // Nothing pending: no change, heads stay.
  EXPECT_FALSE(doc.commit().has_value());
  EXPECT_EQ(doc.get_heads(), std::vector{*first});

  // The same value again is still a change of its own.
  ASSERT_TRUE(doc.put(kRoot, "a", ScalarValue::boolean(true)));
  // get_heads commits the pending write itself: pending drops to 0 and a new head appears even
  // though the value is unchanged.
  auto heads = doc.get_heads();
  EXPECT_EQ(doc.pending_ops(), 0u);
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_NE(heads[0], *first);
}

// Each lambda call builds a fresh document, so equal heads can come only from equal actor, key,
// kind and value.
TEST(DocumentHeads, HashCoversActorAndContent) {
  auto heads_after = [](std::uint8_t actor_fill, ScalarValue value) {
    Document doc(actor(actor_fill));
    EXPECT_TRUE(doc.put(kRoot, "k", std::move(value)));
    return doc.get_heads();
  };
  EXPECT_EQ(heads_after(1, ScalarValue::int64(1)), heads_after(1, ScalarValue::int64(1)));
  EXPECT_NE(heads_after(1, ScalarValue::int64(1)), heads_after(1, ScalarValue::int64(2)));
  EXPECT_NE(heads_after(1, ScalarValue::int64(1)), heads_after(1, ScalarValue::uint64(1)));
  EXPECT_NE(heads_after(1, ScalarValue::int64(1)), heads_after(2, ScalarValue::int64(1)));
}

TEST(DocumentCopies, CloneKeepsTheOriginalsTransactionOpen) {
  Document doc(actor(1));
  ASSERT_TRUE(doc.put(kRoot, "a", ScalarValue::int64(1)));
  ASSERT_TRUE(doc.put(kRoot, "b", ScalarValue::int64(2)));
  ASSERT_TRUE(doc.put(kRoot, "c", ScalarValue::int64(3)));

  Document copy = doc.clone();
  EXPECT_EQ(copy.actor_id(), doc.actor_id());
  EXPECT_EQ(copy.pending_ops(), 3u);
  // get_heads commits only the clone's copy of the three pending operations; the original's stay
  // open.
  const auto effective = copy.get_heads();
  EXPECT_EQ(copy.pending_ops(), 0u);
  EXPECT_EQ(doc.pending_ops(), 3u);

  // The clone is independent, and committing the original gives the heads the clone foresaw.
  ASSERT_TRUE(copy.put(kRoot, "a", ScalarValue::int64(10)));
  EXPECT_EQ(scalar(get(doc, kRoot, "a")), ScalarValue::int64(1));
  // The original commits the same three operations under the same actor, so it reaches the hash
  // the clone computed; the clone's later write does not affect it.
  EXPECT_EQ(doc.get_heads(), effective);
}

TEST(DocumentCopies, ForkCommitsAndTakesANewActor) {
  Document doc(actor(1));
  const ObjId text = doc.put_object(kRoot, "t", ObjType::Text).value();
  ASSERT_TRUE(doc.splice_text(text, 0, 0, "ab"));

  // fork commits the original's pending operations before copying, so both share heads but
  // continue under different actors.
  Document fork = doc.fork();
  EXPECT_EQ(doc.pending_ops(), 0u);
  EXPECT_NE(fork.actor_id(), doc.actor_id());
  EXPECT_EQ(fork.get_heads(), doc.get_heads());

  // After an edit on the fork alone, the texts and heads diverge.
  ASSERT_TRUE(fork.splice_text(text, 2, 0, "c"));
  EXPECT_EQ(fork.text(text).value(), "abc");
  EXPECT_EQ(doc.text(text).value(), "ab");
  EXPECT_NE(fork.get_heads(), doc.get_heads());
}

TEST(DocumentIds, ActorsAndDebugText) {
  EXPECT_NE(ActorId::random(), ActorId::random());
  // A default-constructed document takes a random actor, so two of them differ.
  EXPECT_NE(Document().actor_id(), Document().actor_id());
  // 16 bytes give 32 lower-case hex digits.
  EXPECT_EQ(actor(0xAB).to_hex_string(), "abababababababababababababababab");
  EXPECT_EQ(orvo_doc::to_debug_string(kRoot), "Root");
  EXPECT_EQ(orvo_doc::to_debug_string(ObjId{5}), "Id(5)");
}

}  // namespace

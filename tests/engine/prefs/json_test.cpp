/*
 * Pins down the JSON text that ToJson writes and how FromJson and ReadJsonInto read it back. Each
 * record lists its members in a Fields template, and the same list serves both directions: a
 * visitor gets a name and a reference, and either writes the value or fills it in. The tests fix
 * the exact bytes, then what happens to input that doesn't fit. A member of the wrong type keeps
 * its value and is logged and counted, while broken text or a top level that is no object fails
 * the whole read and leaves the target as it was.
 */
#include "engine/prefs/json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace engine::prefs {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Lines logged with no current device go to stderr; the tests read them there.
std::string Logged(const std::function<void()>& action) {
  ::testing::internal::CaptureStderr();
  // Must run between the two capture calls, and may not call Logged itself, because GoogleTest
  // allows one stderr capture at a time.
  action();
  return ::testing::internal::GetCapturedStderr();
}

// --- A look-alike of the save record ---------------------------------------------------

template <class T>
struct Entry {
  std::string key;
  T value{};
  // The order of the calls is the order of the members in the text, so swapping two lines changes
  // the saved bytes. Reading goes by name and doesn't depend on it.
  template <class V>
  void Fields(V& v) {
    v("key", key);
    v("value", value);
  }
};
// These inherit Fields and add nothing, but they stay aggregates with a base class. That is why
// the tests write two pairs of braces, as in {{"PrivacyPolicy", 1}}: the inner pair fills the
// Entry part.
struct IntEntry : Entry<int> {};
struct FloatEntry : Entry<float> {};
struct StringEntry : Entry<std::string> {};
struct LongEntry : Entry<std::int64_t> {};

struct SaveRecord {
  std::vector<IntEntry> integers;
  std::vector<FloatEntry> floats;
  std::vector<StringEntry> strings;
  std::vector<LongEntry> longs;
  template <class V>
  void Fields(V& v) {
    v("integers", integers);
    v("floats", floats);
    v("strings", strings);
    v("longs", longs);
  }
};

// Gives a list a member name, so that the top level of the text is an object even when the list is
// all there is to store.
template <class T>
struct ArrayWrapper {
  std::vector<T> array;
  template <class V>
  void Fields(V& v) {
    v("array", array);
  }
};

// Compares whole strings, so a space, a reordered member or an empty list left out would fail.
// Empty lists are written as [].
TEST(JsonSaveText, WritesTheStoredShapesByteExact) {
  EXPECT_EQ(ToJson(SaveRecord{}), R"({"integers":[],"floats":[],"strings":[],"longs":[]})");
  EXPECT_EQ(ToJson(ArrayWrapper<IntEntry>{}), R"({"array":[]})");

  SaveRecord record;
  record.integers.push_back({{"PrivacyPolicy", 1}});
  record.integers.push_back({{"AudioSettings", 0}});
  const std::string text =
      R"({"integers":[{"key":"PrivacyPolicy","value":1},{"key":"AudioSettings","value":0}],)"
      R"("floats":[],"strings":[],"longs":[]})";
  EXPECT_EQ(ToJson(record), text);

  ArrayWrapper<StringEntry> wrapper;
  wrapper.array.push_back({{"a", "x"}});
  wrapper.array.push_back({{"b", ""}});
  EXPECT_EQ(ToJson(wrapper), R"({"array":[{"key":"a","value":"x"},{"key":"b","value":""}]})");

  // The records have no equality operator, so the value read is written again and the two texts
  // are compared.
  const JsonResult<SaveRecord> read = FromJson<SaveRecord>(text);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(ToJson(read.value), text);
}

// The strings come before the integers here, and value before key, the reverse of the written
// order. The unknown member holds an object with a list inside, which the reader has to skip as a
// whole to find the integers after it.
TEST(JsonSaveText, ReadsMembersInAnyOrderSkippingUnknownAndMissingOnes) {
  const JsonResult<SaveRecord> read = FromJson<SaveRecord>(
      R"({"strings":[{"value":"v","key":"k"}],"future":{"x":[1,2]},"integers":[{"key":"A","value":2}]})");
  ASSERT_TRUE(read.ok()) << read.error;
  ASSERT_EQ(read.value.strings.size(), 1u);
  EXPECT_EQ(read.value.strings[0].key, "k");
  EXPECT_EQ(read.value.strings[0].value, "v");
  ASSERT_EQ(read.value.integers.size(), 1u);
  EXPECT_EQ(read.value.integers[0].value, 2);
  EXPECT_THAT(read.value.floats, IsEmpty());
  EXPECT_THAT(read.value.longs, IsEmpty());
}

// --- Text escaping -----------------------------------------------------------------------

struct Named {
  std::string name;
  template <class V>
  void Fields(V& v) {
    v("name", name);
  }
};

TEST(JsonText, EscapesOnlyWhatJsonRequiresAndReadsBack) {
  struct Case {
    std::string text;
    std::string written;  // between the quotes
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"say \"hi\"", R"(say \"hi\")"},
      {"C:\\dir", R"(C:\\dir)"},
      {"\b\f\n\r\t", R"(\b\f\n\r\t)"},
      {std::string("\x00\x01\x1f", 3), R"(\u0000\u0001\u001f)"},
      {"\x1b[0m", R"(\u001b[0m)"},
      {"a/b</c>", "a/b</c>"},
      {"\x7f", "\x7f"},
      {"<color=#5F9DF5>Polícia</color>", "<color=#5F9DF5>Polícia</color>"},
      {"日本 \xF0\x9F\x9A\x93", "日本 \xF0\x9F\x9A\x93"},
      {R"({"nested":"json"})", R"({\"nested\":\"json\"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const std::string json = ToJson(Named{c.text});
    EXPECT_EQ(json, "{\"name\":\"" + c.written + "\"}");
    const JsonResult<Named> back = FromJson<Named>(json);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.value.name, c.text);
  }
}

// Writing never fails on bad bytes: it puts U+FFFD in their place, so the text stays readable. A
// sequence that starts well but is cut off gets one mark, as E6 97 does. Where the second byte
// can't follow the first, each byte gets its own, so the surrogate ED A0 80 gives three. Reading
// is stricter and refuses such bytes, as a later test shows.
TEST(JsonText, ReplacesInvalidUtf8WithAWarning) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string text;
    std::string written;
  };
  // The first literal is split in two because a b straight after \xFF would be taken as another
  // hex digit.
  const Case cases[] = {
      {"a\xFF" "b", "a" + fffd + "b"},
      {"end\xC3", "end" + fffd},                          // cut-off sequence
      {"\xE6\x97", fffd},                                 // cut-off three-byte sequence: one mark
      {"\xC0\xAF", fffd + fffd},                          // overlong "/"
      {"\xED\xA0\x80", fffd + fffd + fffd},               // a surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},    // past U+10FFFF
      {"\x80ok\xC3\xA9", fffd + "ok\xC3\xA9"},            // stray continuation byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    std::string json;
    const std::string log = Logged([&] { json = ToJson(Named{c.text}); });
    EXPECT_EQ(json, "{\"name\":\"" + c.written + "\"}");
    EXPECT_THAT(log, HasSubstr("name"));
    EXPECT_THAT(log, HasSubstr("UTF-8"));
    EXPECT_TRUE(FromJson<Named>(json).ok());
  }
}

// --- Numbers -----------------------------------------------------------------------------

struct Numbers {
  float f = 0.0f;
  double d = 0.0;
  template <class V>
  void Fields(V& v) {
    v("f", f);
    v("d", d);
  }
};

// Shortest means the fewest digits that still read back as the same float: 0.1f gives 0.1, not the
// longer decimal expansion of its stored value, and a third needs 0.33333334.
TEST(JsonNumbers, FloatsAreShortestAndRoundTripBitExact) {
  struct Case {
    float value;
    const char* written;
  };
  const Case cases[] = {
      {0.1f, "0.1"},
      {1e-45f, "1e-45"},
      {3.4028235e38f, "3.4028235e38"},
      {-3.4028235e38f, "-3.4028235e38"},
      {1.17549435e-38f, "1.1754944e-38"},
      {1.0f, "1"},
      {-2.5f, "-2.5"},
      {1e-5f, "1e-5"},
      {16777216.0f, "16777216"},
      {0.0f, "0"},
      {-0.0f, "-0.0"},
      {1.0f / 3.0f, "0.33333334"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Numbers numbers;
    numbers.f = c.value;
    const std::string json = ToJson(numbers);
    EXPECT_EQ(json, std::string(R"({"f":)") + c.written + R"(,"d":0})");
    const JsonResult<Numbers> back = FromJson<Numbers>(json);
    ASSERT_TRUE(back.ok()) << back.error;
    // Compares bits because -0.0 == 0.0 holds; a lost sign would pass an ordinary comparison. This
    // is also why minus zero is written as -0.0 and not as 0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back.value.f), std::bit_cast<std::uint32_t>(c.value));
  }
}

TEST(JsonNumbers, DoublesAreShortestAndRoundTripBitExact) {
  // Includes the smallest and the largest positive double, minus zero, and a whole number above
  // 2^53, where neighbouring doubles are more than 1 apart.
  const double cases[] = {0.1, 5e-324, 1.7976931348623157e308, -0.0, 1.0 / 3.0, 123456789012345678.0};
  for (double value : cases) {
    SCOPED_TRACE(value);
    Numbers numbers;
    numbers.d = value;
    const JsonResult<Numbers> back = FromJson<Numbers>(ToJson(numbers));
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back.value.d), std::bit_cast<std::uint64_t>(value));
  }
  Numbers tenth;
  tenth.d = 0.1;
  EXPECT_EQ(ToJson(tenth), R"({"f":0,"d":0.1})");
}

// JSON has no notation for infinity or NaN, so 0 keeps the text valid. The warning names the
// field, as the value can't be recovered from the text.
TEST(JsonNumbers, NonFiniteValuesAreWrittenAsZeroWithAWarning) {
  Numbers numbers;
  numbers.f = std::numeric_limits<float>::infinity();
  numbers.d = std::numeric_limits<double>::quiet_NaN();
  std::string json;
  const std::string log = Logged([&] { json = ToJson(numbers); });
  EXPECT_EQ(json, R"({"f":0,"d":0})");
  EXPECT_THAT(log, HasSubstr("field f"));
  EXPECT_THAT(log, HasSubstr("field d"));
}

struct Integers {
  std::int8_t i8 = 0;
  std::uint8_t u8 = 0;
  int i32 = 0;
  unsigned u32 = 0;
  std::int64_t i64 = 0;
  std::uint64_t u64 = 0;
  template <class V>
  void Fields(V& v) {
    v("i8", i8);
    v("u8", u8);
    v("i32", i32);
    v("u32", u32);
    v("i64", i64);
    v("u64", u64);
  }
};

// The 64-bit limits would not survive a detour through double: 9223372036854775807 would come back
// as 9223372036854775808, which no longer fits. The 8-bit types are character types in C++, yet
// must be written as numbers.
TEST(JsonNumbers, IntegersUpTo64BitsAreExact) {
  Integers low{INT8_MIN, 0, INT32_MIN, 0, INT64_MIN, 0};
  Integers high{INT8_MAX, UINT8_MAX, INT32_MAX, UINT32_MAX, INT64_MAX, UINT64_MAX};
  EXPECT_EQ(ToJson(low), R"({"i8":-128,"u8":0,"i32":-2147483648,"u32":0,"i64":-9223372036854775808,"u64":0})");
  EXPECT_EQ(ToJson(high),
            R"({"i8":127,"u8":255,"i32":2147483647,"u32":4294967295,"i64":9223372036854775807,)"
            R"("u64":18446744073709551615})");
  for (const Integers& values : {low, high}) {
    const JsonResult<Integers> back = FromJson<Integers>(ToJson(values));
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(ToJson(back.value), ToJson(values));
  }
}

// --- Defaults, wrong types, failures -----------------------------------------------------

struct Tuning {
  // None of these defaults is zero or empty, so a member that was reset instead of kept shows up
  // in the comparisons.
  int volume = 7;
  std::uint8_t level = 3;
  float speed = 1.5f;
  bool enabled = true;
  std::string name = "car";
  Vector3 offset{1, 2, 3};
  std::vector<int> gears{1, 2};
  template <class V>
  void Fields(V& v) {
    v("volume", volume);
    v("level", level);
    v("speed", speed);
    v("enabled", enabled);
    v("name", name);
    v("offset", offset);
    v("gears", gears);
  }
};

// Defaults hold inside nested values too: offset starts as 1, 2, 3 and the text gives just y, so
// the result is 1, 9, 3.
TEST(JsonRead, MissingMembersKeepTheirDefaults) {
  const JsonResult<Tuning> read = FromJson<Tuning>(R"({"speed":2,"offset":{"y":9}})");
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(ToJson(read.value),
            R"({"volume":7,"level":3,"speed":2,"enabled":true,"name":"car","offset":{"x":1,"y":9,"z":3},)"
            R"("gears":[1,2]})");
}

// One bad member doesn't fail the read; it is skipped, logged and counted. Integers accept neither
// a fraction nor an exponent, so 1e2 is refused although it equals 100. Numbers outside the type's
// range are refused rather than clamped or wrapped: 2147483648 is one past the largest int, and
// 1e39 is beyond the largest float. Nested fields are named by path, as in offset.x.
TEST(JsonRead, WrongTypesKeepTheDefaultAndNameTheField) {
  struct Case {
    const char* text;
    const char* field;
  };
  const Case cases[] = {
      {R"({"volume":"loud"})", "volume"},
      {R"({"volume":1.5})", "volume"},
      {R"({"volume":1e2})", "volume"},
      {R"({"volume":2147483648})", "volume"},
      {R"({"volume":-2147483649})", "volume"},
      {R"({"level":256})", "level"},
      {R"({"level":-1})", "level"},
      {R"({"speed":"fast"})", "speed"},
      {R"({"speed":1e39})", "speed"},
      {R"({"enabled":1})", "enabled"},
      {R"({"name":null})", "name"},
      {R"({"name":5})", "name"},
      {R"({"offset":[1,2,3]})", "offset"},
      {R"({"offset":{"x":"one"}})", "offset.x"},
      {R"({"gears":{}})", "gears"},
  };
  const std::string defaults = ToJson(Tuning{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Tuning read;
    JsonError error;
    const std::string log = Logged([&] { EXPECT_TRUE(ReadJsonInto(read, c.text, &error)) << error.message; });
    EXPECT_EQ(ToJson(read), defaults);
    EXPECT_EQ(error.skippedFields, 1u) << "a record read only in part says so";
    // The trailing space ends the name, so a message about offset.x can't pass for one about
    // offset.
    EXPECT_THAT(log, HasSubstr(std::string("field ") + c.field + " "));
  }
  Tuning clean;
  JsonError error;
  ASSERT_TRUE(ReadJsonInto(clean, R"({"volume":3})", &error));
  EXPECT_EQ(error.skippedFields, 0u);
}

// Positions are byte offsets from 0, pointing at the first byte that can't be accepted, or at the
// end if the text stops early. In {"volume":1,} the comma is at 11 and the brace that should have
// been a name is at 12.
TEST(JsonRead, InvalidTextFailsWithItsPositionAndChangesNothing) {
  struct Case {
    std::string text;
    std::size_t position;
  };
  const Case cases[] = {
      {"", 0},
      {"{", 1},
      {R"({"volume":})", 10},
      {R"({"volume":1,})", 12},
      {R"({"volume":tru})", 13},
      {R"({"volume":1} x)", 13},
      {R"({"name":"a)" "\xFF" R"("})", 10},
      {"[1,2", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const JsonResult<Tuning> read = FromJson<Tuning>(c.text);
    EXPECT_FALSE(read.ok());
    EXPECT_FALSE(read.error.empty());
    EXPECT_EQ(read.position, c.position) << read.error;
    EXPECT_EQ(ToJson(read.value), ToJson(Tuning{}));

    Tuning kept;
    // One of the texts sets volume to 1 before it breaks off. Still finding 42 shows that nothing
    // is stored until the whole text has proved valid.
    kept.volume = 42;
    JsonError error;
    EXPECT_FALSE(ReadJsonInto(kept, c.text, &error));
    EXPECT_EQ(error.position, c.position);
    EXPECT_EQ(kept.volume, 42);
  }
}

// These texts are valid JSON, but a record needs an object. At the top level a wrong kind fails
// the read, whereas inside a record it would skip one field.
TEST(JsonRead, ATopLevelOfAnotherKindFails) {
  for (const char* text : {"[]", "null", "3", R"("text")"}) {
    SCOPED_TRACE(text);
    Tuning kept;
    kept.volume = 42;
    JsonError error;
    EXPECT_FALSE(ReadJsonInto(kept, text, &error));
    EXPECT_FALSE(error.message.empty());
    EXPECT_EQ(kept.volume, 42);
  }
}

// The base is the object passed in, not a fresh one: volume stays 1 and doesn't return to its
// default of 7.
TEST(JsonRead, ReadIntoKeepsCurrentValuesOfAbsentMembers) {
  Tuning tuning;
  tuning.volume = 1;
  tuning.name = "bike";
  ASSERT_TRUE(ReadJsonInto(tuning, R"({"name":"truck","unknown":[{}]})"));
  EXPECT_EQ(tuning.volume, 1);
  EXPECT_EQ(tuning.name, "truck");
}

// --- Nesting, lists, engine types, references ---------------------------------------------

enum class Team : std::uint8_t { Police = 1, Gang = 2 };

// Has no Fields; the refName and SetRefName pair makes it a reference, stored as a bare string
// such as "Cars/Sedan" instead of an object.
struct AssetName {
  std::string name;
  const std::string& refName() const { return name; }
  void SetRefName(std::string value) { name = std::move(value); }
};

struct Part {
  std::string id;
  Team team = Team::Police;
  template <class V>
  void Fields(V& v) {
    v("id", id);
    v("team", team);
  }
};

// Calls the base's Fields first, so id and team come before radius in the text. Without that call
// the inherited members would be neither written nor read.
struct Wheel : Part {
  float radius = 0.3f;
  template <class V>
  void Fields(V& v) {
    Part::Fields(v);
    v("radius", radius);
  }
};

struct Car {
  Part body;
  std::vector<Wheel> wheels;
  std::vector<std::vector<int>> grid;
  // The elements of vector<bool> are proxies, not bool objects, so a visitor can't bind a bool
  // reference to them as it can with other lists.
  std::vector<bool> flags;
  AssetName model;
  std::vector<AssetName> clips;
  Vector2 v2;
  Vector4 v4;
  Quaternion rotation;
  Color paint;
  Curve torque;
  Gradient fuel;
  template <class V>
  void Fields(V& v) {
    v("body", body);
    v("wheels", wheels);
    v("grid", grid);
    v("flags", flags);
    v("model", model);
    v("clips", clips);
    v("v2", v2);
    v("v4", v4);
    v("rotation", rotation);
    v("paint", paint);
    v("torque", torque);
    v("fuel", fuel);
  }
};

TEST(JsonNesting, RecordsListsAndEngineTypesRoundTrip) {
  Car car;
  car.body = {"chassis", Team::Gang};
  Wheel wheel;
  wheel.id = "front";
  wheel.radius = 0.35f;
  car.wheels = {wheel, Wheel{}};
  car.grid = {{1, 2}, {}, {3}};
  car.flags = {true, false, true};
  car.model.name = "Cars/Sedan";
  car.clips = {AssetName{"horn"}, AssetName{}};
  car.v2 = {1.5f, -2};
  car.v4 = {1, 2, 3, 4};
  car.rotation = {0, 0.70710677f, 0, 0.70710677f};
  car.paint = {1, 0.5f, 0.25f, 0.75f};
  // The first and last keys give no tangents, the middle one does. That difference must survive:
  // the text leaves out tangents for the former, and reading sets autoTangents from their absence.
  car.torque = Curve({Keyframe(0, 100), Keyframe(3000, 250, 0.5f, -0.5f), Keyframe(6000, 180)});
  car.torque.SetPostWrapMode(WrapMode::PingPong);
  car.fuel = Gradient({{Color{1, 0, 0, 1}, 0}, {Color{0, 1, 0, 1}, 1}}, {{1, 0}, {0.5f, 1}});

  const std::string json = ToJson(car);
  EXPECT_THAT(json, HasSubstr(R"("body":{"id":"chassis","team":2})"));
  EXPECT_THAT(json, HasSubstr(R"("wheels":[{"id":"front","team":1,"radius":0.35},)"));
  EXPECT_THAT(json, HasSubstr(R"("grid":[[1,2],[],[3]],"flags":[true,false,true])"));
  EXPECT_THAT(json, HasSubstr(R"("model":"Cars/Sedan","clips":["horn",""])"));
  EXPECT_THAT(json, HasSubstr(R"("v4":{"x":1,"y":2,"z":3,"w":4})"));
  EXPECT_THAT(json, HasSubstr(R"("paint":{"r":1,"g":0.5,"b":0.25,"a":0.75})"));
  EXPECT_THAT(json, HasSubstr(R"("torque":{"keys":[{"time":0,"value":100},)"
                              R"({"time":3000,"value":250,"inTangent":0.5,"outTangent":-0.5},)"));
  EXPECT_THAT(json, HasSubstr(R"("preWrapMode":0,"postWrapMode":2})"));
  EXPECT_THAT(json, HasSubstr(R"("fuel":{"colorKeys":[{"color":{"r":1,"g":0,"b":0,"a":1},"time":0},)"));

  const JsonResult<Car> back = FromJson<Car>(json);
  ASSERT_TRUE(back.ok()) << back.error;
  EXPECT_EQ(ToJson(back.value), json);
  EXPECT_EQ(back.value.wheels[0].radius, 0.35f);
  EXPECT_EQ(back.value.torque.postWrapMode(), WrapMode::PingPong);
  EXPECT_TRUE(back.value.torque[0].autoTangents);
  EXPECT_FALSE(back.value.torque[1].autoTangents);
  // Time 1500 lies between a key with automatic tangents and one with given tangents, so both
  // kinds shape the value. Exact equality is fair because floats round-trip without loss.
  EXPECT_EQ(back.value.torque.Evaluate(1500), car.torque.Evaluate(1500));
  EXPECT_EQ(back.value.fuel.Evaluate(0.5f), car.fuel.Evaluate(0.5f));
}

// A bad element keeps its place in the list, so later ones don't shift: the 7 becomes a default
// Wheel at index 1 and "rear" stays at index 2. The invalid wrap mode 9 leaves Clamp while the
// curve's key is still read. For a reference null means empty, unlike for a plain string member,
// where it counts as a wrong type.
TEST(JsonNesting, BadElementsKeepTheirDefaultsAndNullClearsAReference) {
  Car car;
  car.model.name = "old";
  JsonResult<Car> read;
  const std::string log = Logged([&] {
    read = FromJson<Car>(R"({"wheels":[{"radius":"big"},7,{"id":"rear"}],"flags":[true,"no"],)"
                         R"("model":null,"clips":[3],"torque":{"keys":[{"time":1,"value":2}],"preWrapMode":9}})");
  });
  ASSERT_TRUE(read.ok()) << read.error;
  ASSERT_EQ(read.value.wheels.size(), 3u);
  EXPECT_EQ(read.value.wheels[0].radius, 0.3f);
  EXPECT_EQ(read.value.wheels[1].id, "");
  EXPECT_EQ(read.value.wheels[2].id, "rear");
  EXPECT_EQ(read.value.flags, (std::vector<bool>{true, false}));
  EXPECT_EQ(read.value.model.name, "");
  ASSERT_EQ(read.value.clips.size(), 1u);
  EXPECT_EQ(read.value.clips[0].name, "");
  ASSERT_EQ(read.value.torque.length(), 1);
  EXPECT_EQ(read.value.torque.preWrapMode(), WrapMode::Clamp);
  // The logged paths carry list indices, which tells a maintainer of the data which element was
  // refused.
  for (const char* field : {"wheels[0].radius", "wheels[1]", "flags[1]", "clips[0]", "torque.preWrapMode"}) {
    EXPECT_THAT(log, HasSubstr(std::string("field ") + field + " ")) << field;
  }
}

}  // namespace
}  // namespace engine::prefs

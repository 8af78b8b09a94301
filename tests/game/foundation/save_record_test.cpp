/*
 * Checks a save record's stored JSON in both directions: values set through the typed setters must
 * give an exact text, and that text must load back to the same values. A record holds two forms,
 * the lists that are stored and the maps behind the setters and getters. The helpers Loaded and
 * Written copy between the two at each crossing, so the tests go through them and do not call the
 * reader or writer on a record directly. The last test covers the array wrapper, which uses the
 * same writer without that copying step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/prefs/json.h"
#include "game/foundation/save_record.h"

namespace {

using game::Brisk::Data;
using game::Brisk::SerializableArray;

// A text that fails to parse is reported together with its content, but the record is still
// returned. WriteDictionary has to come after the read, because the getters answer from the maps
// and not from the lists just filled.
Data Loaded(const std::string& text) {
  Data record;
  EXPECT_TRUE(engine::prefs::ReadJsonInto(record, text)) << text;
  record.WriteDictionary();
  return record;
}

// Takes the record by non-const reference because ReadDictionary rebuilds its lists from the maps.
// Without that step the text would miss values set since the last copy.
std::string Written(Data& record) {
  record.ReadDictionary();
  return game::ToStoredJson(record);
}

TEST(SaveRecord, WritesTheStoredTextExactly) {
  struct Case {
    const char* name;
    std::function<void(Data&)> fill;
    const char* text;
  };
  const Case cases[] = {
      {"fresh", [](Data&) {}, R"({"integers":[],"floats":[],"strings":[],"longs":[]})"},
      {"privacy and sound",
       [](Data& d) {
         // Set first and expected first, although it sorts after AudioSettings: the text keeps
         // insertion order, not key order.
         d.SetInt("PrivacyPolicy", 1);
         d.SetInt("AudioSettings", 0);
       },
       R"({"integers":[{"key":"PrivacyPolicy","value":1},{"key":"AudioSettings","value":0}],"floats":[],"strings":[],"longs":[]})"},
      {"a replaced key keeps its place",
       [](Data& d) {
         d.SetInt("A", 1);
         d.SetInt("B", 2);
         d.SetInt("A", 3);
       },
       R"({"integers":[{"key":"A","value":3},{"key":"B","value":2}],"floats":[],"strings":[],"longs":[]})"},
      {"one key in two maps",
       [](Data& d) {
         d.SetInt("K", 7);
         d.SetString("K", "seven");
         // Below the 32-bit minimum of -2147483648, so it survives only if the long path is 64
         // bits wide throughout.
         d.SetLong("L", -5000000000);
         d.SetFloat("F", 0.5f);
       },
       R"({"integers":[{"key":"K","value":7}],"floats":[{"key":"F","value":0.5}],"strings":[{"key":"K","value":"seven"}],"longs":[{"key":"L","value":-5000000000}]})"},
      {"deleted before the save",
       [](Data& d) {
         d.SetInt("A", 1);
         // Fills the lists before the delete, so entries that outlive DeleteAll and the second
         // ReadDictionary in Written would show up in the text.
         d.ReadDictionary();
         d.DeleteAll();
       },
       R"({"integers":[],"floats":[],"strings":[],"longs":[]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Data record;
    c.fill(record);
    const std::string text = Written(record);
    EXPECT_EQ(text, c.text);
    // What is written reads back to the same text.
    Data again = Loaded(text);
    EXPECT_EQ(Written(again), text);
  }
}

TEST(SaveRecord, GettersSeeOnlyTheirOwnMap) {
  Data record = Loaded(R"({"strings":[{"key":"K","value":"text"}],"integers":[{"key":"N","value":4}]})");
  // K exists only as a string, so the int getter falls back to its default, while HasKey finds a
  // key of either kind.
  EXPECT_EQ(record.GetInt("K", -1), -1);
  EXPECT_TRUE(record.HasKey("K"));
  EXPECT_EQ(record.GetString("K", ""), "text");
  EXPECT_EQ(record.GetInt("N", 0), 4);
  EXPECT_FALSE(record.HasKey("missing"));

  record.DeleteAll();
  EXPECT_FALSE(record.HasKey("K"));
  EXPECT_FALSE(record.HasKey("N"));
  EXPECT_EQ(record.GetString("K", "d"), "d");
  EXPECT_EQ(record.GetLong("N", 9), 9);
}

TEST(SaveRecord, ReadsMembersInAnyOrderAndSkipsWhatItDoesNotKnow) {
  // No "longs", members reordered, an unknown member, and a key repeated in one list.
  Data record = Loaded(
      R"({"longs_old":1,"strings":[],"integers":[{"key":"A","value":1},{"key":"B","value":2},{"key":"A","value":3}]})");
  EXPECT_EQ(record.longValues.size(), 0u);
  // The later entry wins the value but the first keeps the place: A=1, B=2, A=3 becomes A=3, B=2,
  // with A written once.
  EXPECT_EQ(record.GetInt("A", 0), 3);
  EXPECT_EQ(Written(record),
            R"({"integers":[{"key":"A","value":3},{"key":"B","value":2}],"floats":[],"strings":[],"longs":[]})");
}

TEST(SaveRecord, EveryTextIsEscapedToAsciiAndRoundTrips) {
  struct Case {
    std::string name;
    std::string escaped;  // as it stands inside the quotes of the stored text
  };
  // The nul case gives its length, 8, because a string built from the bare literal would end at
  // the nul. A character beyond U+FFFF needs a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
  // whose upper ten bits give d83d and lower ten de00.
  const Case cases[] = {
      {"plain", "plain"},
      {"say \"hi\"", R"(say \"hi\")"},
      {"back\\slash", R"(back\\slash)"},
      {"line\nbreak\ttab", R"(line\nbreak\ttab)"},
      {std::string("nul\0one\x01", 8), R"(nul\u0000one\u0001)"},
      {"Ünïcødé", R"(\u00dcn\u00efc\u00f8d\u00e9)"},
      {"Полиция", R"(\u041f\u043e\u043b\u0438\u0446\u0438\u044f)"},
      {"😀 x", R"(\ud83d\ude00 x)"},
      {"</script>{}[],:", "</script>{}[],:"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escaped);
    Data record;
    record.SetString("PlayerName", c.name);
    const std::string text = Written(record);
    EXPECT_NE(text.find("\"value\":\"" + c.escaped + "\""), std::string::npos) << text;
    // Where char is signed, a byte above 0x7F is negative and would pass this comparison without
    // the cast.
    for (const char ch : text) EXPECT_LT(static_cast<unsigned char>(ch), 0x80u);
    // The default "?" matches none of the names, so a lost entry fails even in the empty-name
    // case.
    EXPECT_EQ(Loaded(text).GetString("PlayerName", "?"), c.name);
  }
  // Keys are texts too.
  Data record;
  record.SetInt("ключ", 1);
  EXPECT_EQ(Loaded(Written(record)).GetInt("ключ", 0), 1);
}

struct Part {
  int id = 0;
  std::string name;
  // The order of the calls here is the order of the members in the text.
  template <class V>
  void Fields(V& v) {
    v("id", id);
    v("name", name);
  }
};

TEST(SaveRecord, ArrayWrapperText) {
  EXPECT_EQ(game::ToStoredJson(SerializableArray<Part>()), R"({"array":[]})");
  EXPECT_EQ(game::ToStoredJson(SerializableArray<Part>({{1, "hood"}, {2, "spoiler"}})),
            R"({"array":[{"id":1,"name":"hood"},{"id":2,"name":"spoiler"}]})");
}

}  // namespace

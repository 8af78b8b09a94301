#pragma once
// The player's progress record: four typed key/value maps (int, float, text, long) and the
// lists that are their image in the stored JSON text. Gets and sets go to the maps; the
// lists are refilled from the maps just before a save (ReadDictionary) and read into them
// just after a load (WriteDictionary).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/prefs/json.h"

namespace game {

// JSON text for what the game stores: compact, in declared field order, and with every text
// escaped down to ASCII (quotes, backslashes, control characters and every non-ASCII
// character as \uXXXX), so that any player name survives any store or transport unchanged.
std::string ToAsciiJson(std::string_view json);
template <class T>
std::string ToStoredJson(const T& value) {
  return ToAsciiJson(engine::prefs::ToJson(value));
}

namespace Brisk {

// Keys in the order they were first added; replacing a value keeps its place.
template <class T>
class OrderedValues {
 public:
  const T* Find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  // Adds the key at the end or replaces its value in place.
  void Set(std::string_view key, T value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
      entries_[it->second].second = std::move(value);
      return;
    }
    index_.emplace(std::string(key), entries_.size());
    entries_.emplace_back(std::string(key), std::move(value));
  }
  void Clear() {
    entries_.clear();
    index_.clear();
  }
  std::size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::vector<std::pair<std::string, T>> entries_;
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> index_;
};

class Data {
 public:
  // One stored entry.
  template <class T>
  struct Value {
    std::string key;
    T value{};
    Value() = default;
    Value(std::string k, T v) : key(std::move(k)), value(std::move(v)) {}
    template <class V>
    void Fields(V& v) {
      v("key", key);
      v("value", value);
    }
  };
  struct IntValue : Value<std::int32_t> {
    IntValue() = default;
    IntValue(std::string k, std::int32_t v) : Value(std::move(k), v) {}
  };
  struct FloatValue : Value<float> {
    FloatValue() = default;
    FloatValue(std::string k, float v) : Value(std::move(k), v) {}
  };
  struct StringValue : Value<std::string> {
    StringValue() = default;
    StringValue(std::string k, std::string v) : Value(std::move(k), std::move(v)) {}
  };
  struct LongValue : Value<std::int64_t> {
    LongValue() = default;
    LongValue(std::string k, std::int64_t v) : Value(std::move(k), v) {}
  };

  // The image written to and read from the JSON text.
  std::vector<IntValue> integers;
  std::vector<FloatValue> floats;
  std::vector<StringValue> strings;
  std::vector<LongValue> longs;
  // The working state between a load and a save; four independent name spaces.
  OrderedValues<std::int32_t> intValues;
  OrderedValues<float> floatValues;
  OrderedValues<std::string> stringValues;
  OrderedValues<std::int64_t> longValues;

  template <class V>
  void Fields(V& v) {
    v("integers", integers);
    v("floats", floats);
    v("strings", strings);
    v("longs", longs);
  }

  void SetInt(std::string_view key, std::int32_t value) { intValues.Set(key, value); }
  void SetFloat(std::string_view key, float value) { floatValues.Set(key, value); }
  void SetString(std::string_view key, std::string value) { stringValues.Set(key, std::move(value)); }
  void SetLong(std::string_view key, std::int64_t value) { longValues.Set(key, value); }

  std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const {
    return GetValue(intValues, key, defaultValue);
  }
  float GetFloat(std::string_view key, float defaultValue) const { return GetValue(floatValues, key, defaultValue); }
  std::string GetString(std::string_view key, std::string defaultValue) const {
    return GetValue(stringValues, key, std::move(defaultValue));
  }
  std::int64_t GetLong(std::string_view key, std::int64_t defaultValue) const {
    return GetValue(longValues, key, defaultValue);
  }

  // One look-up: the stored value, else the default.
  template <class T>
  static T GetValue(const OrderedValues<T>& map, std::string_view key, T defaultValue) {
    const T* found = map.Find(key);
    return found != nullptr ? *found : std::move(defaultValue);
  }

  // In any of the four maps (int, float, text, long).
  bool HasKey(std::string_view key) const;
  // Empties the maps; the lists keep their image until the next ReadDictionary.
  void DeleteAll();
  // Before a save: each list refilled from its map, in map order.
  void ReadDictionary();
  // After a load: each map refilled from its list, in list order. Of a key repeated within
  // one list the later value counts (in the place of the first), with a warning.
  void WriteDictionary();
};

// An array of records stored as one text value: {"array":[...]}.
template <class T>
struct SerializableArray {
  std::vector<T> array;
  SerializableArray() = default;
  explicit SerializableArray(std::vector<T> items) : array(std::move(items)) {}
  template <class V>
  void Fields(V& v) {
    v("array", array);
  }
};

}  // namespace Brisk
}  // namespace game

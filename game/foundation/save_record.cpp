/*
 * Turns JSON text into pure ASCII and copies a record's entries between its maps and its lists.
 * Both copy directions empty the destination first, so running the wrong one discards whatever was
 * newer there.
 */
#include "game/foundation/save_record.h"

#include "engine/core/log.h"
#include "engine/core/text.h"

namespace game {

std::string ToAsciiJson(std::string_view json) {
  // Outside texts JSON is ASCII, so every non-ASCII unit belongs to a text and is escaped.
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t firstWide = 0;
  while (firstWide < json.size() && static_cast<unsigned char>(json[firstWide]) < 0x80) ++firstWide;
  // Text that is ASCII throughout returns here without a UTF-16 conversion.
  if (firstWide == json.size()) return std::string(json);

  // In valid UTF-8 the first byte of 0x80 or more begins a character, so the cut never splits one.
  const std::u16string units = engine::Utf8ToUtf16(json.substr(firstWide));
  std::string out(json.substr(0, firstWide));
  // One escape takes six characters, so this covers the case where every unit is escaped.
  out.reserve(json.size() + units.size() * 6);
  for (const char16_t unit : units) {
    if (unit < 0x80) {
      out += static_cast<char>(unit);
      continue;
    }
    out += "\\u";
    out += kHex[(unit >> 12) & 0xF];
    out += kHex[(unit >> 8) & 0xF];
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
  }
  return out;
}

namespace Brisk {

namespace {

template <class Entry, class T>
void FillList(std::vector<Entry>& list, const OrderedValues<T>& map) {
  list.clear();
  list.reserve(map.size());
  for (const auto& [key, value] : map) list.emplace_back(key, value);
}

template <class Entry, class T>
void FillMap(OrderedValues<T>& map, const std::vector<Entry>& list) {
  map.Clear();
  for (const Entry& entry : list) {
    // The check must come before Set, which would add the key and make every entry look repeated.
    if (map.Find(entry.key) != nullptr) {
      engine::Log::Warning("Save record: key \"" + entry.key + "\" is repeated; its last value counts");
    }
    map.Set(entry.key, entry.value);
  }
}

}  // namespace

bool Data::HasKey(std::string_view key) const {
  return intValues.Find(key) != nullptr || floatValues.Find(key) != nullptr ||
         stringValues.Find(key) != nullptr || longValues.Find(key) != nullptr;
}

void Data::DeleteAll() {
  intValues.Clear();
  floatValues.Clear();
  stringValues.Clear();
  longValues.Clear();
}

void Data::ReadDictionary() {
  FillList(integers, intValues);
  FillList(floats, floatValues);
  FillList(strings, stringValues);
  FillList(longs, longValues);
}

void Data::WriteDictionary() {
  FillMap(intValues, integers);
  FillMap(floatValues, floats);
  FillMap(stringValues, strings);
  FillMap(longValues, longs);
}

}  // namespace Brisk
}  // namespace game

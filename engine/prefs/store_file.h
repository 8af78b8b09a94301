#pragma once
// What a settings store file holds, shared by the store and by the salvage of a damaged file:
// the table, the type names of its rows, the rule for a row that can be read, and the reader
// that takes rows straight from the pages of a file SQLite refuses.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine::prefs::store_file {

inline constexpr const char* kSchema =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID";

// The type column: which getter a row answers.
inline constexpr std::string_view kInt = "int";
inline constexpr std::string_view kFloat = "float";
inline constexpr std::string_view kString = "string";

// How a value sits in the value column (SQLite's storage classes, reduced to what rows hold).
enum class Storage { Integer, Text, Other };

// True when a row of `type` holding a value of `storage` (and, for integers, `number`) reads
// as what it says: an int row an integer in int's range, a float row a 32-bit pattern, a
// string row a text. Any other row reads as the caller's default.
bool ValueFits(std::string_view type, Storage storage, std::int64_t number);

struct Row {
  std::string key;
  std::string type;
  std::int64_t number = 0;  // int and float rows
  std::string text;         // string rows
};

struct Salvage {
  std::vector<Row> rows;          // every row still readable, each passing ValueFits
  std::size_t lostRows = 0;       // rows seen whose cells could not be read
  std::size_t lostPages = 0;      // pages of the table that could not be read at all
  std::size_t readableLeaves = 0; // leaf pages read, for an estimate of what lostPages held

  // "salvaged K rows, lost L"; when whole pages were unreadable, L is "about" an estimate (or
  // "an unknown number of rows") and the count of those pages follows.
  std::string Summary() const;
};

// Reads the rows of the store's table from the pages of `file` that are still intact, without
// SQLite (which refuses the whole table at its first damaged page). Reads only: the file is
// left as it was. A file that is not a settings store of this shape yields no rows.
Salvage SalvageRows(const std::filesystem::path& file);

}  // namespace engine::prefs::store_file

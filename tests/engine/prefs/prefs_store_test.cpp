/*
 * Checks the preference store against real SQLite files in a throwaway folder: what reads back
 * after a reopen, what a killed process leaves behind, when a frame's writes reach other
 * connections, and how a store starts over a damaged, foreign, misplaced or read-only file. Tests
 * of persistence write through one store and read through another on the same folder, so the data
 * must have gone through the file. Rows travel as key and variant pairs that one helper writes and
 * another reads back by type. The last two tests go through a whole Device and the static Prefs
 * calls, and look at the device's own log.
 */
#include "engine/prefs/prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine::prefs {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are, so a kept file can be compared with its original. A
// file that cannot be opened gives an empty string, not a failure.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole content. A missing parent folder makes it write nothing and report nothing,
// so callers create the folder first.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Silences only the console: errors are still counted and searchable, which the Count and Contains
// checks rely on.
Logger::Options QuietLog() {
  Logger::Options options;
  options.consoleLevel = LogLevel::Off;
  return options;
}

// Gives each test a folder of its own, so no test meets another's prefs.sqlite or the files kept
// aside from it.
class PrefsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the six X characters in place and creates the folder, so the pattern must
    // be a writable buffer and dir_ can be taken from it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Where a store on dir_ keeps its data. Tests plant bad files here before opening one.
  fs::path file() const { return dir_ / "prefs.sqlite"; }

  fs::path dir_;
  // Stores in the test bodies get a pointer to this logger; as a fixture member it outlives them.
  Logger log_{QuietLog()};
};

using Stored = std::variant<int, float, std::string>;

// One entry to write and expect. The alternative held in value decides which typed setter and
// getter are used.
struct Row {
  std::string key;
  Stored value;
};

// get_if returns null for the alternatives not held, so exactly one setter runs. A setter that
// reports failure fails the test under the row's key.
void Put(PrefsStore& store, const Row& row) {
  bool ok = false;
  if (const int* i = std::get_if<int>(&row.value)) ok = store.SetInt(row.key, *i);
  if (const float* f = std::get_if<float>(&row.value)) ok = store.SetFloat(row.key, *f);
  if (const std::string* s = std::get_if<std::string>(&row.value)) ok = store.SetString(row.key, *s);
  EXPECT_TRUE(ok) << row.key;
}

// The fallbacks 12345 and "?" are not among the values the tests store, so a missing or
// wrong-typed entry cannot pass as a match.
void ExpectStored(const PrefsStore& store, const Row& row) {
  SCOPED_TRACE(row.key);
  EXPECT_TRUE(store.HasKey(row.key));
  if (const int* i = std::get_if<int>(&row.value)) {
    EXPECT_EQ(store.GetInt(row.key, 12345), *i);
  } else if (const float* f = std::get_if<float>(&row.value)) {
    // Compares bits because == holds -0.0f and 0.0f equal, and a lost sign would go unnoticed.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(store.GetFloat(row.key, 12345.0f)), std::bit_cast<std::uint32_t>(*f));
  } else {
    EXPECT_EQ(store.GetString(row.key, "?"), std::get<std::string>(row.value));
  }
}

TEST_F(PrefsStoreTest, ValuesRoundTripExactlyThroughTheFile) {
  // Edge values of each type, and keys that look like SQL or a bound parameter. These would break
  // a store that pasted keys into its statements. "withNul" gives its length, 3, because the
  // string constructor would otherwise stop at the zero byte and the row would test nothing but
  // "a".
  const std::vector<Row> rows = {
      {"zero", 0},
      {"min", INT_MIN},
      {"max", INT_MAX},
      {"tenth", 0.1f},
      {"negativeZero", -0.0f},
      {"tiny", std::numeric_limits<float>::denorm_min()},
      {"huge", std::numeric_limits<float>::max()},
      {"minusHuge", -std::numeric_limits<float>::max()},
      {"infinity", std::numeric_limits<float>::infinity()},
      {"empty", std::string()},
      {"text", std::string("Polícia \"日本\" \xF0\x9F\x9A\x93")},
      {"withNul", std::string("a\0b", 3)},
      {"Level", 1},
      {"level", 2},  // keys are case-sensitive
      {"ключ 🚓", 3},
      {"'; DROP TABLE prefs;--", std::string("'); DELETE FROM prefs;--")},
      {"?1", 4},
      {"", 5},
  };
  {
    PrefsStore store(dir_, &log_);
    ASSERT_TRUE(store.isOpen());
    // All rows are written before the first is read, so a key that overwrote another, such as
    // "level" over "Level", would show.
    for (const Row& row : rows) Put(store, row);
    for (const Row& row : rows) ExpectStored(store, row);
  }
  // The first store is closed by now, so these values can only come from the file.
  PrefsStore reopened(dir_, &log_);
  for (const Row& row : rows) ExpectStored(reopened, row);
  // A third spelling that was never written; a lookup that ignored case would find it.
  EXPECT_FALSE(reopened.HasKey("LEVEL"));
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

// Setting a key to another type replaces both its value and its type, and a getter of the wrong
// type returns its fallback without converting: after SetInt("k", 5), GetFloat gives 2.5, not 5.
TEST_F(PrefsStoreTest, EachKeyHoldsOneTypedValue) {
  PrefsStore store({}, &log_);  // in memory
  EXPECT_TRUE(store.file().empty());
  EXPECT_FALSE(store.HasKey("k"));
  EXPECT_EQ(store.GetInt("k", -1), -1);
  EXPECT_EQ(store.GetString("k", "none"), "none");

  ASSERT_TRUE(store.SetInt("k", 5));
  EXPECT_EQ(store.GetFloat("k", 2.5f), 2.5f);
  EXPECT_EQ(store.GetString("k", "none"), "none");
  ASSERT_TRUE(store.SetString("k", "five"));
  EXPECT_EQ(store.GetInt("k", -1), -1);
  EXPECT_EQ(store.GetString("k"), "five");
  ASSERT_TRUE(store.SetFloat("k", 5.5f));
  EXPECT_EQ(store.GetString("k", "none"), "none");
  EXPECT_EQ(store.GetFloat("k"), 5.5f);

  ASSERT_TRUE(store.SetInt("other", 1));
  EXPECT_TRUE(store.DeleteKey("k"));
  EXPECT_FALSE(store.HasKey("k"));
  EXPECT_TRUE(store.DeleteKey("k"));  // deleting an absent key is no error
  EXPECT_TRUE(store.HasKey("other"));
  EXPECT_TRUE(store.DeleteAll());
  EXPECT_FALSE(store.HasKey("other"));
  // There is neither a frame source nor a file behind this store, yet Save must still report
  // success.
  EXPECT_TRUE(store.Save());
}

// The block runs in a child process that dies by SIGKILL, so no destructor or exit handler gets to
// commit anything. The parent then opens the same folder and finds only what was committed: the
// write outside a frame, frame 1 up to its Commit, and frame 2 up to its Save.
TEST_F(PrefsStoreTest, AKilledAppKeepsWhatItSetBeforeItsLastFrameEnd) {
  EXPECT_EXIT(
      {
        PrefsStore store(dir_, &log_);
        bool inFrame = false;
        store.SetFrameSource([&inFrame] { return inFrame; });
        store.SetInt("outsideFrame", 1);  // commits on its own

        inFrame = true;  // frame 1
        store.SetInt("frame1", 2);
        store.SetString("frame1Text", "kept");
        store.Commit();  // its end

        store.SetInt("saved", 3);  // frame 2: a pause notice saves at once
        store.Save();
        store.SetInt("frame2", 4);
        store.SetInt("outsideFrame", 99);
        kill(getpid(), SIGKILL);  // killed before frame 2 ends
      },
      ::testing::KilledBySignal(SIGKILL), "");

  PrefsStore reopened(dir_, &log_);
  // Still 1: the 99 was set in frame 2 after the Save and was lost with the process.
  EXPECT_EQ(reopened.GetInt("outsideFrame"), 1);
  EXPECT_EQ(reopened.GetInt("frame1"), 2);
  EXPECT_EQ(reopened.GetString("frame1Text"), "kept");
  EXPECT_EQ(reopened.GetInt("saved"), 3);
  // Save commits only what came before it. This key was set later in the same frame and was still
  // pending at the kill.
  EXPECT_FALSE(reopened.HasKey("frame2"));
  // The child logged to its own copy of log_, so this counts only errors from reopening the file
  // here.
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

TEST_F(PrefsStoreTest, WritesInAFrameAreVisibleAtOnceAndCommitTogether) {
  PrefsStore store(dir_, &log_);
  // Stays true for the whole test, so only the explicit Commit can make "b" visible to another
  // connection.
  bool inFrame = true;
  store.SetFrameSource([&inFrame] { return inFrame; });
  store.SetInt("a", 1);
  store.DeleteKey("a");
  store.SetInt("b", 2);
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_EQ(store.GetInt("b"), 2);
  {
    // Another connection sees nothing of the open frame.
    PrefsStore other(dir_, &log_);
    EXPECT_FALSE(other.HasKey("b"));
  }
  EXPECT_TRUE(store.Commit());
  PrefsStore other(dir_, &log_);
  EXPECT_EQ(other.GetInt("b"), 2);
}

// Builds a file with raw SQL, past the store, to plant tables and rows its typed setters cannot
// produce. A failed ASSERT leaves only this helper; the calling test runs on.
void MakeDatabase(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// Each case plants an unusable file, opens a store over it, and expects the old bytes under a
// numbered name and a working store in their place. The folder is not emptied between cases, so
// the suffix follows the case: the third, "wrong columns", ends as prefs.sqlite.corrupt-3.
TEST_F(PrefsStoreTest, AnUnreadableFileIsKeptAsideAndAFreshStoreStarts) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  // The first two are not databases at all. The last two are valid SQLite files with the wrong
  // tables, so a check that SQLite can read the file would not be enough to reject them.
  const Case cases[] = {
      {"garbage", [](const fs::path& p) { WriteFile(p, std::string(5000, '\x5a') + "not a database"); }},
      {"cut-off header", [](const fs::path& p) { WriteFile(p, "SQLite format 3"); }},
      {"wrong columns", [](const fs::path& p) { MakeDatabase(p, "CREATE TABLE prefs(name TEXT, data BLOB)"); }},
      {"another table", [](const fs::path& p) { MakeDatabase(p, "CREATE TABLE scores(x INTEGER)"); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++n;
    c.make(file());
    // Read before the store opens, since opening moves the file away.
    const std::string bytes = ReadFile(file());
    // Drops the lines that Contains searches, so a match below cannot come from an earlier case.
    // The running total stays, as the Count after the loop needs it.
    log_.ClearRecent();
    {
      PrefsStore store(dir_, &log_);
      ASSERT_TRUE(store.isOpen());
      EXPECT_TRUE(log_.Contains(LogLevel::Error, "prefs.sqlite.corrupt-" + std::to_string(n)));
      EXPECT_FALSE(store.HasKey("anything"));
      EXPECT_TRUE(store.SetInt("fresh", n));
    }
    EXPECT_TRUE(ReadFile(dir_ / ("prefs.sqlite.corrupt-" + std::to_string(n))) == bytes) << "kept file differs";
    PrefsStore reopened(dir_, &log_);
    EXPECT_EQ(reopened.GetInt("fresh"), n);
    // Makes room for the next case: MakeDatabase would otherwise open the fresh store's file and
    // fail to create a prefs table that already exists.
    fs::remove(file());
  }
  // One error per case, so reopening the fresh stores added none.
  EXPECT_EQ(log_.Count(LogLevel::Error), std::size(cases));
}

// A store file of many rows over several leaf pages, with one long text that runs on into
// overflow pages. Returns every row written.
std::vector<Row> MakeLargeStore(const fs::path& dataDir) {
  std::vector<Row> rows;
  for (int i = 0; i < 3000; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "key-%04d", i);
    // The type cycles with i: key-0000 is the int -1000, key-0001 the float 0.125, key-0002 the
    // text "value 2". Eighths are exact in a float, so the bitwise comparison is fair.
    if (i % 3 == 0) rows.push_back({key, i * 7 - 1000});
    if (i % 3 == 1) rows.push_back({key, static_cast<float>(i) / 8.0f});
    if (i % 3 == 2) rows.push_back({key, "value " + std::to_string(i)});
  }
  // Begins with the marker by which DamageLeafPages spares this row: SQLite keeps the start of a
  // long value on the leaf and moves the rest to overflow pages, which 9000 bytes need with pages
  // of 4096.
  std::string save = "LONGTEXT";
  while (save.size() < 9000) save += "{\"key\":\"" + std::to_string(save.size()) + "\",\"value\":1},";
  rows.push_back({"Save", save});
  // Closed on return, so DamageLeafPages edits a file that this store no longer has open.
  PrefsStore store(dataDir);
  for (const Row& row : rows) Put(store, row);
  EXPECT_TRUE(store.Save());
  return rows;
}

// Overwrites three leaf pages of the table with random bytes (never the one holding the long
// text); returns how many rows they held.
int DamageLeafPages(const fs::path& file) {
  std::vector<std::pair<int, int>> leaves;  // page, rows
  {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // dbstat is a virtual table that only some SQLite builds include; without it the prepare fails
    // here. ncell counts the cells of a page, which on a leaf are its rows.
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT pageno, ncell FROM dbstat WHERE name = 'prefs' AND pagetype = 'leaf'", -1,
                                 &s, nullptr),
              SQLITE_OK);
    while (sqlite3_step(s) == SQLITE_ROW) leaves.emplace_back(sqlite3_column_int(s, 0), sqlite3_column_int(s, 1));
    sqlite3_finalize(s);
    sqlite3_close(db);
  }
  EXPECT_GE(leaves.size(), 8u);
  std::string bytes = ReadFile(file);
  // SQLite's default page size. The offsets below are right only while the store's file uses it.
  const std::size_t pageSize = 4096;
  // A fixed seed, so each run writes the same noise and a failure can be repeated.
  std::uint32_t noise = 12345;
  int lost = 0;
  int damaged = 0;
  // Skips the first leaf and then steps by a third of the list, which leaves intact pages between
  // the damaged ones: 9 leaves give indexes 1, 4 and 7. The long text's leaf is passed over by one
  // step and not counted.
  for (std::size_t n = 1; n < leaves.size() && damaged < 3;) {
    // SQLite numbers pages from 1, so page 2 starts at byte 4096.
    const std::size_t at = static_cast<std::size_t>(leaves[n].first - 1) * pageSize;
    if (bytes.substr(at, pageSize).find("LONGTEXT") != std::string::npos) {
      ++n;
      continue;
    }
    for (std::size_t b = 0; b < pageSize; ++b) {
      // Takes the top byte because the low bits of such a generator repeat after short periods.
      noise = noise * 1664525u + 1013904223u;
      bytes[at + b] = static_cast<char>(noise >> 24);
    }
    lost += leaves[n].second;
    ++damaged;
    n += leaves.size() / 3;
  }
  EXPECT_EQ(damaged, 3);
  WriteFile(file, bytes);
  return lost;
}

// Whatever the data folder holds, the device gets a store, the game reads what could be
// kept, and the log says what happened in one line.
TEST_F(PrefsStoreTest, TheStoreAlwaysOpens) {
  struct Case {
    const char* name;
    // Prepares the device's data folder (dir_/data); returns the rows the game should read.
    std::function<std::vector<Row>(const fs::path& data)> make;
    // Left empty, the case expects no error line at all.
    std::vector<std::string> logged;  // each in the one error line
    bool keptOnDisk = true;           // a later session reads what this one writes
  };
  // Filled in by the "damaged pages" case while it prepares its file, and read by the checks after
  // the device has opened it.
  int lostRows = 0;
  std::size_t salvagedRows = 0;
  const Case cases[] = {
      {"a directory in the file's place",
       [](const fs::path& data) {
         fs::create_directories(data / "prefs.sqlite");
         // Shows later that the directory was moved with its content and not replaced.
         WriteFile(data / "prefs.sqlite" / "inside", "kept");
         return std::vector<Row>{};
       },
       {"prefs.sqlite is not a file; kept as prefs.sqlite.corrupt-1"}},
      {"the data folder is a file",
       [this](const fs::path& data) {
         WriteFile(data, "not a folder");
         WriteFile(dir_ / "expected", "not a folder");
         return std::vector<Row>{};
       },
       {"data is not a folder; kept as data.corrupt-1"}},
      {"the data folder cannot be made",
       [this](const fs::path&) {
         // A file where a parent folder is needed stops folder creation even for root, which
         // permissions would not.
         WriteFile(dir_ / "parent", "a file where a folder should be");
         return std::vector<Row>{};
       },
       {"progress will not be kept this session"},
       false},
      {"random bytes",
       [](const fs::path& data) {
         fs::create_directories(data);
         std::string noise(20000, '\0');
         std::uint32_t x = 7;
         for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 23);
         WriteFile(data / "prefs.sqlite", noise);
         return std::vector<Row>{};
       },
       {"prefs.sqlite is not a readable store", "kept as prefs.sqlite.corrupt-1, salvaged 0 rows"}},
      {"damaged pages",
       [&](const fs::path& data) {
         // The rows on damaged pages are returned too, as the test cannot name them. The check
         // loop skips what the store no longer has and compares the count: of 3001 rows, a loss of
         // 300 must leave 2701.
         std::vector<Row> rows = MakeLargeStore(data);
         lostRows = DamageLeafPages(data / "prefs.sqlite");
         salvagedRows = rows.size() - static_cast<std::size_t>(lostRows);
         return rows;  // each reads back exactly, or as absent
       },
       {"prefs.sqlite is not a readable store", "kept as prefs.sqlite.corrupt-1, salvaged ", " rows, lost about "}},
      {"a wrong-typed row",
       [](const fs::path& data) {
         fs::create_directories(data);
         MakeDatabase(data / "prefs.sqlite",
                      "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID;"
                      "INSERT INTO prefs VALUES('level', 'int', 'abc'), ('wide', 'int', 1099511627776),"
                      "('speed', 'float', 'fast'), ('volume', 'float', 0.5), ('name', 'string', 5),"
                      "('coins', 'int', 120);");
         // Only "coins" is well formed. The bad rows do not condemn the file: it stays in place
         // and nothing is logged.
         return std::vector<Row>{{"coins", 120}};
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Unlike the test above, each case starts in an empty folder, so kept names begin at corrupt-1
    // every time.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const bool unmakeable = std::string_view(c.name) == "the data folder cannot be made";
    const fs::path data = unmakeable ? dir_ / "parent" / "data" : dir_ / "data";
    const std::vector<Row> rows = c.make(data);

    DeviceSettings settings;
    settings.dataDir = data;
    settings.consoleLogLevel = LogLevel::Off;
    Device device(settings, std::make_shared<AppContent>());
    Device::Scope scope(device);
    // With the scope open, this and the static Prefs calls below reach the same store, the one of
    // this device.
    PrefsStore& store = PrefsStore::Current();
    ASSERT_TRUE(store.isOpen());
    const Logger& log = device.log();
    EXPECT_EQ(log.Count(LogLevel::Error), c.logged.empty() ? 0u : 1u);
    // As there is only one error line, all fragments must be in it.
    for (const std::string& text : c.logged) EXPECT_TRUE(log.Contains(LogLevel::Error, text)) << text;

    // An absent row is skipped but a present one must match exactly, so salvage may lose rows and
    // never alter them.
    std::size_t kept = 0;
    for (const Row& row : rows) {
      if (!store.HasKey(row.key)) continue;
      ExpectStored(store, row);
      ++kept;
    }
    if (std::string_view(c.name) == "damaged pages") {
      EXPECT_EQ(kept, salvagedRows);
      EXPECT_TRUE(store.HasKey("Save")) << "the long text on intact pages";
      EXPECT_TRUE(log.Contains(LogLevel::Error, "salvaged " + std::to_string(salvagedRows) + " rows"));
      EXPECT_GT(lostRows, 0);
    } else {
      EXPECT_EQ(kept, rows.size());
    }
    // These five keys exist only in the "wrong-typed row" case. There "abc" is no number and
    // 1099511627776 does not fit an int, so both give the fallback.
    EXPECT_EQ(Prefs::GetInt("level", -1), -1);
    EXPECT_EQ(Prefs::GetInt("wide", -1), -1);
    EXPECT_EQ(Prefs::GetFloat("speed", 2.5f), 2.5f);
    // A plain REAL 0.5 is not the form in which the store reads its floats, so even this row
    // counts as wrong-typed.
    EXPECT_EQ(Prefs::GetFloat("volume", 2.5f), 2.5f);
    EXPECT_EQ(Prefs::GetString("name", "none"), "none");

    // The session runs on: writes work (and a kept obstacle is still there).
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Prefs::SetInt("after", i));
    EXPECT_EQ(Prefs::GetInt("after"), 2);
    // Counted again after the writes: where progress is not kept, they must not add a line each.
    EXPECT_EQ(log.Count(LogLevel::Error), c.logged.empty() ? 0u : 1u);
    // An empty path marks a store in memory, which takes over when the folder cannot be made.
    EXPECT_EQ(store.file().empty(), !c.keptOnDisk);
    if (c.keptOnDisk) {
      // Reads through a second connection while the device still runs. The writes above were made
      // outside a frame, so they are committed already.
      EXPECT_EQ(PrefsStore(data).GetInt("after"), 2);
    }
    if (std::string_view(c.name) == "a directory in the file's place") {
      EXPECT_EQ(ReadFile(data / "prefs.sqlite.corrupt-1" / "inside"), "kept");
    }
    if (std::string_view(c.name) == "the data folder is a file") {
      EXPECT_EQ(ReadFile(dir_ / "data.corrupt-1"), "not a folder");
    }
    if (std::string_view(c.name) == "damaged pages" || std::string_view(c.name) == "random bytes") {
      EXPECT_TRUE(fs::is_regular_file(data / "prefs.sqlite.corrupt-1"));
    }
  }
}

// A file the game may read but not write: everything reads, writes fail, and the log says once
// that progress is not kept. Root may write any file, so the check runs in a child that gives
// up root for an ordinary user.
TEST_F(PrefsStoreTest, AReadOnlyFileReadsAndSaysOnceThatProgressIsNotKept) {
  const fs::path data = dir_ / "data";
  fs::create_directories(data);
  {
    PrefsStore store(data);
    ASSERT_TRUE(store.SetInt("coins", 120));
    ASSERT_TRUE(store.SetString("name", "Rookie"));
  }
  fs::permissions(data / "prefs.sqlite", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // mkdtemp makes the folder for its owner alone; the child's ordinary user needs to read and
  // search it to reach the data.
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  // Without write permission on the folder, no journal can be created beside the file and the file
  // cannot be renamed.
  fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && setuid(65534) != 0) {
          std::fprintf(stderr, "cannot give up root\n");
          // _exit skips destructors and exit handlers in the child. Code 2 sets a failed setup
          // apart from failed checks, which end with 1.
          _exit(2);
        }
        DeviceSettings settings;
        settings.dataDir = data;
        settings.consoleLogLevel = LogLevel::Off;
        Device device(settings, std::make_shared<AppContent>());
        Device::Scope scope(device);
        int faults = 0;
        const auto check = [&faults](bool ok, const char* what) {
          // A failed gtest expectation in the child would not reach the parent, so results go out
          // through stderr and the exit code.
          if (!ok) std::fprintf(stderr, "failed: %s\n", what);
          faults += ok ? 0 : 1;
        };
        check(Prefs::GetInt("coins") == 120 && Prefs::GetString("name") == "Rookie", "reads");
        check(device.log().Count(LogLevel::Error) == 0, "nothing logged before a write");
        check(!Prefs::SetInt("coins", 5) && !Prefs::SetString("name", "x") && !Prefs::DeleteKey("coins"), "writes fail");
        device.Frame(0.1);
        device.Notify(AppNotice::Pause, /*now=*/true);
        check(Prefs::GetInt("coins") == 120, "the file is unchanged");
        check(device.log().Count(LogLevel::Error) == 1, "one line");
        check(device.log().Contains(LogLevel::Error, "is read-only: progress will not be kept this session"), "its text");
        _exit(faults == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Gives the owner write access again; without it an ordinary user's TearDown could not delete
  // the file inside.
  fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace
}  // namespace engine::prefs

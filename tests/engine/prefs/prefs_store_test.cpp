#include "engine/prefs/prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/log.h"

namespace engine::prefs {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

Logger::Options QuietLog() {
  Logger::Options options;
  options.consoleLevel = LogLevel::Off;
  return options;
}

class PrefsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path file() const { return dir_ / "prefs.sqlite"; }

  fs::path dir_;
  Logger log_{QuietLog()};
};

using Stored = std::variant<int, float, std::string>;

struct Row {
  std::string key;
  Stored value;
};

void Put(PrefsStore& store, const Row& row) {
  bool ok = false;
  if (const int* i = std::get_if<int>(&row.value)) ok = store.SetInt(row.key, *i);
  if (const float* f = std::get_if<float>(&row.value)) ok = store.SetFloat(row.key, *f);
  if (const std::string* s = std::get_if<std::string>(&row.value)) ok = store.SetString(row.key, *s);
  EXPECT_TRUE(ok) << row.key;
}

void ExpectStored(const PrefsStore& store, const Row& row) {
  SCOPED_TRACE(row.key);
  EXPECT_TRUE(store.HasKey(row.key));
  if (const int* i = std::get_if<int>(&row.value)) {
    EXPECT_EQ(store.GetInt(row.key, 12345), *i);
  } else if (const float* f = std::get_if<float>(&row.value)) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(store.GetFloat(row.key, 12345.0f)), std::bit_cast<std::uint32_t>(*f));
  } else {
    EXPECT_EQ(store.GetString(row.key, "?"), std::get<std::string>(row.value));
  }
}

TEST_F(PrefsStoreTest, ValuesRoundTripExactlyThroughTheFile) {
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
    for (const Row& row : rows) Put(store, row);
    for (const Row& row : rows) ExpectStored(store, row);
  }
  PrefsStore reopened(dir_, &log_);
  for (const Row& row : rows) ExpectStored(reopened, row);
  EXPECT_FALSE(reopened.HasKey("LEVEL"));
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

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
  EXPECT_TRUE(store.Save());
}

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
  EXPECT_EQ(reopened.GetInt("outsideFrame"), 1);
  EXPECT_EQ(reopened.GetInt("frame1"), 2);
  EXPECT_EQ(reopened.GetString("frame1Text"), "kept");
  EXPECT_EQ(reopened.GetInt("saved"), 3);
  EXPECT_FALSE(reopened.HasKey("frame2"));
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

TEST_F(PrefsStoreTest, WritesInAFrameAreVisibleAtOnceAndCommitTogether) {
  PrefsStore store(dir_, &log_);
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

void MakeDatabase(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST_F(PrefsStoreTest, AnUnreadableFileIsKeptAsideAndAFreshStoreStarts) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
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
    const std::string bytes = ReadFile(file());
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
    fs::remove(file());
  }
  EXPECT_EQ(log_.Count(LogLevel::Error), std::size(cases));
}

TEST_F(PrefsStoreTest, WritesToAStoreThatCannotOpenFailAndLog) {
  WriteFile(dir_ / "blocker", "a file where the data folder should be");
  PrefsStore store(dir_ / "blocker", &log_);
  EXPECT_FALSE(store.isOpen());
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_FALSE(store.SetInt("k", 1));
  EXPECT_FALSE(store.SetFloat("k", 1));
  EXPECT_FALSE(store.SetString("k", "v"));
  EXPECT_EQ(store.GetInt("k", 7), 7);
  EXPECT_EQ(log_.Count(LogLevel::Error), 4u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "\"k\""));
}

}  // namespace
}  // namespace engine::prefs

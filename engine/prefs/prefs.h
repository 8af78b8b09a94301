#pragma once
// The device's key-value settings store: ints, floats and texts under case-sensitive UTF-8
// keys, one typed value per key, in one SQLite file per device (<dataDir>/prefs.sqlite, or in
// memory when the device has no data folder).
//
// Crash safety: the file runs in WAL mode with synchronous NORMAL. Writes made during a frame
// form one transaction that commits at the frame's Commit phase; writes outside a frame commit
// on their own; Save() and the Pause, FocusLost and Quit notices commit and checkpoint at
// once. So an app killed in the background keeps everything it set before its last frame end.
//
// The store always opens, so a device never runs without one:
// - A file that is not a readable store (not SQLite, damaged, or of another shape) is kept
//   aside as prefs.sqlite.corrupt-N and a fresh store starts in its place, holding every row
//   that could still be read from the damaged file's intact pages; one error line names the
//   file and the rows kept and lost.
// - Whatever stands in the way of the file or of the data folder (a directory in the file's
//   place, a file in the folder's place) is kept aside the same way.
// - When nothing can be moved or opened, the session runs on a store in memory, and one error
//   line says that progress will not be kept.
// - A read-only file reads as usual; writes fail, and the first one logs once that progress
//   will not be kept.
// A row whose value does not match its type (an int row holding a text) reads as the default.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Device;
class Logger;
}  // namespace engine

namespace engine::prefs {

class PrefsStore {
 public:
  // The store of `device`: its file, its log, its frames and its notices.
  explicit PrefsStore(Device& device);
  // A store of its own in `dataDir` (empty: in memory). Logs to `log`, or through Log when null.
  explicit PrefsStore(const std::filesystem::path& dataDir, Logger* log = nullptr);
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // Each returns false, and logs, when the store refuses the write (a read-only file: once).
  bool SetInt(std::string_view key, int value);
  bool SetFloat(std::string_view key, float value);
  bool SetString(std::string_view key, std::string_view value);

  // The stored value, or `defaultValue` when the key is absent, holds another type, or holds a
  // value its type cannot read.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

  bool HasKey(std::string_view key) const;
  bool DeleteKey(std::string_view key);
  bool DeleteAll();

  // Commits pending writes and checkpoints the file into the database at once.
  bool Save();

  // While `inFrame` returns true, writes join one open transaction, which Commit() ends.
  void SetFrameSource(std::function<bool()> inFrame);
  // Commits the open transaction, if any (the device calls it at the end of each frame).
  bool Commit();

  // The current device's store, made on first use; with no current device the program aborts.
  static PrefsStore& Current();
  // The store of `device`, made on first use.
  static PrefsStore& Of(Device& device);

  // False only when not even a store in memory could be opened; every write then fails.
  bool isOpen() const;
  // The database file; empty for a store in memory (also one the session fell back to).
  const std::filesystem::path& file() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::function<void()> detach_;  // undoes what PrefsStore(Device&) registered
};

// The current device's store, one call per operation.
struct Prefs {
  static bool SetInt(std::string_view key, int value) { return PrefsStore::Current().SetInt(key, value); }
  static bool SetFloat(std::string_view key, float value) { return PrefsStore::Current().SetFloat(key, value); }
  static bool SetString(std::string_view key, std::string_view value) {
    return PrefsStore::Current().SetString(key, value);
  }
  static int GetInt(std::string_view key, int defaultValue = 0) {
    return PrefsStore::Current().GetInt(key, defaultValue);
  }
  static float GetFloat(std::string_view key, float defaultValue = 0.0f) {
    return PrefsStore::Current().GetFloat(key, defaultValue);
  }
  static std::string GetString(std::string_view key, std::string_view defaultValue = {}) {
    return PrefsStore::Current().GetString(key, defaultValue);
  }
  static bool HasKey(std::string_view key) { return PrefsStore::Current().HasKey(key); }
  static bool DeleteKey(std::string_view key) { return PrefsStore::Current().DeleteKey(key); }
  static bool DeleteAll() { return PrefsStore::Current().DeleteAll(); }
  static bool Save() { return PrefsStore::Current().Save(); }
};

}  // namespace engine::prefs

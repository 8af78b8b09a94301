/*
 * Keeps typed key-value settings in one SQLite table, each row holding a key, a type name and a
 * value. Opening checks the file's integrity and table layout first; a file that fails this is
 * moved aside and its salvaged rows go into a fresh store, and when no file can be used the store
 * runs in memory. Setters and deletes join the current frame's transaction if a frame source says
 * one is running, and otherwise commit by themselves. Getters hand back the caller's default
 * unless the row's type and stored value both match. The connection and its four prepared
 * statements are shared by all calls.
 */
#include "engine/prefs/prefs.h"

#include <sqlite3.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <system_error>
#include <utility>

#include "engine/core/log.h"
#include "engine/prefs/store_file.h"

namespace engine::prefs {

namespace {

using store_file::kFloat;
using store_file::kInt;
using store_file::kSchema;
using store_file::kString;

constexpr const char* kFileName = "prefs.sqlite";
constexpr const char* kNotKept = "progress will not be kept this session";

// NotAStore makes Open salvage the file and move it aside; Failed leaves the file where it is and
// falls back to memory.
enum class OpenResult { Ok, NotAStore, Failed };

bool IsDamage(int rc) {
  // Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and
  // 267 & 0xFF is 11, SQLITE_CORRUPT.
  const int primary = rc & 0xFF;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Binds text without letting an empty view become SQL NULL.
int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call. The
  // length narrows to int, which is why the public calls compare sizes with INT_MAX beforehand.
  return sqlite3_bind_text(statement, index, text.data() != nullptr ? text.data() : "",
                           static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

bool IsReadOnly(int rc) { return (rc & 0xFF) == SQLITE_READONLY; }

store_file::Storage StorageOf(sqlite3_stmt* statement, int column) {
  // Ask for the type before any sqlite3_column_ call that may convert the value, since the
  // reported type is undefined after a conversion. NULL, REAL and BLOB all count as Other.
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return store_file::Storage::Integer;
    case SQLITE_TEXT: return store_file::Storage::Text;
    default: return store_file::Storage::Other;
  }
}

// A file path as an SQLite URI (for opening a file that must not be written to at all).
std::string FileUri(const std::filesystem::path& path, const char* query) {
  std::string uri = "file:";
  for (const char c : std::filesystem::absolute(path).string()) {
    // These three characters have a meaning of their own in a URI, so a '?' in a folder name
    // becomes %3F instead of starting the query.
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      uri += c;
    }
  }
  return uri + "?" + query;
}

// Leaves a reused statement ready for its next use (and releases its read of the file).
struct ResetOnExit {
  sqlite3_stmt* statement;
  ~ResetOnExit() {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

}  // namespace

// A null db means the store is not open, and the statements are usable only while db is set.
// TryOpen fills these members and Close empties them, so one Impl can go through several open
// attempts.
struct PrefsStore::Impl {
  sqlite3* db = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* removeAll = nullptr;
  Logger* log = nullptr;
  // Empty whenever the store runs in memory.
  std::filesystem::path file;
  // Asked at each write; when empty, writes outside an open transaction commit one by one.
  std::function<bool()> inFrame;
  bool readOnly = false;         // the file can be read but not written
  bool notKeptLogged = false;    // the one line saying writes are not kept was written

  ~Impl() { Close(); }

  void Write(LogLevel level, const std::string& text) const {
    if (log != nullptr) {
      log->Write(level, text);
    } else {
      Log::Write(level, text);
    }
  }
  void Error(const std::string& what) const { Write(LogLevel::Error, "Settings store: " + what); }
  // SQLite keeps only the message of the latest call on the connection, so read it before Close or
  // any further call.
  std::string DbMessage() const { return db != nullptr ? sqlite3_errmsg(db) : "not open"; }

  void Close() {
    // Statements go before the connection they belong to. Finalizing null does nothing, and the
    // pointers are nulled, so Close may be called again at any time.
    for (sqlite3_stmt** s : {&put, &get, &remove, &removeAll}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
    if (db != nullptr) {
      // A normal close keeps what the current frame wrote so far.
      if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close_v2(db);
      db = nullptr;
    }
  }

  // Runs one statement and reads its first column of its first row (PRAGMA answers).
  int Query(const char* sql, std::string* firstValue = nullptr) {
    sqlite3_stmt* statement = nullptr;
    // Only the first statement in the text is compiled and run; anything after it would be
    // ignored.
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW && firstValue != nullptr) {
      const unsigned char* text = sqlite3_column_text(statement, 0);
      *firstValue = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    // A statement that ran to its end counts as SQLITE_OK, so callers test one value for preparing
    // and stepping alike.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  // Ok when the file holds our table, or no table at all (a new file: `empty`). Reads only,
  // so that a file of another kind is kept aside exactly as it was.
  OpenResult CheckSchema(bool& empty) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &statement, nullptr);
    if (rc != SQLITE_OK) return IsDamage(rc) ? OpenResult::NotAStore : OpenResult::Failed;
    int tables = 0;
    bool hasPrefs = false;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      ++tables;
      const unsigned char* name = sqlite3_column_text(statement, 0);
      if (name != nullptr && std::string_view(reinterpret_cast<const char*>(name)) == "prefs") hasPrefs = true;
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) return IsDamage(rc) ? OpenResult::NotAStore : OpenResult::Failed;
    // No tables means a new file, which TryOpen then gives the schema. Tables without one named
    // prefs mean the file belongs to something else.
    empty = tables == 0;
    if (empty) return OpenResult::Ok;
    if (!hasPrefs) return OpenResult::NotAStore;

    rc = sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info('prefs')", -1, &statement, nullptr);
    if (rc != SQLITE_OK) return IsDamage(rc) ? OpenResult::NotAStore : OpenResult::Failed;
    std::string columns;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      for (int c = 0; c < 3; ++c) {
        const unsigned char* text = sqlite3_column_text(statement, c);
        columns += text != nullptr ? reinterpret_cast<const char*>(text) : "";
        // Each row becomes "name type pk;", for example "key TEXT 1;" for the primary key column.
        columns += c < 2 ? ' ' : ';';
      }
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) return IsDamage(rc) ? OpenResult::NotAStore : OpenResult::Failed;
    // The layout must match exactly, column order included. The two spaces after "value" surround
    // an empty declared type, which lets that column hold integers and text unconverted.
    return columns == "key TEXT 1;type TEXT 0;value  0;" ? OpenResult::Ok : OpenResult::NotAStore;
  }

  // Any result but Ok sets `why` and may leave db open, so callers must Close before trying again.
  OpenResult TryOpen(const std::string& path, std::string& why) {
    // SQLite opens a file it may not write read-only by itself.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      why = DbMessage();
      // SQLite usually hands out a connection even when opening fails. It holds the error message,
      // so it is closed only after `why` is taken.
      Close();
      return IsDamage(rc) ? OpenResult::NotAStore : OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db, 1);
    readOnly = path != ":memory:" && sqlite3_db_readonly(db, "main") == 1;
    // The first statements read the file's header and pages: damage shows here.
    std::string check;
    // Damage can show in two ways: as an error code from the query, or as a successful query whose
    // first row is not "ok". Both are tested below.
    rc = Query("PRAGMA quick_check", &check);
    if (readOnly && rc != SQLITE_OK && !IsDamage(rc)) {
      // A write-ahead-logged file in a folder we may not write either: read the file alone.
      Close();
      // With immutable=1 SQLite takes no locks and needs no log or index files beside the
      // database. SQLITE_OPEN_URI is required for the query part to be understood.
      rc = sqlite3_open_v2(FileUri(path, "immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
      if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        rc = Query("PRAGMA quick_check", &check);
      }
    }
    if (rc != SQLITE_OK) {
      why = DbMessage();
      return IsDamage(rc) ? OpenResult::NotAStore : OpenResult::Failed;
    }
    if (check != "ok") {
      why = "integrity check: " + check;
      return OpenResult::NotAStore;
    }
    bool empty = false;
    const OpenResult schema = CheckSchema(empty);
    if (schema != OpenResult::Ok) {
      why = schema == OpenResult::NotAStore ? "not a settings table" : DbMessage();
      return schema;
    }
    // An empty file would need the table created, which a read-only one does not allow.
    if (readOnly && empty) {
      why = "the file is read-only and holds no settings table";
      return OpenResult::Failed;
    }
    std::string mode = "wal";
    if (!readOnly) rc = Query("PRAGMA journal_mode=WAL", &mode);
    if (rc == SQLITE_OK && !readOnly) rc = Query("PRAGMA synchronous=NORMAL");
    if (rc == SQLITE_OK && empty) rc = Query(kSchema);
    if (rc == SQLITE_OK && path != ":memory:" && mode != "wal") {
      Write(LogLevel::Warning, "Settings store: " + path + " cannot use a write-ahead log (" + mode +
                                   "); writes are less safe against a crash");
    }
    if (rc != SQLITE_OK) {
      why = DbMessage();
      return IsDamage(rc) ? OpenResult::NotAStore : OpenResult::Failed;
    }
    // After the first failure the remaining calls are skipped, so rc and the connection's message
    // still describe that failure.
    const auto prepare = [&](const char* sql, sqlite3_stmt** statement) {
      return rc == SQLITE_OK ? (rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr))
                             : rc;
    };
    // Replacing relies on key being the primary key: setting an existing key overwrites its type
    // along with its value.
    prepare("INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", &put);
    // Readers depend on this order: column 0 is the type, column 1 the value.
    prepare("SELECT type, value FROM prefs WHERE key = ?1", &get);
    prepare("DELETE FROM prefs WHERE key = ?1", &remove);
    prepare("DELETE FROM prefs", &removeAll);
    if (rc != SQLITE_OK) {
      why = DbMessage();
      return OpenResult::Failed;
    }
    return OpenResult::Ok;
  }

  // Moves `path` (a damaged file with its write-ahead log, or whatever stands in the way) to
  // the first free <path>.corrupt-N.
  static bool KeepAside(const std::filesystem::path& path, std::filesystem::path& keptAs) {
    std::error_code ec;
    for (int n = 1;; ++n) {
      std::filesystem::path candidate = path;
      candidate += ".corrupt-" + std::to_string(n);
      // exists() also returns false when the path cannot be examined, so the error code is tested
      // too; otherwise an unknown name would pass for a free one. With .corrupt-1 taken, the
      // result is .corrupt-2.
      if (!std::filesystem::exists(candidate, ec) && !ec) {
        keptAs = candidate;
        break;
      }
      if (ec) return false;
    }
    std::filesystem::rename(path, keptAs, ec);
    if (ec) return false;
    std::filesystem::path wal = path;
    wal += "-wal";
    // The log can hold commits that are not yet in the main file, and SQLite finds it only under
    // the database's own name plus "-wal", so it is renamed to match.
    if (std::filesystem::exists(wal, ec)) {
      std::filesystem::path keptWal = keptAs;
      keptWal += "-wal";
      std::filesystem::rename(wal, keptWal, ec);
    }
    std::filesystem::path shm = path;
    shm += "-shm";
    std::filesystem::remove(shm, ec);  // only an index of the log, rebuilt on open
    return true;
  }

  // The last resort: a store in memory, so the game runs on; says so once.
  void RunInMemory(const std::string& why) {
    // A failed attempt may have left its connection open, and TryOpen would overwrite the pointer.
    Close();
    file.clear();
    std::string ignored;
    if (TryOpen(":memory:", ignored) != OpenResult::Ok) {
      Error(why + "; cannot open a store in memory either: " + ignored);
      Close();
      return;
    }
    Error(why + "; " + kNotKept + " (the store runs in memory)");
  }

  // Puts salvaged rows into the (fresh) store, in one transaction.
  void Restore(const std::vector<store_file::Row>& rows) {
    if (rows.empty()) return;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const store_file::Row& row : rows) {
      // Scoped to one pass of the loop, because a statement must be reset before it can be bound
      // again for the next row.
      ResetOnExit reset{put};
      BindText(put, 1, row.key);
      BindText(put, 2, row.type);
      if (row.type == kString) {
        BindText(put, 3, row.text);
      } else {
        // Integers and floats both take this branch, as a float is stored as the integer of its
        // bits.
        sqlite3_bind_int64(put, 3, row.number);
      }
      sqlite3_step(put);
    }
    Commit();
  }

  // Makes `dataDir` a folder: a file in its place is moved aside. False when it cannot be.
  bool MakeFolder(const std::filesystem::path& dataDir, std::string& why) {
    std::error_code ec;
    // A data folder that does not exist yet passes this test and is created below.
    if (std::filesystem::exists(dataDir, ec) && !std::filesystem::is_directory(dataDir, ec)) {
      std::filesystem::path keptAs;
      if (!KeepAside(dataDir, keptAs)) {
        why = "the data folder " + dataDir.string() + " is not a folder and cannot be moved aside";
        return false;
      }
      Error("the data folder " + dataDir.string() + " is not a folder; kept as " + keptAs.filename().string());
    }
    std::filesystem::create_directories(dataDir, ec);
    // The state on disk decides, not the error code of the creation.
    if (!std::filesystem::is_directory(dataDir, ec)) {
      why = "cannot make the data folder " + dataDir.string();
      return false;
    }
    return true;
  }

  void Open(const std::filesystem::path& dataDir) {
    std::string why;
    // Without a folder, memory is what the caller asked for, so no notice about lost progress is
    // logged.
    if (dataDir.empty()) {
      if (TryOpen(":memory:", why) != OpenResult::Ok) {
        Error("cannot open a store in memory: " + why);
        Close();
      }
      return;
    }
    if (!MakeFolder(dataDir, why)) return RunInMemory(why);
    file = dataDir / kFileName;
    const std::string name = file.string();
    std::error_code ec;
    // For example a folder that bears the store's name; it is moved aside so a file can be created
    // there.
    if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec)) {
      std::filesystem::path keptAs;
      if (!KeepAside(file, keptAs)) return RunInMemory(name + " is not a file and cannot be moved aside");
      Error(name + " is not a file; kept as " + keptAs.filename().string() + ", starting a fresh store");
    }
    OpenResult result = TryOpen(name, why);
    // Only a file judged unreadable or foreign is replaced. One that merely could not be opened,
    // for instance for lack of permission, stays in place.
    if (result == OpenResult::NotAStore) {
      Close();
      // Every row the damaged pages did not take with them goes into the fresh store.
      const store_file::Salvage salvage = store_file::SalvageRows(file);
      const std::string damaged = name + " is not a readable store (" + why + ")";
      std::filesystem::path keptAs;
      if (!KeepAside(file, keptAs)) {
        // The salvaged rows are loaded into the memory store as well, so this session still sees
        // the old settings.
        RunInMemory(damaged + " and cannot be moved aside: " + salvage.Summary());
        Restore(salvage.rows);
        return;
      }
      result = TryOpen(name, why);
      if (result == OpenResult::Ok) {
        // Must wait for the second TryOpen, which creates the table and prepares the put statement
        // that Restore uses.
        Restore(salvage.rows);
        Error(damaged + "; kept as " + keptAs.filename().string() + ", " + salvage.Summary() +
              ", starting a fresh store");
        return;
      }
    }
    if (result != OpenResult::Ok) RunInMemory("cannot open " + name + ": " + why);
  }

  // Logs a refused write: a store that cannot be written says so once, not at every write.
  bool Refused(int rc, const std::string& what) {
    // Always returns false, so callers can write `rc == SQLITE_OK || Refused(...)`. It must run
    // before the statement is reset or another call replaces the connection's message.
    if (IsReadOnly(rc)) {
      if (!notKeptLogged) Error(file.string() + " is read-only: " + kNotKept);
      notKeptLogged = true;
    } else {
      Error(what + ": " + DbMessage());
    }
    return false;
  }

  bool Usable(std::string_view key, const char* action) const {
    if (db == nullptr) {
      Error(std::string("cannot ") + action + " \"" + std::string(key) + "\": the store is not open");
      return false;
    }
    // SQLite takes lengths as int, so a longer key could not be bound with its true size.
    if (key.size() > static_cast<std::size_t>(INT_MAX)) {
      Error(std::string("cannot ") + action + " a key of " + std::to_string(key.size()) + " bytes");
      return false;
    }
    return true;
  }

  // In a frame, writes gather in one transaction until the frame's commit.
  bool JoinFrame() {
    // A zero from sqlite3_get_autocommit means a transaction is already open. Of three writes in
    // one frame the first begins it and the other two join it.
    if (!inFrame || !inFrame() || sqlite3_get_autocommit(db) == 0) return true;
    const int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK || Refused(rc, "cannot begin the frame's writes");
  }

  bool Run(sqlite3_stmt* statement, std::string_view key, const char* action) {
    const int rc = sqlite3_step(statement);
    return rc == SQLITE_DONE || Refused(rc, std::string("cannot ") + action + " \"" + std::string(key) + "\"");
  }

  template <class Bind>
  bool Put(std::string_view key, std::string_view type, Bind bindValue) {
    // The order matters: JoinFrame uses db, which Usable has checked. bindValue has to fill
    // parameter 3 and return SQLite's result code.
    if (!Usable(key, "set") || !JoinFrame()) return false;
    ResetOnExit reset{put};
    if (BindText(put, 1, key) != SQLITE_OK || BindText(put, 2, type) != SQLITE_OK || bindValue(put) != SQLITE_OK) {
      Error("cannot set \"" + std::string(key) + "\": " + DbMessage());
      return false;
    }
    return Run(put, key, "set");
  }

  // Runs `read` on the key's row when it holds `type`; false otherwise.
  template <class Read>
  bool Get(std::string_view key, std::string_view type, Read read) const {
    // Unlike writes, reads on a closed store or with an oversized key fail silently, and the
    // caller's default stands.
    if (db == nullptr || key.size() > static_cast<std::size_t>(INT_MAX)) return false;
    ResetOnExit reset{get};
    if (BindText(get, 1, key) != SQLITE_OK) return false;
    const int rc = sqlite3_step(get);
    // SQLITE_DONE just means that the key is absent; only other codes are logged.
    if (rc != SQLITE_ROW) {
      if (rc != SQLITE_DONE) Error("cannot read \"" + std::string(key) + "\": " + DbMessage());
      return false;
    }
    const unsigned char* stored = sqlite3_column_text(get, 0);
    // Types are not converted: a key written by SetInt and read by GetString gives the default.
    if (stored == nullptr || type != reinterpret_cast<const char*>(stored)) return false;
    const store_file::Storage storage = StorageOf(get, 1);
    const std::int64_t number = storage == store_file::Storage::Integer ? sqlite3_column_int64(get, 1) : 0;
    if (!store_file::ValueFits(type, storage, number)) return false;
    // Column values are valid only until the statement is reset, so `read` has to copy what it
    // needs before ResetOnExit runs.
    read(get);
    return true;
  }

  bool Commit() {
    // Having nothing to commit counts as success, even with no store open.
    if (db == nullptr || sqlite3_get_autocommit(db) != 0) return true;
    const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK || Refused(rc, "cannot commit");
  }
};

PrefsStore::PrefsStore(const std::filesystem::path& dataDir, Logger* log) : impl_(std::make_unique<Impl>()) {
  // Set before Open, which already logs through it.
  impl_->log = log;
  impl_->Open(dataDir);
}

PrefsStore::~PrefsStore() {
  // Runs while impl_ still exists; destroying impl_ afterwards commits an open transaction and
  // closes the file.
  if (detach_) detach_();
}

bool PrefsStore::SetInt(std::string_view key, int value) {
  return impl_->Put(key, kInt, [value](sqlite3_stmt* s) { return sqlite3_bind_int64(s, 3, value); });
}

bool PrefsStore::SetFloat(std::string_view key, float value) {
  // The bit pattern, so that every float (-0, NaN payloads) comes back exactly.
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  // The bits need the 64-bit bind: -1.0f is 0xBF800000, or 3212836864, which is beyond a signed
  // 32-bit integer.
  return impl_->Put(key, kFloat, [bits](sqlite3_stmt* s) { return sqlite3_bind_int64(s, 3, bits); });
}

bool PrefsStore::SetString(std::string_view key, std::string_view value) {
  if (value.size() > static_cast<std::size_t>(INT_MAX)) {
    impl_->Error("cannot set \"" + std::string(key) + "\": the text is too long");
    return false;
  }
  return impl_->Put(key, kString, [value](sqlite3_stmt* s) { return BindText(s, 3, value); });
}

int PrefsStore::GetInt(std::string_view key, int defaultValue) const {
  int result = defaultValue;
  // The lambda runs only for a matching row, so otherwise result keeps the default.
  impl_->Get(key, kInt, [&](sqlite3_stmt* s) { result = static_cast<int>(sqlite3_column_int64(s, 1)); });
  return result;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
  float result = defaultValue;
  impl_->Get(key, kFloat, [&](sqlite3_stmt* s) {
    result = std::bit_cast<float>(static_cast<std::uint32_t>(sqlite3_column_int64(s, 1)));
  });
  return result;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  std::string result(defaultValue);
  impl_->Get(key, kString, [&](sqlite3_stmt* s) {
    const unsigned char* text = sqlite3_column_text(s, 1);
    // Asked after sqlite3_column_text, so it counts the bytes of that UTF-8 text. Using the length
    // keeps any zero bytes inside the string.
    const int bytes = sqlite3_column_bytes(s, 1);
    result.assign(text != nullptr ? reinterpret_cast<const char*>(text) : "", static_cast<std::size_t>(bytes));
  });
  return result;
}

bool PrefsStore::HasKey(std::string_view key) const {
  if (impl_->db == nullptr || key.size() > static_cast<std::size_t>(INT_MAX)) return false;
  ResetOnExit reset{impl_->get};
  if (BindText(impl_->get, 1, key) != SQLITE_OK) return false;
  // The type is not looked at, so this can be true for a key whose typed getter still returns the
  // default.
  return sqlite3_step(impl_->get) == SQLITE_ROW;
}

bool PrefsStore::DeleteKey(std::string_view key) {
  if (!impl_->Usable(key, "delete") || !impl_->JoinFrame()) return false;
  ResetOnExit reset{impl_->remove};
  if (BindText(impl_->remove, 1, key) != SQLITE_OK) return false;
  // Deleting a key that is absent also succeeds, as the statement completes without touching a
  // row.
  return impl_->Run(impl_->remove, key, "delete");
}

bool PrefsStore::DeleteAll() {
  // The "*" serves only as the name shown in log messages; the statement takes no parameters.
  if (!impl_->Usable("*", "delete") || !impl_->JoinFrame()) return false;
  ResetOnExit reset{impl_->removeAll};
  return impl_->Run(impl_->removeAll, "*", "delete");
}

bool PrefsStore::Save() {
  if (impl_->db == nullptr) return false;
  // The commit comes first because SQLite cannot checkpoint inside the connection's own write
  // transaction. A later write in the same frame begins a new one.
  bool ok = impl_->Commit();
  if (impl_->readOnly) return ok;  // nothing of ours to fold into the file
  const int rc = sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  // `ok` is tested last so that the checkpoint's own failure is still logged when the commit has
  // failed too.
  return (rc == SQLITE_OK || impl_->Refused(rc, "cannot checkpoint")) && ok;
}

void PrefsStore::SetFrameSource(std::function<bool()> inFrame) { impl_->inFrame = std::move(inFrame); }

bool PrefsStore::Commit() { return impl_->Commit(); }

bool PrefsStore::isOpen() const { return impl_->db != nullptr; }

const std::filesystem::path& PrefsStore::file() const { return impl_->file; }

}  // namespace engine::prefs

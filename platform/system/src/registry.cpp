/*
 * Keeps a Windows-style registry, keys with named values below them, in one SQLite database that
 * several processes can share. Public calls other than closing a handle run through WithStore,
 * which takes the process-wide lock, lets Db supply the connection and turns a StoreFailure into a
 * result code. Inside, Resolve maps a handle to a key's row id and access mask, and SplitPath with
 * FindChild walks a subkey path down from there. Handles live only in this process's State, while
 * keys and values live in the database. RegTransaction leaves a transaction open on the shared
 * connection, so the Transaction objects of later calls become savepoints within it.
 */
#include "platform/system/registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/system/paths.h"

namespace platform::system {
namespace {

// Raised inside this file when SQLite fails; the public calls turn it into a result code.
struct StoreFailure {};

// The two hive ids must match the rows that kSchema inserts.
constexpr std::int64_t kCurrentUserId = 1;
constexpr std::int64_t kLocalMachineId = 2;
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::uint8_t kEmptyBlob = 0;

// Runs at each opening, so every statement must tolerate a store that already has its tables and
// rows. AUTOINCREMENT keeps the id of a deleted key from being given out again, so a stale handle
// can't come to mean a newer key. Parent 0 marks a hive: ids start at 1, which also lets 0 mean
// "not found" in the lookups. `name` keeps the spelling first written, and `lname` is what lookups
// and the unique indexes compare.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,
  name TEXT NOT NULL,
  lname TEXT NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS keys_child ON keys(parent, lname);
CREATE TABLE IF NOT EXISTS vals(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  key INTEGER NOT NULL,
  name TEXT NOT NULL,
  lname TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS vals_name ON vals(key, lname);
INSERT OR IGNORE INTO keys(id, parent, name, lname) VALUES
  (1, 0, 'HKEY_CURRENT_USER', 'hkey_current_user'),
  (2, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine');
)sql";

// Folds ASCII letters only, whatever the locale, so other bytes, such as those of UTF-8
// characters, must match exactly. Changing the folding would leave stored `lname` values that
// lookups no longer find.
std::string Lower(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

// A statement kept prepared for the connection, and whether a use holds it now.
struct KeptStatement {
  sqlite3_stmt* stmt = nullptr;
  bool busy = false;
};

// The kept statement of the text `sql` for `db`, made on first use; none (and a statement of its
// own in `stmt`) while the kept one is busy or `db` is not the store's connection.
KeptStatement* Acquire(sqlite3* db, const char* sql, sqlite3_stmt*& stmt);

// Each text is prepared once for the connection: parsing it again for every call cost more
// than running it. A use ends by resetting it, so that between calls it holds no read of the
// store and later reads see what other processes wrote.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : kept_(Acquire(db, sql, stmt_)) {}
  // A statement without a kept slot belongs to this object alone and is finalized. A kept one is
  // reset and its bindings dropped before it is marked free for the next use.
  ~Statement() {
    if (!kept_) {
      sqlite3_finalize(stmt_);
      return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    kept_->busy = false;
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
  }
  Statement& Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once. Callers pass temporaries such as
    // Lower(name), which are gone by the time Step runs.
    Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& BindBlob(int index, const std::uint8_t* data, DWORD size) {
    // A null pointer would bind NULL; an empty value still needs a valid pointer.
    Check(
        sqlite3_bind_blob(stmt_, index, size ? data : &kEmptyBlob, static_cast<int>(size), SQLITE_TRANSIENT));
    return *this;
  }
  // True while a row is available.
  bool Step() {
    // A busy store that outlasts the timeout ends here as a failure too, like any other code than
    // a row or the end.
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StoreFailure{};
  }
  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) const {
    // The text is fetched before its length, since fetching may convert the column and change the
    // byte count. Taking the length from SQLite keeps zero bytes inside the text.
    const auto* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
  }
  std::string Blob(int column) const {
    // SQLite returns a null pointer for a blob of no bytes, so an empty value comes back as an
    // empty string.
    const void* blob = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return blob ? std::string(static_cast<const char*>(blob), static_cast<std::size_t>(size)) : std::string();
  }

 private:
  static void Check(int rc) {
    if (rc != SQLITE_OK) throw StoreFailure{};
  }
  // Must stay declared before `kept_`: members are initialized in this order, and Acquire, called
  // for `kept_`, fills `stmt_`. The other way round, this null would overwrite the statement.
  sqlite3_stmt* stmt_ = nullptr;
  KeptStatement* kept_ = nullptr;
};

// What an open handle stands for: the row id of its key and the rights it was opened with. The key
// may be deleted while the handle lives, which Resolve checks at each use.
struct Handle {
  std::int64_t keyId;
  REGSAM access;
};

// Everything the process shares, guarded by `mutex`. `pid` and `path` record which process opened
// `db` and for which file, so that Db can tell when the connection no longer fits.
struct State {
  std::mutex mutex;
  sqlite3* db = nullptr;
  pid_t pid = 0;
  std::string path;
  std::map<HKEY, Handle> handles;
  HKEY nextHandle = 0x100;
  // The statements prepared on `db`, by their text.
  std::map<std::string, KeptStatement, std::less<>> statements;
};

State& Store() {
  static State* state = new State;  // never destroyed: handles may be closed at exit
  return *state;
}

// Called with the store's lock held, as every use of the store is.
KeptStatement* Acquire(sqlite3* db, const char* sql, sqlite3_stmt*& stmt) {
  State& s = Store();
  const auto found = s.statements.find(std::string_view(sql));
  // A text already in use gets a separate statement, because resetting or rebinding the shared one
  // would disturb the use still running.
  if (db == s.db && found != s.statements.end() && !found->second.busy) {
    found->second.busy = true;
    stmt = found->second.stmt;
    return &found->second;
  }
  stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    // The constructor of Statement has not finished when this throws, so its destructor won't run
    // and the cleanup has to happen here.
    sqlite3_finalize(stmt);
    throw StoreFailure{};
  }
  if (db != s.db || found != s.statements.end()) return nullptr;
  // References into a std::map stay valid as other entries are added, so the Statement can hold
  // this pointer until it ends. The map copies the text, so a caller may pass a temporary string.
  KeptStatement& kept = s.statements[sql];
  kept = {stmt, true};
  return &kept;
}

// The kept statements go with their connection: finalized before it closes, or, in a child
// process after fork, only forgotten, as the inherited connection is.
void ForgetStatements(State& s, bool finalize) {
  if (finalize)
    for (auto& [sql, kept] : s.statements) sqlite3_finalize(kept.stmt);
  s.statements.clear();
}

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw StoreFailure{};
}

// One write transaction; rolled back unless committed. Within a group of changes (a
// RegTransaction) it is a savepoint of the group's transaction.
class Transaction {
 public:
  // Autocommit is off exactly while a transaction is open on the connection, which is how an
  // enclosing group is noticed.
  explicit Transaction(sqlite3* db) : db_(db), nested_(!sqlite3_get_autocommit(db)) {
    // IMMEDIATE takes the write lock at the start, so what the transaction reads can't be changed
    // by another process before it writes.
    Exec(db_, nested_ ? "SAVEPOINT change" : "BEGIN IMMEDIATE");
  }
  ~Transaction() {
    if (done_) return;
    if (nested_) {
      // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE after it removes
      // it. The enclosing group goes on with its earlier changes intact.
      sqlite3_exec(db_, "ROLLBACK TO change", nullptr, nullptr, nullptr);
      sqlite3_exec(db_, "RELEASE change", nullptr, nullptr, nullptr);
    } else {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  void Commit() {
    // `done_` is set only after this succeeds, so when a commit throws, the destructor still rolls
    // back.
    Exec(db_, nested_ ? "RELEASE change" : "COMMIT");
    done_ = true;
  }

 private:
  sqlite3* db_;
  bool nested_;
  bool done_ = false;
};

// The store's files are this user's alone: the database is made 0600 before SQLite opens it
// (its journal files take its mode), and files of an earlier version open to others are
// narrowed.
void PrivateStoreFiles(const std::string& path) {
  // A failure is not reported here; opening the database afterwards decides whether the store can
  // be used. This has to run while the process has no connection to the file, since closing any
  // descriptor of a file drops the POSIX locks the process holds on it.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) ::close(fd);
  for (const char* tail : {"", "-wal", "-shm"}) {
    const std::string file = path + tail;
    struct stat info {};
    // lstat looks at a link itself, so only regular files owned by this user are touched. Masking
    // with 0700 keeps the owner's bits: 0644 becomes 0600.
    if (::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) != 0)
      ::chmod(file.c_str(), info.st_mode & 0700);
  }
}

// The connection of this process for the current data folder, opened on first use. A child
// process after fork opens its own and leaves the inherited one alone, as SQLite requires.
sqlite3* Db(State& s) {
  // The folder is asked for at each call, so a change of data folder takes effect at the next one.
  const std::string folder = DataFolder();
  const std::string path = folder + "/registry.db";
  const pid_t pid = getpid();
  if (s.db && s.pid == pid && s.path == path) return s.db;
  // Statements must be finalized before their connection closes, hence the order of these two
  // lines.
  ForgetStatements(s, s.db && s.pid == pid);
  if (s.db && s.pid == pid) sqlite3_close_v2(s.db);
  // Handles hold row ids, which mean nothing in another database. After a fork the path is the
  // same, so the child's copies of the handles stay usable.
  if (s.path != path) s.handles.clear();
  // Cleared before the steps that can fail, so that a failed opening leaves no pointer to a closed
  // connection and the next call tries again.
  s.db = nullptr;
  MakeDataFolder();
  PrivateStoreFiles(path);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // SQLite may hand back a connection even when opening fails, and it has to be closed all the
    // same.
    sqlite3_close_v2(db);
    throw StoreFailure{};
  }
  try {
    // Set first, so that the statements below already wait up to 10 seconds for another process's
    // lock instead of failing at once.
    sqlite3_busy_timeout(db, 10000);
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db, "PRAGMA synchronous=FULL");
    // Lives inside the try block so that on failure it rolls back before the handler closes the
    // connection.
    Transaction schema(db);
    Exec(db, kSchema);
    schema.Commit();
  } catch (const StoreFailure&) {
    sqlite3_close_v2(db);
    throw;
  }
  // Recorded only once the schema is in place, so a half-prepared connection is never reused.
  s.db = db;
  s.pid = pid;
  s.path = path;
  return db;
}

bool KeyExists(sqlite3* db, std::int64_t id) {
  Statement q(db, "SELECT 1 FROM keys WHERE id = ?");
  return q.Bind(1, id).Step();
}

// Returns 0 when there is no such child. The name is matched without regard to ASCII case, one
// level down only.
std::int64_t FindChild(sqlite3* db, std::int64_t parent, std::string_view name) {
  Statement q(db, "SELECT id FROM keys WHERE parent = ? AND lname = ?");
  q.Bind(1, parent).Bind(2, Lower(name));
  return q.Step() ? q.Int(0) : 0;
}

// Callers look for the child first, within the same transaction; a duplicate would break the
// unique index and throw. The id read back belongs to this insert because the lock keeps other
// threads off the connection.
std::int64_t AddChild(sqlite3* db, std::int64_t parent, std::string_view name) {
  Statement insert(db, "INSERT INTO keys(parent, name, lname) VALUES(?, ?, ?)");
  insert.Bind(1, parent).Bind(2, name).Bind(3, Lower(name));
  insert.Step();
  return sqlite3_last_insert_rowid(db);
}

bool HasChildren(sqlite3* db, std::int64_t id) {
  Statement q(db, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
  return q.Bind(1, id).Step();
}

// Splits a subkey path at "\". A single trailing "\" is tolerated.
LONG SplitPath(std::string_view path, std::vector<std::string_view>& parts) {
  parts.clear();
  if (path.empty()) return ERROR_SUCCESS;
  if (path.front() == '\\') return ERROR_BAD_PATHNAME;
  if (path.back() == '\\') path.remove_suffix(1);
  std::size_t pos = 0;
  while (true) {
    const std::size_t next = path.find('\\', pos);
    const std::string_view part =
        path.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    // The limit counts bytes, not characters.
    if (part.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    parts.push_back(part);
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
  return ERROR_SUCCESS;
}

// HKEY_CLASSES_ROOT is HKLM\SOFTWARE\Classes; made when first needed.
std::int64_t ClassesRoot(sqlite3* db) {
  // The usual case needs only these two reads and no write lock.
  std::int64_t software = FindChild(db, kLocalMachineId, "SOFTWARE");
  std::int64_t classes = software ? FindChild(db, software, "Classes") : 0;
  if (classes) return classes;
  std::optional<Transaction> t;
  // Inside an open transaction the new keys simply join it and share its fate; otherwise they get
  // one of their own.
  if (sqlite3_get_autocommit(db)) t.emplace(db);
  // Looked up again now that the write lock is held, as another process may have made the keys
  // since the first look.
  software = FindChild(db, kLocalMachineId, "SOFTWARE");
  if (!software) software = AddChild(db, kLocalMachineId, "SOFTWARE");
  classes = FindChild(db, software, "Classes");
  if (!classes) classes = AddChild(db, software, "Classes");
  if (t) t->Commit();
  return classes;
}

// Predefined keys carry full access and need no entry in the handle table. Callers return any
// nonzero result at once.
LONG Resolve(State& s, sqlite3* db, HKEY key, Handle* out) {
  switch (key) {
    case HKEY_CURRENT_USER:
      *out = {kCurrentUserId, KEY_ALL_ACCESS};
      return ERROR_SUCCESS;
    case HKEY_LOCAL_MACHINE:
      *out = {kLocalMachineId, KEY_ALL_ACCESS};
      return ERROR_SUCCESS;
    case HKEY_CLASSES_ROOT:
      *out = {ClassesRoot(db), KEY_ALL_ACCESS};
      return ERROR_SUCCESS;
    default:
      break;
  }
  const auto found = s.handles.find(key);
  if (found == s.handles.end()) return ERROR_INVALID_HANDLE;
  // The key may have been deleted through another handle or by another process since this one was
  // opened.
  if (!KeyExists(db, found->second.keyId)) return ERROR_KEY_DELETED;
  *out = found->second;
  return ERROR_SUCCESS;
}

bool IsHive(std::int64_t id) { return id == kCurrentUserId || id == kLocalMachineId; }

HKEY NewHandle(State& s, std::int64_t keyId, REGSAM access) {
  // Skips numbers still in the table. The counter moves on past closed handles too, so a number
  // just closed isn't handed out again by the next open.
  while (s.handles.count(s.nextHandle) || s.nextHandle <= 0) {
    s.nextHandle = s.nextHandle <= 0 ? 0x100 : s.nextHandle + 1;
  }
  const HKEY handle = s.nextHandle++;
  s.handles[handle] = {keyId, access};
  return handle;
}

// Copies `bytes` out in the RegQueryValueEx manner.
LONG CopyOut(const std::string& bytes, std::uint8_t* data, DWORD* size) {
  const auto needed = static_cast<DWORD>(bytes.size());
  if (data && !size) return ERROR_INVALID_PARAMETER;
  if (!size) return ERROR_SUCCESS;
  if (data && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the value's bytes as stored
  if (data && needed) std::memcpy(data, bytes.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// Runs `body` against the store under the lock, turning store failures into a result code.
template <class F>
LONG WithStore(F&& body) {
  State& s = Store();
  // The mutex is not recursive, so a body must never call a public function that takes it again.
  // Statements and transactions made in the body end before it is released.
  std::lock_guard lock(s.mutex);
  try {
    // Db is called inside the try block, so a store that can't be opened also ends as a result
    // code.
    return body(s, Db(s));
  } catch (const StoreFailure&) {
    return ERROR_REGISTRY_IO_FAILED;
  }
}

}  // namespace

// An empty `subKey` opens a further handle to the same key with its own access mask. The mask is
// stored with the handle, and later calls check it there.
LONG RegOpenKeyEx(HKEY key, std::string_view subKey, DWORD /*options*/, REGSAM access, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  return WithStore([&](State& s, sqlite3* db) -> LONG {
    Handle base{};
    if (const LONG rc = Resolve(s, db, key, &base)) return rc;
    std::vector<std::string_view> parts;
    if (const LONG rc = SplitPath(subKey, parts)) return rc;
    std::int64_t id = base.keyId;
    for (const auto part : parts) {
      id = FindChild(db, id, part);
      if (!id) return ERROR_FILE_NOT_FOUND;
    }
    *result = NewHandle(s, id, access);
    return ERROR_SUCCESS;
  });
}

LONG RegCreateKeyEx(HKEY key, std::string_view subKey, REGSAM access, HKEY* result, bool* created) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  if (created) *created = false;
  return WithStore([&](State& s, sqlite3* db) -> LONG {
    Handle base{};
    if (const LONG rc = Resolve(s, db, key, &base)) return rc;
    std::vector<std::string_view> parts;
    if (const LONG rc = SplitPath(subKey, parts)) return rc;
    // One transaction covers the whole path, so a failure partway leaves none of the new keys
    // behind.
    Transaction t(db);
    std::int64_t id = base.keyId;
    bool made = false;
    for (const auto part : parts) {
      std::int64_t child = FindChild(db, id, part);
      if (!child) {
        // The right is needed only when a part is missing; opening a path that exists passes
        // without it.
        if (!(base.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        child = AddChild(db, id, part);
        made = true;
      }
      id = child;
    }
    // Committed before a handle is made, so a failed commit leaves `*result` at 0.
    t.Commit();
    // True if at least one part of the path was added, not just the last.
    if (created) *created = made;
    *result = NewHandle(s, id, access);
    return ERROR_SUCCESS;
  });
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  // Takes the lock directly instead of using WithStore, so closing works without opening the
  // database.
  State& s = Store();
  std::lock_guard lock(s.mutex);
  return s.handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, std::string_view valueName, DWORD* type, std::uint8_t* data, DWORD* size) {
  return WithStore([&](State& s, sqlite3* db) -> LONG {
    Handle h{};
    if (const LONG rc = Resolve(s, db, key, &h)) return rc;
    if (!(h.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    Statement q(db, "SELECT type, data FROM vals WHERE key = ? AND lname = ?");
    q.Bind(1, h.keyId).Bind(2, Lower(valueName));
    if (!q.Step()) return ERROR_FILE_NOT_FOUND;
    // The type is given even when the buffer turns out too small, so a caller can learn type and
    // size in one call.
    if (type) *type = static_cast<DWORD>(q.Int(0));
    return CopyOut(q.Blob(1), data, size);
  });
}

LONG RegSetValueEx(HKEY key, std::string_view valueName, DWORD type, const std::uint8_t* data, DWORD size) {
  if (size && !data) return ERROR_INVALID_PARAMETER;
  return WithStore([&](State& s, sqlite3* db) -> LONG {
    Handle h{};
    if (const LONG rc = Resolve(s, db, key, &h)) return rc;
    if (!(h.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    Transaction t(db);
    // An existing value keeps its row, and with it its place in the enumeration.
    Statement update(db, "UPDATE vals SET type = ?, data = ? WHERE key = ? AND lname = ?");
    update.Bind(1, type).BindBlob(2, data, size).Bind(3, h.keyId).Bind(4, Lower(valueName));
    update.Step();
    // SQLite counts the rows an UPDATE matched, even if the new data equals the old, so 0 means
    // that the value doesn't exist yet. An update leaves the stored spelling of the name as it
    // was.
    if (sqlite3_changes(db) == 0) {
      Statement insert(db, "INSERT INTO vals(key, name, lname, type, data) VALUES(?, ?, ?, ?, ?)");
      insert.Bind(1, h.keyId).Bind(2, valueName).Bind(3, Lower(valueName)).Bind(4, type);
      insert.BindBlob(5, data, size);
      insert.Step();
    }
    t.Commit();
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValue(HKEY key, std::string_view valueName) {
  return WithStore([&](State& s, sqlite3* db) -> LONG {
    Handle h{};
    if (const LONG rc = Resolve(s, db, key, &h)) return rc;
    if (!(h.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    Transaction t(db);
    Statement del(db, "DELETE FROM vals WHERE key = ? AND lname = ?");
    del.Bind(1, h.keyId).Bind(2, Lower(valueName)).Step();
    const bool deleted = sqlite3_changes(db) > 0;
    t.Commit();
    return deleted ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

namespace {

// Finds the key named by `subKey` below the handle's key.
LONG Locate(State& s, sqlite3* db, HKEY key, std::string_view subKey, std::int64_t* id) {
  Handle h{};
  if (const LONG rc = Resolve(s, db, key, &h)) return rc;
  std::vector<std::string_view> parts;
  if (const LONG rc = SplitPath(subKey, parts)) return rc;
  *id = h.keyId;
  for (const auto part : parts) {
    *id = FindChild(db, *id, part);
    if (!*id) return ERROR_FILE_NOT_FOUND;
  }
  return ERROR_SUCCESS;
}

// Runs two statements, so the caller must hold a transaction for the deletion to be whole.
void DeleteBelow(sqlite3* db, std::int64_t id, bool includingKey) {
  // Collects the key and all its descendants: if key 5 has child 7 and that has child 9, the tree
  // is 5, 7 and 9.
  const char* tree =
      "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
      "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) ";
  // Values go first, because the tree is found through the key rows and could not be walked once
  // they are deleted.
  Statement values(db, (std::string(tree) + "DELETE FROM vals WHERE key IN tree").c_str());
  values.Bind(1, id).Step();
  Statement keys(db, (std::string(tree) + "DELETE FROM keys WHERE id IN tree AND id <> ?2").c_str());
  // No key has id 0, so binding 0 spares nothing, while binding the key's own id keeps that one
  // row.
  keys.Bind(1, id).Bind(2, includingKey ? std::int64_t{0} : id).Step();
}

}  // namespace

LONG RegDeleteKey(HKEY key, std::string_view subKey) {
  return WithStore([&](State& s, sqlite3* db) -> LONG {
    // Opened before the lookup, so that the key found and the check for children still hold when
    // the rows are deleted.
    Transaction t(db);
    std::int64_t id = 0;
    if (const LONG rc = Locate(s, db, key, subKey, &id)) return rc;
    // Only a key without subkeys can go this way; RegDeleteTree handles the rest. Returning here
    // rolls the transaction back.
    if (IsHive(id) || id == ClassesRoot(db) || HasChildren(db, id)) return ERROR_ACCESS_DENIED;
    DeleteBelow(db, id, true);
    t.Commit();
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteTree(HKEY key, std::string_view subKey) {
  return WithStore([&](State& s, sqlite3* db) -> LONG {
    Transaction t(db);
    std::int64_t id = 0;
    if (const LONG rc = Locate(s, db, key, subKey, &id)) return rc;
    // The hives and HKEY_CLASSES_ROOT stay; only what lies below them goes.
    DeleteBelow(db, id, !IsHive(id) && id != ClassesRoot(db));
    t.Commit();
    return ERROR_SUCCESS;
  });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, std::string* name) {
  return WithStore([&](State& s, sqlite3* db) -> LONG {
    Handle h{};
    if (const LONG rc = Resolve(s, db, key, &h)) return rc;
    if (!(h.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    // Order by id is order of creation. The index is a position in the current list, so deleting
    // entry 0 moves the former entry 1 into its place.
    Statement q(db, "SELECT name FROM keys WHERE parent = ? ORDER BY id LIMIT 1 OFFSET ?");
    q.Bind(1, h.keyId).Bind(2, static_cast<std::int64_t>(index));
    if (!q.Step()) return ERROR_NO_MORE_ITEMS;
    if (name) *name = q.Text(0);
    return ERROR_SUCCESS;
  });
}

LONG RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type, std::uint8_t* data, DWORD* size) {
  return WithStore([&](State& s, sqlite3* db) -> LONG {
    Handle h{};
    if (const LONG rc = Resolve(s, db, key, &h)) return rc;
    if (!(h.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    Statement q(db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
    q.Bind(1, h.keyId).Bind(2, static_cast<std::int64_t>(index));
    if (!q.Step()) return ERROR_NO_MORE_ITEMS;
    if (name) *name = q.Text(0);
    if (type) *type = static_cast<DWORD>(q.Int(1));
    return CopyOut(q.Blob(2), data, size);
  });
}

// Lengths are in bytes and count no terminator for names: the cast to BLOB makes length() count
// bytes, so a two-byte UTF-8 character counts as 2. Each output pointer may be null.
LONG RegQueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* values,
                     DWORD* maxValueNameLength, DWORD* maxValueLength) {
  return WithStore([&](State& s, sqlite3* db) -> LONG {
    Handle h{};
    if (const LONG rc = Resolve(s, db, key, &h)) return rc;
    if (!(h.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    Statement k(db,
                "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) FROM keys "
                "WHERE parent = ?");
    // An aggregate query gives one row even for an empty key, so the result of Step needs no test;
    // coalesce turns the missing maximum into 0.
    k.Bind(1, h.keyId).Step();
    Statement v(db,
                "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
                "coalesce(max(length(data)), 0) FROM vals WHERE key = ?");
    v.Bind(1, h.keyId).Step();
    if (subKeys) *subKeys = static_cast<DWORD>(k.Int(0));
    if (maxSubKeyLength) *maxSubKeyLength = static_cast<DWORD>(k.Int(1));
    if (values) *values = static_cast<DWORD>(v.Int(0));
    if (maxValueNameLength) *maxValueNameLength = static_cast<DWORD>(v.Int(1));
    if (maxValueLength) *maxValueLength = static_cast<DWORD>(v.Int(2));
    return ERROR_SUCCESS;
  });
}

// Cuts at the first zero byte, which drops the terminator that RegWriteString stores. Data without
// one is returned whole.
std::string RegValue::Text() const {
  const std::size_t end = data.find('\0');
  return end == std::string::npos ? data : data.substr(0, end);
}

// Reads the first four bytes, lowest first, without looking at the type: 01 02 00 00 gives 513.
// Shorter data gives 0.
DWORD RegValue::Dword() const {
  if (data.size() < 4) return 0;
  // Unsigned bytes keep values from 0x80 up from being sign-extended into the higher bits.
  const auto* b = reinterpret_cast<const unsigned char*>(data.data());
  return static_cast<DWORD>(b[0]) | static_cast<DWORD>(b[1]) << 8 | static_cast<DWORD>(b[2]) << 16 |
         static_cast<DWORD>(b[3]) << 24;
}

LONG RegReadValue(HKEY key, std::string_view valueName, RegValue* value) {
  if (!value) return ERROR_INVALID_PARAMETER;
  DWORD size = 0;
  DWORD type = REG_NONE;
  // The value may change between the two reads (another process); read until it fits.
  for (int attempt = 0; attempt < 8; ++attempt) {
    LONG rc = RegQueryValueEx(key, valueName, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return rc;
    std::string bytes(size, '\0');
    rc = RegQueryValueEx(key, valueName, &type, reinterpret_cast<std::uint8_t*>(bytes.data()), &size);
    // The value grew after its size was read, so start over with the new size. `*value` is written
    // only on success.
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) return rc;
    // The value may also have shrunk in between; `size` now holds the length really copied.
    bytes.resize(size);
    value->type = type;
    value->data = std::move(bytes);
    return ERROR_SUCCESS;
  }
  return ERROR_MORE_DATA;
}

// The terminator is stored as part of the data, so "abc" takes 4 bytes.
LONG RegWriteString(HKEY key, std::string_view valueName, std::string_view text, DWORD type) {
  std::string bytes(text);
  bytes.push_back('\0');
  return RegSetValueEx(key, valueName, type, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
}

LONG RegWriteDword(HKEY key, std::string_view valueName, DWORD value) {
  // Lowest byte first whatever the machine's own order, matching RegValue::Dword: 513 is stored as
  // 01 02 00 00.
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16),
                                 static_cast<std::uint8_t>(value >> 24)};
  return RegSetValueEx(key, valueName, REG_DWORD, bytes, 4);
}

// Groups do not nest: with one already open, this object stays unstarted and its Commit fails. The
// lock is released on return while the transaction stays open, so changes made by any thread of
// this process until it ends belong to the group.
RegTransaction::RegTransaction() {
  started_ = WithStore([&](State&, sqlite3* db) -> LONG {
               if (!sqlite3_get_autocommit(db)) return ERROR_INVALID_FUNCTION;
               Exec(db, "BEGIN IMMEDIATE");
               db_ = db;
               return ERROR_SUCCESS;
             }) == ERROR_SUCCESS;
}

RegTransaction::~RegTransaction() {
  if (!started_) return;
  State& s = Store();
  std::lock_guard lock(s.mutex);
  auto* db = static_cast<sqlite3*>(db_);
  // Rolls back only if the connection is still the one the group began on and a transaction is
  // still open there. WithStore is avoided because it could open a different connection.
  if (s.db == db && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

LONG RegTransaction::Commit() {
  if (!started_) return ERROR_INVALID_FUNCTION;
  // Cleared first, so the destructor does nothing whatever the outcome; a second Commit is
  // refused.
  started_ = false;
  return WithStore([&](State&, sqlite3* db) -> LONG {
    // The connection was replaced in the meantime, so the group's transaction is not on this one
    // and there is nothing here to commit.
    if (db != db_) return ERROR_REGISTRY_IO_FAILED;
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return ERROR_SUCCESS;
    // A failed COMMIT can leave the transaction open. Without this, later calls would take
    // themselves for part of a group and their changes would stay uncommitted.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return ERROR_REGISTRY_IO_FAILED;
  });
}

}  // namespace platform::system

#include "platform/engine/connection.h"

#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/engine/connection_guard.h"
#include "platform/engine/errors.h"
#include "platform/engine/storage_functions.h"
#include "platform/engine/table_schema.h"
#include "platform/rtl/exceptions.h"

namespace qb::engine {

namespace {

// A database the process may read but not change (a read-only file, folder or mount) is opened
// read-only: WAL would need files beside it, and clients can still query it.
bool ReadOnlyFile(const std::string& path) {
  if (path.empty() || path == ":memory:" || ::access(path.c_str(), F_OK) != 0) return false;
  std::string folder = std::filesystem::path(path).parent_path().string();
  return ::access(path.c_str(), W_OK) != 0 || ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0;
}

// A WAL database in a folder nobody may write can only be read as an immutable file: its
// -wal and -shm files cannot be made there.
std::string ImmutableUri(const std::string& path) {
  std::string uri = "file:";
  for (unsigned char c : std::filesystem::absolute(path).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += char(c);
    } else {
      static const char* kHex = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri + "?immutable=1";
}

sqlite3* OpenFile(const std::string& name, int flags) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    Raise(kErrIo, "Datenbank kann nicht geöffnet werden: " + name + ": " + msg);
  }
  return db;
}

}  // namespace

std::shared_ptr<Connection> Connection::Open(const std::string& path) { return Open(path, kTempInMemory); }

std::shared_ptr<Connection> Connection::Open(const std::string& path, TempStore temp_store) {
  bool read_only = ReadOnlyFile(path);
  sqlite3* db = OpenFile(path, read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (read_only && sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    db = OpenFile(ImmutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  }
  std::shared_ptr<Connection> conn(new Connection(db, path));
  conn->read_only_ = read_only;
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  // WAL lets readers of other connections go on while one connection writes.
  if (!read_only) sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  // Reads through a mapping share the operating system's file cache among connections, so a
  // seek into a large table costs no system call per page. Indexes made anew below sort with
  // temporary files (see IndexBuilder).
  ExecScript(db, "PRAGMA synchronous=NORMAL; PRAGMA temp_store=FILE; PRAGMA mmap_size=268435456;");
  RegisterStorageFunctions(db, conn->date_format_);
  // A database whose indexes an earlier build made (its keys padded texts by characters, not
  // UTF-16 units) gets them made anew once. Should that fail, the cursors still read right,
  // without the index.
  if (!read_only) {
    try {
      MutexLock lock(conn->mutex_);
      conn->RemakeStaleIndexes();
    } catch (const EADSDatabaseError&) {
    }
  }
  // Temporary tables live in memory. Set before the connection has any: setting it drops them.
  // Their pages never reach a file, so deleting a row need not overwrite it with zeros first
  // (SQLite as built here does so in every schema: emptying a table of a long text wrote every
  // page of it). The database file keeps SQLite's setting; temporary tables a client moves to
  // files get it back with their new schema.
  if (temp_store == kTempInMemory) ExecScript(db, "PRAGMA temp_store=MEMORY; PRAGMA temp.secure_delete=OFF");
  {
    MutexLock lock(conn->mutex_);
    GuardConnection(db, &conn->rollbacks_);
  }
  sqlite3_update_hook(db, &Connection::OnUpdate, conn.get());
  sqlite3_rollback_hook(db, &Connection::OnRollback, conn.get());
  return conn;
}

void Connection::OnUpdate(void* self, int, const char* schema, const char* table, sqlite3_int64) {
  auto* c = static_cast<Connection*>(self);
  ++c->hooked_;
  const bool temporary = std::strcmp(schema, "temp") == 0;
  for (auto& t : c->table_changes_)
    if (t.temporary == temporary && t.name == table) {
      ++t.changes;
      return;
    }
  c->table_changes_.push_back({temporary, table, 1});
}

void Connection::OnRollback(void* self) { ++static_cast<Connection*>(self)->rollbacks_; }

Connection::TableVersion Connection::TableVersionOf(bool temporary, std::string_view table) {
  // SQLite counts the rows of every finished statement, triggers included, as the hook sees
  // them; rows it counted beyond those the hook saw were changed unseen.
  const int64_t unhooked = sqlite3_total_changes64(db_) - hooked_;
  if (unhooked != unhooked_) {
    unhooked_ = unhooked;
    ++epoch_;
  }
  // Both only grow: their sum stays only while neither moves.
  const int64_t epoch = epoch_ + rollbacks_;
  for (const auto& t : table_changes_)
    if (t.temporary == temporary && ::strcasecmp(t.name.c_str(), std::string(table).c_str()) == 0)
      return {epoch, t.changes};
  return {epoch, 0};
}

void Connection::RemakeStaleIndexes() {
  struct Stale {
    TableInfo table;
    std::string tag;
    IndexKeySql key;
  };
  auto find_stale = [this] {
    std::vector<Stale> stale;
    for (const auto& [name, tag] : catalog_.StoredTags()) {
      auto table = catalog_.Find(name);
      if (!table) continue;
      IndexKeySql key;
      try {
        key = TranslateIndexKey(*table, tag);
      } catch (const EADSDatabaseError&) {
        continue;  // a key the columns no longer take stays as it is
      }
      if (!catalog_.IndexIs(*table, tag.name, key.key_sql, key.where_sql)) stale.push_back({*table, tag.name, key});
    }
    return stale;
  };
  if (find_stale().empty()) return;
  // Another connection may be at the same work: the write lock first, then look again.
  ExecScript(db_, "BEGIN IMMEDIATE");
  try {
    for (const auto& s : find_stale()) catalog_.RemakeIndex(s.table, s.tag, s.key.key_sql, s.key.where_sql);
    ExecScript(db_, "COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

Connection::Connection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)), catalog_(db) {}

Connection::~Connection() { sqlite3_close_v2(db_); }

int64_t Connection::Execute(std::u16string_view sql) { return ExecuteUtf8(StringToUtf8(sql)); }

int64_t Connection::ExecuteUtf8(std::string_view sql) {
  MutexLock lock(mutex_);
  return Run(TranslateSql(sql, catalog_));
}

int64_t Connection::Run(const DialectStatement& st) {
  switch (st.kind) {
    case DialectStatement::Kind::kCreateIndex: {
      auto table = catalog_.Table(st.table);
      IndexTag tag;
      tag.name = st.tag;
      tag.descending = st.descending;
      if (!st.sql.empty()) {
        tag.expression = st.sql;
        try {
          xbase::Expression key(Utf8ToString(st.sql), SchemaOf(table));
          key.KeyWidth();
          for (size_t i = 0; i < key.Fields().size(); ++i) {
            if (i) tag.fields += ';';
            tag.fields += StringToUtf8(key.Fields()[i]);
          }
        } catch (const EADSDatabaseError& e) {
          Raise(e.ACEErrorCode, "Ungültiger Schlüsselausdruck für Index " + st.tag + " auf " + table.name + ": " +
                                    st.sql + " (" + StringToUtf8(e.Message()) + ")");
        }
      }
      for (size_t i = 0; i < st.columns.size(); ++i) {
        int pos = table.Find(st.columns[i]);
        if (pos < 0) Raise(kErrSql, "Spalte nicht gefunden: " + st.columns[i] + " in " + table.name);
        const auto& col = table.columns[size_t(pos)];
        std::string upper = col.name;
        for (auto& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (i) tag.fields += ';', tag.expression += '+';
        tag.fields += upper;
        tag.expression += KeyTermOf(col, st.columns.size() == 1);
      }
      CreateIndexTag(table.name, tag);
      return 0;
    }
    case DialectStatement::Kind::kDropIndex: {
      if (st.table.empty()) Raise(kErrUnsupportedSql, "DROP INDEX needs table.tag: " + st.tag);
      DropIndexTag(st.table, st.tag);
      return 0;
    }
    case DialectStatement::Kind::kDropTable: {
      if (auto table = catalog_.Find(st.table)) catalog_.DropAllTags(*table);
      break;
    }
    case DialectStatement::Kind::kPlain:
      break;
  }
  int64_t before = sqlite3_total_changes64(db_);
  // An explicit transaction takes the write lock when it begins: a deferred one would fail at
  // its first write, without waiting, when another connection committed since its first read.
  if (!read_only_)
    if (auto immediate = ImmediateBegin(st.sql)) {
      Statement stmt(db_, *immediate);
      stmt.Run();
      return 0;
    }
  if (auto bound = BoundLiterals(st)) {
    bound->Run();
    return sqlite3_total_changes64(db_) - before;
  }
  if (Statement* kept = KeptWrite(st.sql)) {
    struct Rewind {
      Statement& st;
      ~Rewind() { st.Reset(); }
    } rewind{*kept};
    kept->Run();
    return sqlite3_total_changes64(db_) - before;
  }
  Statement stmt(db_, st.sql);
  stmt.Run();
  return sqlite3_total_changes64(db_) - before;
}

Statement* Connection::KeptWrite(const std::string& sql) {
  // Calls send the same few statements again and again (emptying and filling their tables);
  // preparing them once saves SQLite's parse on every call. Long texts are not kept.
  constexpr size_t kLongest = 1000;
  constexpr size_t kMostKept = 64;
  if (sql.empty() || sql.size() > kLongest) return nullptr;
  size_t word = 0;
  while (word < sql.size() && std::isalpha(static_cast<unsigned char>(sql[word]))) ++word;
  std::string verb = sql.substr(0, word);
  for (auto& c : verb) c = char(std::toupper(static_cast<unsigned char>(c)));
  bool write = verb == "INSERT" || verb == "UPDATE" || verb == "DELETE" || verb == "REPLACE" ||
               sql.rfind("WITH __qb_v(", 0) == 0;  // an INSERT as the dialect writes it
  if (!write) return nullptr;
  if (auto found = kept_writes_.find(sql); found != kept_writes_.end()) return &found->second;
  Statement prepared(db_, sql);  // raises as any statement does
  if (kept_writes_.size() >= kMostKept) kept_writes_.clear();
  return &kept_writes_.emplace(sql, std::move(prepared)).first->second;
}

std::optional<Statement> Connection::BoundLiterals(const DialectStatement& st) {
  // Whatever SQLite would not take as written (a literal where a name belongs, a statement over
  // its length limit) goes as written, so that it fails or works exactly as before.
  if (st.bound_sql.empty() || st.sql.size() > size_t(sqlite3_limit(db_, SQLITE_LIMIT_SQL_LENGTH, -1)))
    return std::nullopt;
  auto stmt = Statement::TryPrepare(db_, st.bound_sql);
  if (!stmt) return std::nullopt;
  for (size_t k = 0; k < st.literals.size(); ++k) {
    std::string name = std::string(kLiteralParameter) + std::to_string(k);
    int index = sqlite3_bind_parameter_index(stmt->get(), name.c_str());
    const std::string& value = st.literals[k];
    if (index == 0 ||
        sqlite3_bind_text64(stmt->get(), index, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK)
      return std::nullopt;
  }
  stmt->ReportAs(st.sql);
  return stmt;
}

Statement Connection::Prepare(std::u16string_view sql) {
  MutexLock lock(mutex_);
  DialectStatement st = TranslateSql(StringToUtf8(sql), catalog_);
  if (st.kind != DialectStatement::Kind::kPlain) Raise(kErrSql, "Statement answers no rows");
  return Statement(db_, st.sql);
}

void Connection::CreateIndexTag(const std::string& table_name, const IndexTag& tag) {
  MutexLock lock(mutex_);
  auto table = catalog_.Table(table_name);
  auto key = TranslateIndexKey(table, tag);
  if (auto builder = IndexBuilder(table)) {
    MutexLock built(builder->mutex_);
    builder->catalog().AddTag(table, tag, key.key_sql, key.where_sql);
    return;
  }
  catalog_.AddTag(table, tag, key.key_sql, key.where_sql);
}

std::shared_ptr<Connection> Connection::IndexBuilder(const TableInfo& table) {
  // With temporary files SQLite sorts the keys of a new index in batches and merges them; under
  // temp_store=MEMORY it keeps them in one list, which slows large builds down more than in
  // proportion. Changing the setting here would drop this connection's temporary tables, so a
  // table of the database file is indexed on a connection of its own, unless a transaction of
  // this one must include the index.
  if (table.temporary || read_only_ || !sqlite3_get_autocommit(db_)) return nullptr;
  const char* file = sqlite3_db_filename(db_, "main");
  if (!file || !*file) return nullptr;  // a database in memory is this connection's alone
  auto builder = Open(file, kTempFiles);
  if (builder->read_only_) return nullptr;
  builder->SetDateFormat(DateFormat());
  return builder;
}

void Connection::DropIndexTag(const std::string& table_name, const std::string& tag) {
  MutexLock lock(mutex_);
  auto table = catalog_.Table(table_name);
  bool found = false;
  for (const auto& t : catalog_.Tags(table)) found = found || t.name == tag || Catalog::IndexName(table, t.name) == Catalog::IndexName(table, tag);
  if (!found) Raise(kErrIndexNotFound, "Index nicht gefunden: " + tag);
  catalog_.DropTag(table, tag);
}

void Connection::SetDateFormat(const std::string& format) { date_format_.Set(format); }

std::string Connection::DateFormat() const { return date_format_.Get(); }

}  // namespace qb::engine

#include "platform/engine/connection.h"

#include <cmath>

#include "platform/engine/connection_guard.h"
#include "platform/engine/errors.h"
#include "platform/engine/storage_functions.h"
#include "platform/engine/table_schema.h"
#include "platform/rtl/exceptions.h"

namespace qb::engine {

std::shared_ptr<Connection> Connection::Open(const std::string& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    Raise(kErrIo, "Datenbank kann nicht geöffnet werden: " + path + ": " + msg);
  }
  std::shared_ptr<Connection> conn(new Connection(db, path));
  sqlite3_busy_timeout(db, 10000);
  sqlite3_extended_result_codes(db, 1);
  // WAL lets readers of other connections go on while one connection writes.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  // Reads through a mapping share the operating system's file cache among connections, so a
  // seek into a large table costs no system call per page.
  ExecScript(db, "PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY; PRAGMA mmap_size=268435456;");
  RegisterStorageFunctions(*conn);
  GuardConnection(db);
  return conn;
}

Connection::Connection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)), catalog_(db) {}

Connection::~Connection() { sqlite3_close_v2(db_); }

int64_t Connection::Execute(std::u16string_view sql) { return ExecuteUtf8(StringToUtf8(sql)); }

int64_t Connection::ExecuteUtf8(std::string_view sql) {
  std::lock_guard lock(mutex_);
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
          for (size_t i = 0; i < key.Fields().size(); ++i) tag.fields += (i ? ";" : "") + StringToUtf8(key.Fields()[i]);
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
        tag.fields += (i ? ";" : "") + upper;
        tag.expression += (i ? "+" : "") + KeyTermOf(col);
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
  Statement stmt(db_, st.sql);
  stmt.Run();
  return sqlite3_total_changes64(db_) - before;
}

Statement Connection::Prepare(std::u16string_view sql) {
  std::lock_guard lock(mutex_);
  DialectStatement st = TranslateSql(StringToUtf8(sql), catalog_);
  if (st.kind != DialectStatement::Kind::kPlain) Raise(kErrSql, "Statement answers no rows");
  return Statement(db_, st.sql);
}

void Connection::CreateIndexTag(const std::string& table_name, const IndexTag& tag) {
  std::lock_guard lock(mutex_);
  auto table = catalog_.Table(table_name);
  auto key = TranslateIndexKey(table, tag);
  catalog_.AddTag(table, tag, key.key_sql, key.where_sql);
}

void Connection::DropIndexTag(const std::string& table_name, const std::string& tag) {
  std::lock_guard lock(mutex_);
  auto table = catalog_.Table(table_name);
  bool found = false;
  for (const auto& t : catalog_.Tags(table)) found = found || t.name == tag || Catalog::IndexName(table, t.name) == Catalog::IndexName(table, tag);
  if (!found) Raise(kErrIndexNotFound, "Index nicht gefunden: " + tag);
  catalog_.DropTag(table, tag);
}

void Connection::SetDateFormat(const std::string& format) {
  std::lock_guard lock(format_mutex_);
  date_format_ = format;
}

std::string Connection::DateFormat() const {
  std::lock_guard lock(format_mutex_);
  return date_format_;
}

}  // namespace qb::engine

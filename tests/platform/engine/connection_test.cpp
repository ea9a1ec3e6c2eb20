#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/engine/connection.h"
#include "platform/engine/connection_guard.h"
#include "platform/engine/errors.h"
#include "platform/engine/handle_table.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/temp_db.h"

using namespace qb::engine;

TEST(Connection, OpeningAMissingFileCreatesItAndABadPathFails) {
  TempDir dir;
  auto conn = Connection::Open(dir.File("new.db"));
  EXPECT_TRUE(std::filesystem::exists(dir.File("new.db")));
  try {
    Connection::Open(dir.File("no/such/dir/x.db"));
    FAIL();
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(e.ACEErrorCode, kErrIo);
  }
}

TEST(HandleTable, HandlesResolveUntilUnregisteredAndAreNeverReused) {
  TempDir dir;
  auto conn = Connection::Open(dir.File("h.db"));
  uint64_t a = RegisterConnection(conn);
  uint64_t b = RegisterConnection(conn);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(ResolveConnection(a).get(), conn.get());
  UnregisterConnection(a);
  EXPECT_EQ(ResolveConnection(a), nullptr);
  EXPECT_EQ(ResolveConnection(b).get(), conn.get());
  EXPECT_EQ(ResolveConnection(0), nullptr);
  UnregisterConnection(b);
  UnregisterConnection(b);  // twice is harmless
  EXPECT_GT(RegisterConnection(conn), b);
}

TEST(Connection, ConcurrentWritersOfSeveralConnectionsLoseNoRow) {
  TempDir dir;
  Connection::Open(dir.File("c.db"))->Execute(u"CREATE TABLE t (who Integer, n Integer)");
  constexpr int kThreads = 6, kRows = 150;
  std::vector<std::thread> threads;
  for (int w = 0; w < kThreads; ++w) {
    threads.emplace_back([&, w] {
      auto conn = Connection::Open(dir.File("c.db"));
      for (int i = 0; i < kRows; ++i)
        conn->ExecuteUtf8("INSERT INTO t VALUES (" + std::to_string(w) + "," + std::to_string(i) + ")");
    });
  }
  for (auto& t : threads) t.join();
  auto conn = Connection::Open(dir.File("c.db"));
  Statement st = conn->Prepare(u"SELECT count(*), count(DISTINCT who * 1000 + n) FROM t");
  ASSERT_TRUE(st.Step());
  EXPECT_EQ(st.ColumnInt(0), kThreads * kRows);
  EXPECT_EQ(st.ColumnInt(1), kThreads * kRows);
}

TEST(Connection, ChangeCountGrowsWithEveryWrittenRow) {
  TempDir dir;
  auto conn = Connection::Open(dir.File("w.db"));
  conn->Execute(u"CREATE TABLE t (n Integer)");
  int64_t before = conn->ChangeCount();
  EXPECT_EQ(conn->Execute(u"INSERT INTO t VALUES (1), (2)"), 2);
  EXPECT_EQ(conn->ChangeCount(), before + 2);
}

TEST(Statement, AReleasedStatementFailsItsNextUseInDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are compiled out of this build";
#endif
  TempDir dir;
  auto conn = qb::engine::Connection::Open(dir.File("t.db"));
  qb::engine::Statement st(conn->db(), "SELECT 1");
  ASSERT_TRUE(st.Step());
  st.Release();
  EXPECT_DEATH(st.Reset(), "let it go");
  EXPECT_DEATH(st.BindInt(1, 1), "let it go");
}

// Table lookups see every change of the schema, made on the same connection or another one, and
// leave no read transaction open between lookups.
TEST(Catalog, LookupsFollowTheSchemaAndHoldNoLock) {
  TempDir dir;
  auto a = Connection::Open(dir.File("c.db"));
  auto b = Connection::Open(dir.File("c.db"));
  auto columns = [&](const char* table) {
    auto t = a->catalog().Find(table);
    if (!t) return std::string("<none>");
    std::string out = std::string(t->temporary ? "temp:" : "main:") + t->name;
    for (const auto& c : t->columns) out += " " + c.name + "@" + std::to_string(c.offset);
    return out + " /" + std::to_string(t->record_length);
  };
  EXPECT_EQ(columns("T"), "<none>");
  b->Execute(u"CREATE TABLE t (a Char(3), b Integer)");
  EXPECT_EQ(columns("T"), "main:t a@1 b@4 /8");  // Char(3) takes 3 bytes, Integer 4
  b->Execute(u"ALTER TABLE t ADD COLUMN c Char(2)");
  EXPECT_EQ(columns("t"), "main:t a@1 b@4 c@8 /10");
  a->Execute(u"CREATE TABLE #t (x Char(1))");
  a->Execute(u"CREATE TEMP TABLE t (y Char(5))");
  EXPECT_EQ(columns("#T"), "temp:#t x@1 /2");
  EXPECT_EQ(columns("t"), "temp:t y@1 /6");  // the temporary table shadows the other
  a->Execute(u"DROP TABLE temp.t");
  EXPECT_EQ(columns("t"), "main:t a@1 b@4 c@8 /10");
  // Another connection can check the whole log into the file: no lookup keeps a reader open.
  b->Execute(u"INSERT INTO t (a) VALUES ('x')");
  EXPECT_EQ(columns("t"), "main:t a@1 b@4 c@8 /10");
  // (A client may not checkpoint: the server's own handle does.)
  EXPECT_EQ(sqlite3_wal_checkpoint_v2(b->db(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr), SQLITE_OK)
      << "blocked by a reader";
  b->Execute(u"DROP TABLE t");
  EXPECT_EQ(columns("t"), "<none>");
  a->Execute(u"DROP TABLE #t");
  EXPECT_EQ(columns("#t"), "<none>");
}

// Writes sent again and again run from statements kept prepared; each run sees the schema and
// the rows as they are now, and fails as a fresh connection's statement does.
TEST(Connection, RepeatedWritesFollowTheSchemaAndFailAsBefore) {
  TempDir dir;
  auto a = Connection::Open(dir.File("w.db"));
  auto b = Connection::Open(dir.File("w.db"));
  auto rows = [&] {
    Statement st = a->Prepare(u"SELECT group_concat(a || '/' || coalesce(c, '-'), ' ') FROM k");
    return st.Step() ? st.ColumnText(0) : std::string("<none>");
  };
  auto message = [](Connection& conn, const char16_t* sql) {
    try {
      conn.Execute(sql);
    } catch (const EADSDatabaseError& e) {
      return std::to_string(e.ACEErrorCode) + " " + StringToUtf8(e.Message());
    }
    return std::string("<no error>");
  };
  const char16_t* insert = u"INSERT INTO k (a) VALUES ('x')";
  const char16_t* insert_y = u"INSERT INTO k (a) VALUES ('y')";  // shares the first words
  a->Execute(u"CREATE TABLE k (a Char(3))");
  EXPECT_EQ(a->Execute(insert), 1);
  EXPECT_EQ(a->Execute(insert_y), 1);
  EXPECT_EQ(a->Execute(insert), 1);
  b->Execute(u"ALTER TABLE k ADD COLUMN c TEXT DEFAULT 'd'");  // another connection changes it
  EXPECT_EQ(a->Execute(insert), 1);
  EXPECT_EQ(rows(), "x/d y/d x/d x/d");  // an added column reads its default in every row
  EXPECT_EQ(a->Execute(u"DELETE FROM k WHERE a = 'x'"), 3);
  EXPECT_EQ(a->Execute(u"DELETE FROM k WHERE a = 'x'"), 0);
  EXPECT_EQ(rows(), "y/d");
  a->Execute(u"DROP TABLE k");  // no kept statement holds the table
  auto fresh = Connection::Open(dir.File("w.db"));
  const std::string gone = message(*fresh, insert);
  EXPECT_EQ(gone.rfind(std::to_string(kErrTableNotFound) + " no such table", 0), 0u) << gone;
  EXPECT_EQ(message(*a, insert), gone);
  EXPECT_EQ(message(*a, insert), gone);
  b->Execute(u"CREATE TABLE k (z Integer, a Char(3))");
  EXPECT_EQ(a->Execute(insert), 1);
  Statement st = a->Prepare(u"SELECT typeof(z) || a FROM k");
  ASSERT_TRUE(st.Step());
  EXPECT_EQ(st.ColumnText(0), "nullx");
}

// The guard sits on the handle itself, so a statement that never passes the dialect (sent by the
// library, or in a form the dialect does not look into) is refused as well.
TEST(ConnectionGuard, TheHandleRefusesWhatActsBeyondItsConnection) {
  TempDir dir;
  auto conn = Connection::Open(dir.File("g.db"));
  const std::string other = dir.File("other.db");
  struct Case {
    std::string sql;
    bool refused;
  } cases[] = {
      {"ATTACH DATABASE '" + other + "' AS x", true},
      {"EXPLAIN ATTACH DATABASE '" + other + "' AS x", true},
      {"PRAGMA hard_heap_limit = 100000", true},
      {"SELECT * FROM pragma_soft_heap_limit", true},
      {"EXPLAIN PRAGMA soft_heap_limit = 100000", true},
      {"PRAGMA wal_checkpoint(TRUNCATE)", true},
      {"PRAGMA mmap_size = 0", true},
      {"PRAGMA temp.max_page_count = 1", true},
      {"SELECT load_extension('" + dir.File("x.so") + "')", true},
      // What a client may do on its own connection.
      {"PRAGMA foreign_keys = ON", false},
      {"PRAGMA main.max_page_count = 100000", false},
      {"PRAGMA temp_store = FILE", false},
      {"PRAGMA journal_mode", false},
      {"SELECT * FROM pragma_table_info('sqlite_master')", false},
      {"PRAGMA temp.table_xinfo(sqlite_temp_master)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    char* error = nullptr;
    int rc = sqlite3_exec(conn->db(), c.sql.c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    TakeRefusal();
    if (c.refused) {
      EXPECT_NE(rc, SQLITE_OK);
      EXPECT_NE(message.find("not authorized"), std::string::npos) << message;
    } else {
      EXPECT_EQ(rc, SQLITE_OK) << message;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(other));
  EXPECT_EQ(sqlite3_hard_heap_limit64(-1), 0);
  EXPECT_EQ(sqlite3_soft_heap_limit64(-1), 0);
  // Whatever got through must not stay for the other tests of this process.
  sqlite3_hard_heap_limit64(0);
  sqlite3_soft_heap_limit64(0);
}

// A database whose index tags an earlier build made, with keys padded by characters instead of
// UTF-16 units, gets its indexes made anew when it opens, so that the cursors' statements use
// them; a current index is left as it is.
TEST(Connection, IndexesOfAnEarlierKeyFormAreMadeAgainOnOpening) {
  TempDir dir;
  const std::string path = dir.File("old.db");
  auto index_sql = [](Connection& c) {
    Statement st = c.Prepare(u"SELECT sql || ' @' || rootpage FROM sqlite_master WHERE name = 'qbx_t_K'");
    return st.Step() ? st.ColumnText(0) : std::string("<none>");
  };
  auto plan = [](Connection& c) {
    Statement st = c.Prepare(u"EXPLAIN QUERY PLAN SELECT rowid FROM t WHERE xb_pad(\"V\", 4) >= 'R'");
    std::string out;
    while (st.Step()) out += st.ColumnText(3) + ";";
    return out;
  };
  {
    auto conn = Connection::Open(path);
    conn->Execute(u"CREATE TABLE t (V Char(4))");
    conn->CreateIndexTag("t", IndexTag{"K", "V", "", false, "V"});
    conn->Execute(u"INSERT INTO t VALUES ('R😀'), ('ab')");
    ExecScript(conn->db(), "DROP INDEX qbx_t_K; CREATE INDEX qbx_t_K ON \"t\" (substr(ifnull(\"V\", '') || '    ', 1, 4))");
    EXPECT_EQ(plan(*conn).find("qbx_t_K"), std::string::npos);
  }
  auto conn = Connection::Open(path);
  const std::string remade = index_sql(*conn);
  EXPECT_NE(remade.find("(xb_pad(\"V\", 4)) @"), std::string::npos) << remade;
  EXPECT_NE(plan(*conn).find("USING INDEX qbx_t_K"), std::string::npos) << plan(*conn);
  auto again = Connection::Open(path);
  EXPECT_EQ(index_sql(*again), remade);  // same root page: not made a second time
  Statement keys = again->Prepare(u"SELECT group_concat(xb_pad(\"V\", 4), '|') FROM t INDEXED BY qbx_t_K");
  ASSERT_TRUE(keys.Step());
  EXPECT_EQ(keys.ColumnText(0), "R😀 |ab  ");
}

// A tag of a table in the file is built on a connection of its own (with temporary files for the
// sort) unless the index must be part of an open transaction; either way the connection keeps
// its temporary tables and sees the index at once.
TEST(Connection, AnIndexIsBuiltWithoutLosingTemporaryTablesAndWithinAnOpenTransaction) {
  struct Case {
    const char* what;
    std::string file;  // "" for a database in memory
    const char* table;
    const char* before;
    const char* after;
    bool kept;
  };
  TempDir dir;
  const Case cases[] = {
      {"a table of the file", dir.File("a.db"), "t", "", "", true},
      {"in a transaction that commits", dir.File("b.db"), "t", "BEGIN", "COMMIT", true},
      {"in a transaction that rolls back", dir.File("c.db"), "t", "BEGIN", "ROLLBACK", false},
      {"a temporary table", dir.File("d.db"), "#w", "", "", true},
      {"a database in memory", ":memory:", "t", "", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto conn = Connection::Open(c.file);
    conn->Execute(u"CREATE TABLE t (V Char(4), N Integer)");
    conn->Execute(u"CREATE TABLE #w (V Char(4), N Integer)");
    for (const char* table : {"t", "#w"})
      conn->ExecuteUtf8(std::string("INSERT INTO ") + table + " VALUES ('c', 1), ('a', 2), ('b', 3)");
    if (*c.before) conn->ExecuteUtf8(c.before);
    conn->ExecuteUtf8(std::string("CREATE INDEX K ON ") + c.table + " (V)");
    // The connection sees the new index: the tag orders the table by it.
    const bool temporary = c.table[0] == '#';
    const std::string index = std::string("qbx_") + (temporary ? "#w" : "t") + "_K";
    Statement ordered = conn->Prepare(
        Utf8ToString(std::string("SELECT group_concat(N) FROM ") + c.table + " INDEXED BY \"" + index + "\""));
    ASSERT_TRUE(ordered.Step());
    EXPECT_EQ(ordered.ColumnText(0), "2,3,1");
    ordered.Reset();
    if (*c.after) conn->ExecuteUtf8(c.after);
    Statement tags = conn->Prepare(Utf8ToString(std::string("SELECT count(*) FROM ") + (temporary ? "temp" : "main") +
                                                ".sqlite_master WHERE name = '" + index + "'"));
    ASSERT_TRUE(tags.Step());
    EXPECT_EQ(tags.ColumnInt(0), c.kept ? 1 : 0);
    Statement temp = conn->Prepare(u"SELECT count(*) FROM #w");
    ASSERT_TRUE(temp.Step());
    EXPECT_EQ(temp.ColumnInt(0), 3);
  }
}

// Numeric keys were texts (xb_nkey of the value) before they were numbers: such an index is made
// anew on opening, and the walk in its order is by value as before.
TEST(Connection, NumericIndexesOfTextKeysAreMadeAgainAsNumbers) {
  TempDir dir;
  const std::string path = dir.File("old.db");
  {
    auto conn = Connection::Open(path);
    conn->Execute(u"CREATE TABLE t (N Numeric(10,2))");
    conn->CreateIndexTag("t", IndexTag{"K", "N", "", false, "N"});
    conn->Execute(u"INSERT INTO t VALUES (2.5), (-1), (10), (NULL)");
    MutexLock lock(conn->mutex());
    ExecScript(conn->db(), "DROP INDEX qbx_t_K; CREATE INDEX qbx_t_K ON \"t\" (xb_nkey(ifnull(CAST(\"N\" AS REAL), 0.0)))");
  }
  auto conn = Connection::Open(path);
  Statement index = conn->Prepare(u"SELECT sql FROM sqlite_master WHERE name = 'qbx_t_K'");
  ASSERT_TRUE(index.Step());
  EXPECT_NE(index.ColumnText(0).find("(CAST(ifnull(\"N\", 0.0) AS REAL))"), std::string::npos) << index.ColumnText(0);
  index.Reset();
  Statement walk = conn->Prepare(u"SELECT group_concat(rowid) FROM t INDEXED BY qbx_t_K");
  ASSERT_TRUE(walk.Step());
  EXPECT_EQ(walk.ColumnText(0), "2,4,1,3");
}

// Deleted rows of the database file are overwritten as SQLite is built to do; those of the
// temporary tables in memory are not, since their pages never reach a file. Temporary tables a
// client moves to files are overwritten again.
TEST(Connection, OnlyTemporaryTablesInMemoryLeaveDeletedRowsAsTheyWere) {
  TempDir dir;
  auto setting = [](sqlite3* db, const char* schema) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, (std::string("PRAGMA ") + schema + ".secure_delete").c_str(), -1, &st, nullptr);
    int value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return value;
  };
  sqlite3* plain = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File("plain.db").c_str(), &plain), SQLITE_OK);
  const int built = setting(plain, "main");
  sqlite3_close(plain);

  auto conn = Connection::Open(dir.File("s.db"));
  MutexLock lock(conn->mutex());
  conn->ExecuteUtf8("CREATE TABLE #t (x Memo)");
  EXPECT_EQ(setting(conn->db(), "main"), built);
  EXPECT_EQ(setting(conn->db(), "temp"), 0);
  conn->ExecuteUtf8("PRAGMA temp_store = FILE");
  EXPECT_EQ(setting(conn->db(), "temp"), built);
}

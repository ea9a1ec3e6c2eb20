// A call that fails leaves nothing behind for the next call of its connection: the next call
// answers exactly as the same call on a connection that never failed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/host/host_fixture.h"
#include "tests/support/failing_allocation.h"

namespace {

using Export = uint32_t (*)(uint32_t, uint64_t, uint32_t*);

// Everything one call leaves behind, so that a call after a failure and the same call on a fresh
// connection can be compared field by field with the defaulted equality.
struct Outcome {
  uint32_t result = 0;
  uint32_t rows = 0;
  std::vector<std::string> output, errors, langtext, txdata;
  bool input_open = false, output_open = false;
  bool operator==(const Outcome&) const = default;
};

// Prints an Outcome, so a failed comparison shows both sides in full.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  auto list = [&](const char* name, const std::vector<std::string>& v) {
    os << " " << name << "=[";
    for (const auto& s : v) os << "'" << s << "' ";
    os << "]";
  };
  os << "result=" << o.result << " rows=" << o.rows;
  list("output", o.output);
  list("errors", o.errors);
  list("langtext", o.langtext);
  list("txdata", o.txdata);
  return os << " input_open=" << o.input_open << " output_open=" << o.output_open;
}

// An absent table gives a marker row, so that a missing table does not compare equal to an empty
// one.
std::vector<std::string> IfExists(const ClientConnection& c, const std::string& table, const std::string& sql) {
  if (!c.conn->catalog().Find(table)) return {"<no " + table + ">"};
  return c.Column(sql);
}

// The per-call tables of a well-formed call.
struct Call {
  Export call;
  std::string input_columns, input_values, output_columns;
};

struct Case {
  const char* name;
  Call good;
  // Spoils the connection or the call tables before the failing call.
  std::function<void(ClientConnection&)> spoil;
  // Undoes what `spoil` did to the connection's own tables; the call tables are made afresh.
  std::function<void(ClientConnection&)> mend;
};

class SecondCallTest : public HostTest {
 protected:
  // rows starts at 4711, so an unset count shows up in the comparison; the tables are read after
  // the call, and the open flags come from the module of that id.
  Outcome Run(ClientConnection& c, uint32_t id, const Call& k) {
    Outcome o;
    o.rows = 4711;
    o.result = k.call(id, c.handle, &o.rows);
    o.output = IfExists(c, "__output", "SELECT * FROM __output");
    o.errors = IfExists(c, "__error", "SELECT code || ':' || message FROM __error");
    o.langtext = IfExists(c, "#Langtext", "SELECT text FROM #Langtext");
    // quote() makes each value show as a literal rather than as bare text, so values with the same
    // bytes but different stored types compare unequal.
    o.txdata = IfExists(c, "#txdata", "SELECT quote(text) FROM #txdata");
    Tdm1* dm = AEPSessionMgr->GetDM(int32_t(id));
    o.input_open = dm->tblInput->Active();
    o.output_open = dm->tblOutput->Active();
    return o;
  }
};

const Call kGetOpData{GetOpData,
                      "OPTYP Char(5), NummerVon Char(5), NummerBis Char(5), KontoVon Char(5), KontoBis Char(5), "
                      "FaelligVon Char(10), FaelligBis Char(10), BelegVon Char(10), BelegBis Char(10)",
                      "'R', '1', '9', '', '', '', '', '', ''", "Anzahl Integer"};
const Call kGetAufmassData{GetAufmassData, "DOKNAME Char(60)", "'D1'", "Anzahl Integer"};
// The input column holds a blob literal, so the call reads binary data from __input.
const Call kGetLangText{GetLangText, "RTFData Blob", "x'7B5C7274663120486F6C617D'", "Res Char(10)"};
const Call kSetLangText{SetLangText, "Text Memo", "'Hola'", "Res Memo"};
// Empty input columns make PrepareCall create its one-column dummy input.
const Call kGetServerID{GetServerID, "", "", "ServerID Char(38)"};

void Prepare(ClientConnection& c, const Call& k) { c.PrepareCall(k.input_columns, k.input_values, k.output_columns); }
// Builds a spoiler that replaces the call's input with other columns and values; an empty output
// keeps the call's own output columns.
auto With(const Call& k, std::string columns, std::string values, std::string output) {
  return [=](ClientConnection& c) { c.PrepareCall(columns, values, output.empty() ? k.output_columns : output); };
}
// Prepares the good call and then drops the named tables, which can be per-call tables or the
// connection's own tables.
auto Without(const Call& k, std::vector<std::string> tables) {
  return [=](ClientConnection& c) {
    Prepare(c, k);
    for (const auto& t : tables) c.conn->ExecuteUtf8("DROP TABLE " + t);
  };
}
void Nothing(ClientConnection&) {}
// mend recreates a connection table with the library's own statement, so it ends up as Startup
// would have made it.
void MakeLangtext(ClientConnection& c) { c.conn->Execute(quillbex::kCreateLangtextSql); }
void MakeTxdata(ClientConnection& c) { c.conn->Execute(quillbex::kCreateTxdataSql); }

// For each case: spoil, make the failing call, mend, then run the good call on the failed
// connection and on a fresh one; both outcomes must be equal and both module tables closed.
TEST_F(SecondCallTest, EveryExportAnswersAfterAFailedCallAsOnAFreshConnection) {
  const Case cases[] = {
      {"GetOpData, a field missing", kGetOpData,
       With(kGetOpData, "OPTYP Char(5), NummerVon Char(5)", "'X', '7'", ""), Nothing},
      {"GetOpData, no __input", kGetOpData, Without(kGetOpData, {"__input"}), Nothing},
      {"GetOpData, then GetOpData", kGetOpData, [](ClientConnection& c) { Prepare(c, kGetOpData); }, Nothing},
      {"GetOpData, a field missing and nowhere to report", kGetOpData,
       [](ClientConnection& c) {
         // Only OPTYP is given and __error is dropped, so the missing field has no row to be
         // reported in.
         c.PrepareCall("OPTYP Char(5)", "'X'", kGetOpData.output_columns);
         c.conn->Execute(u"DROP TABLE __error");
       },
       Nothing},
      {"GetAufmassData, DOKNAME missing", kGetAufmassData,
       With(kGetAufmassData, "DOKUMENT Char(60)", "'D9'", ""), Nothing},
      {"GetAufmassData, no __input", kGetAufmassData, Without(kGetAufmassData, {"__input"}), Nothing},
      {"GetAufmassData, then GetAufmassData", kGetAufmassData,
       [](ClientConnection& c) { Prepare(c, kGetAufmassData); }, Nothing},
      {"GetLangText, no RTFData", kGetLangText, With(kGetLangText, "Other Memo", "'x'", ""), Nothing},
      {"GetLangText, no __input", kGetLangText, Without(kGetLangText, {"__input"}), Nothing},
      {"GetLangText, neither answer nor fallback", kGetLangText, Without(kGetLangText, {"__output"}), Nothing},
      {"GetLangText, no #Langtext", kGetLangText, Without(kGetLangText, {"#Langtext"}), MakeLangtext},
      {"GetLangText, then GetOpData reads its own input", kGetOpData,
       [](ClientConnection& c) {
         // GetLangText runs first, and the GetOpData after it must answer exactly as on a fresh
         // connection.
         Prepare(c, kGetLangText);
         uint32_t rows;
         GetLangText(1, c.handle, &rows);
         c.conn->Execute(u"DELETE FROM #Langtext");  // its answer, not a leftover of the frame
         Prepare(c, kGetOpData);
       },
       Nothing},
      {"SetLangText, no __input", kSetLangText, Without(kSetLangText, {"__input"}), Nothing},
      {"SetLangText, __output without Res", kSetLangText, With(kSetLangText, "Text Memo", "'Adios'", "Other Memo"),
       Nothing},
      {"SetLangText, #txdata without Text", kSetLangText,
       [](ClientConnection& c) {
         Prepare(c, kSetLangText);
         c.conn->Execute(u"DROP TABLE #txdata");
         // #txdata exists again, but without the column the call writes into.
         c.conn->Execute(u"CREATE TABLE #txdata (other blob)");
       },
       [](ClientConnection& c) {
         c.conn->Execute(u"DROP TABLE #txdata");
         MakeTxdata(c);
       }},
      {"SetLangText, no #txdata", kSetLangText, Without(kSetLangText, {"#txdata"}), MakeTxdata},
      {"SetLangText, nowhere to report", kSetLangText, Without(kSetLangText, {"__output", "__error"}), Nothing},
      {"SetLangText, then SetLangText", kSetLangText, [](ClientConnection& c) { Prepare(c, kSetLangText); }, Nothing},
      {"GetServerID, neither answer nor fallback", kGetServerID, Without(kGetServerID, {"__output"}), Nothing},
      {"GetServerID, nowhere to report", kGetServerID, Without(kGetServerID, {"__output", "__error"}), Nothing},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case has its own store, so GetServerID outcomes do not depend on earlier cases.
    TempDir store;  // each case starts with its own empty store
    setenv("QUILLBEX_REGISTRY", (store.path() / "registry").c_str(), 1);
    auto& failed = Connect();
    auto& fresh = Connect();
    ASSERT_EQ(Start(1, failed), 0u);
    ASSERT_EQ(Start(2, fresh), 0u);

    k.spoil(failed);
    uint32_t rows = 0;
    (void)k.good.call(1, failed.handle, &rows);
    k.mend(failed);

    Prepare(failed, k.good);
    Outcome second = Run(failed, 1, k.good);
    Prepare(fresh, k.good);
    Outcome first = Run(fresh, 2, k.good);
    EXPECT_EQ(second, first);
    EXPECT_FALSE(second.input_open || second.output_open);

    ASSERT_EQ(Shutdown(1, 0), 0u);
    ASSERT_EQ(Shutdown(2, 0), 0u);
  }
}

// Removes the connection's own tables if they exist, so the next Startup attempt finds the
// connection as a fresh one.
void DropConnectionTables(ClientConnection& c) {
  for (const char16_t* t : {u"#Langtext", u"#txdata"})
    if (c.conn->catalog().Find(StringToUtf8(t))) c.conn->Execute(String(u"DROP TABLE ") + t);
}

TEST_F(SecondCallTest, StartupUnderMemoryExhaustionReportsOneWayAndTheNextStartupWorks) {
  auto& c = Connect();
  // The n-th allocation fails, with n counting up from 1; the loop ends at the first n that
  // Startup never reaches, so every allocation point has been made to fail once.
  for (long n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    c.PrepareCall("", "");
    uint32_t result = 4711;
    bool hit;
    {
      FailNthAllocation fail(n);
      // No exception may leave the export, whatever allocation fails.
      EXPECT_NO_THROW(result = Startup(1, c.handle));
      hit = fail.Happened();
    }
    auto errors = c.Errors();
    bool registered = AEPSessionMgr->Count() == 1;
    if (!hit) {
      EXPECT_EQ(result, 0u);
      EXPECT_TRUE(registered);
      EXPECT_TRUE(errors.empty());
      break;
    }
    // Either an error row and 0, or a code and no row.
    EXPECT_LE(errors.size(), 1u);
    // Exactly one way of reporting: result 0 with one error row, or a nonzero code with none.
    EXPECT_EQ(result == 0, errors.size() == 1) << result;
    // A failure may still leave the module registered, but then it must serve a call and shut down
    // cleanly.
    if (registered) {
      // A registered module serves its connection.
      c.PrepareCall("", "", "ServerID Char(38)");
      uint32_t rows = 0;
      EXPECT_EQ(GetServerID(1, c.handle, &rows), 0u);
      EXPECT_EQ(c.Output().size(), 1u);
      EXPECT_EQ(Shutdown(1, 0), 0u);
    }
    EXPECT_EQ(AEPSessionMgr->Count(), 0u);
    DropConnectionTables(c);
  }
  // Shuts down the Startup of the last round, which succeeded.
  EXPECT_EQ(Shutdown(1, 0), 0u);
}

TEST_F(SecondCallTest, ProceduresUnderMemoryExhaustionAnswerACodeAndTheNextCallIsClean) {
  // Each export is run through every allocation failure in turn; after each attempt, both module
  // tables must be closed.
  for (const Call& k : {kGetOpData, kGetAufmassData, kGetLangText, kSetLangText, kGetServerID}) {
    TempDir store;
    setenv("QUILLBEX_REGISTRY", (store.path() / "registry").c_str(), 1);
    auto& failed = Connect();
    auto& fresh = Connect();
    ASSERT_EQ(Start(1, failed), 0u);
    ASSERT_EQ(Start(2, fresh), 0u);
    Outcome last;
    for (long n = 1;; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
      Prepare(failed, k);
      uint32_t rows = 0;
      bool hit;
      {
        FailNthAllocation fail(n);
        EXPECT_NO_THROW(k.call(1, failed.handle, &rows));
        hit = fail.Happened();
      }
      Tdm1* dm = AEPSessionMgr->GetDM(1);
      EXPECT_FALSE(dm->tblInput->Active() || dm->tblOutput->Active());
      if (!hit) break;
    }
    // After the last failure point, the good call on the failed connection must match the same
    // call on a fresh one.
    Prepare(failed, k);
    Outcome second = Run(failed, 1, k);
    Prepare(fresh, k);
    EXPECT_EQ(second, Run(fresh, 2, k));
    ASSERT_EQ(Shutdown(1, 0), 0u);
    ASSERT_EQ(Shutdown(2, 0), 0u);
  }
}

}  // namespace

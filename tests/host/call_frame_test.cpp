/*
 * Drives the exported procedures in-process through the host fixture and checks the calling rules
 * they share. GetServerID makes one identifier, keeps it in the registry store and answers it
 * again on later calls. An unknown session id answers 5121 and touches neither the row count nor
 * any table. Each failure becomes exactly one error row whose code follows the exception's class,
 * and a call whose error row cannot be written answers nonzero. Parallel calls keep to their own
 * data module, a damaged store is read as far as it can be and never rewritten, and a nested call
 * on one connection trips a debug assertion.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>

#include "host/call_frame.h"
#include "platform/rtl/exceptions.h"
#include "platform/engine/sql_dialect.h"
#include "platform/rtl/registry.h"
#include "schema/client_tables.h"
#include "schema/tables.h"
#include "tests/host/host_fixture.h"

namespace {
// A 38-character identifier in braces: upper-case hex groups of 8-4-4-4-12, version digit 4 and
// variant digit 8, 9, A or B, so it fits the Char(38) output column.
const std::regex kGuid(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})");
}

// The first call makes and stores the identifier; the second call, with fresh per-call tables,
// must answer the same text, so it is made once and then only read.
TEST_F(HostTest, GetServerIdMakesOneIdentifierAndKeepsIt) {
  auto& c = Connect();
  ASSERT_EQ(Start(1, c), 0u);
  c.PrepareCall("", "", "ServerID Char(38)");
  uint32_t rows = 0;
  ASSERT_EQ(GetServerID(1, c.handle, &rows), 0u);
  EXPECT_EQ(rows, 1u);
  auto first = c.Output();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(std::regex_match(first[0], kGuid)) << first[0];
  // The answered text is exactly what sits in the store under TraceKey, so the store is where the
  // answer comes from.
  EXPECT_EQ(StringToUtf8(*RegistryReadValue(u"Software\\Velquist", u"TraceKey")), first[0]);

  c.PrepareCall("", "", "ServerID Char(38)");
  ASSERT_EQ(GetServerID(1, c.handle, &rows), 0u);
  EXPECT_EQ(c.Output(), first);
}

// A stored value is answered as it stands even when it is not shaped like an identifier; its
// apostrophe must reach the output row intact and raise no error row.
TEST_F(HostTest, GetServerIdAnswersAStoredTextUnchanged) {
  RegistryWriteValue(u"Software\\Velquist", u"TraceKey", u"it's");
  auto& c = Connect();
  ASSERT_EQ(Start(1, c), 0u);
  c.PrepareCall("", "", "ServerID Char(38)");
  uint32_t rows = 0;
  ASSERT_EQ(GetServerID(1, c.handle, &rows), 0u);
  EXPECT_EQ(c.Output(), std::vector<std::string>{"it's"});
  EXPECT_TRUE(c.Errors().empty());
}

TEST_F(HostTest, GetServerIdWithAnUnreadableStoreAnswersTheEmptyText) {
  // With a directory where the store file should be, the call still answers 0 and one row holding
  // the empty text.
  std::filesystem::create_directories(dir_.File("registry"));  // a directory: cannot be read
  auto& c = Connect();
  ASSERT_EQ(Start(1, c), 0u);
  c.PrepareCall("", "", "ServerID Char(38)");
  uint32_t rows = 0;
  ASSERT_EQ(GetServerID(1, c.handle, &rows), 0u);
  EXPECT_EQ(c.Output(), std::vector<std::string>{""});
}

// Session 42 was never started, and Start is not called at all here; each export must answer 5121,
// keep rows at its 4711 marker and write neither output nor error rows.
TEST_F(HostTest, UnregisteredIdsAnswer5121AndTouchNothing) {
  auto& c = Connect();
  c.PrepareCall("", "");
  using Export = uint32_t (*)(uint32_t, uint64_t, uint32_t*);
  for (Export e : {GetOpData, GetAufmassData, GetLangText, SetLangText, GetServerID}) {
    uint32_t rows = 4711;
    EXPECT_EQ(e(42, c.handle, &rows), 5121u);
    EXPECT_EQ(rows, 4711u);
  }
  EXPECT_TRUE(c.Errors().empty());
  EXPECT_TRUE(c.Output().empty());
}

TEST_F(HostTest, AMissingInputFieldBecomesOneErrorRowWithItsApostrophes) {
  auto& c = Connect();
  ASSERT_EQ(Start(1, c), 0u);
  // The input lacks BelegBis: the call answers 0, leaves rows unset and writes one error row, code
  // 1, that names the field in apostrophes.
  c.PrepareCall(
      "OPTYP Char(5), NummerVon Char(5), NummerBis Char(5), KontoVon Char(5), KontoBis Char(5), "
      "FaelligVon Char(10), FaelligBis Char(10), BelegVon Char(10)",
      "'', '', '', '', '', '', '', ''");
  uint32_t rows = 4711;
  EXPECT_EQ(GetOpData(1, c.handle, &rows), 0u);
  EXPECT_EQ(rows, 4711u);
  EXPECT_EQ(c.Errors(), std::vector<std::string>{"1:tblInput: Das Feld 'BelegBis' wurde nicht gefunden"});
}

// A message that quotes the input holds what the input held, a NUL character too.
TEST_F(HostTest, AnErrorRowHoldsItsMessageWholeAlsoWithANulCharacter) {
  auto& c = Connect();
  ASSERT_EQ(Start(1, c), 0u);
  for (const auto& sql : qb::engine::SplitStatements(qb::schema::QuantityListTablesSql() + qb::schema::KAufmassSql()))
    c.conn->ExecuteUtf8(sql);
  c.PrepareCall("DOKNAME Memo", "NULL");
  // The length is given explicitly, so all three bytes are kept; a plain literal would end the
  // string at the NUL.
  const std::string name("A\0B", 3);
  // The name is set through a bound parameter, so the NUL reaches the input table inside the
  // value.
  auto set = c.conn->Prepare(u"UPDATE __input SET DOKNAME = ?");
  set.BindText(1, name);
  set.Run();
  uint32_t rows = 4711;
  EXPECT_EQ(GetAufmassData(1, c.handle, &rows), 0u);
  auto errors = c.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("2115:")) << errors[0];
  // The whole name, NUL included, must appear between apostrophes, so the message is not cut at
  // the NUL on its way to the error row.
  EXPECT_NE(errors[0].find("'" + name + "'"), std::string::npos) << errors[0];
}

TEST_F(HostTest, AFailingFallbackStillStoresTheRowCountAndWritesOneErrorRow) {
  auto& c = Connect();
  ASSERT_EQ(Start(1, c), 0u);
  c.PrepareCall("", "");
  // rows must still read 1: the count is stored even though neither the answer row nor the
  // fallback row can be written.
  c.conn->Execute(u"DROP TABLE __output");  // neither the answer nor the fallback can be written
  uint32_t rows = 0;
  EXPECT_EQ(GetServerID(1, c.handle, &rows), 0u);
  EXPECT_EQ(rows, 1u);
  auto errors = c.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("__output"), std::string::npos) << errors[0];
}

// A procedure's failure becomes one error row whose code says its class: a driver error keeps its
// own, a broken invariant of our own code is never answered as the client's error.
TEST_F(HostTest, EachKindOfFailureBecomesAnErrorRowWithTheCodeOfItsClass) {
  auto& c = Connect();
  ASSERT_EQ(Start(1, c), 0u);
  // Each case throws a different kind of failure inside the steps and names the prefix of the
  // error row it expects.
  struct Case {
    const char* kind;
    std::function<void()> raise;
    const char* row;  // code:message; only the code where the standard library words the message
  } cases[] = {
      {"driver", [] { throw EADSDatabaseError(7041, u"Tabelle nicht gefunden: X"); }, "7041:Tabelle nicht gefunden: X"},
      {"class library", [] { throw EConvertError(u"'x' ist kein gültiges Datum"); }, "1:'x' ist kein gültiges Datum"},
      {"environment", [] { throw std::runtime_error("disk full"); }, "1:disk full"},
      {"broken invariant", [] { throw std::logic_error("cursor past its batch"); }, "7399:cursor past its batch"},
      {"standard library's check", [] { (void)std::vector<int>().at(3); }, "7399:"},
      {"unknown kind", [] { throw 42; }, "1:Unbekannter Fehler"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.kind);
    c.PrepareCall("", "");
    uint32_t rows = 4711;
    // The steps would report 2 rows, but they throw first, so rows must keep 4711.
    auto steps = [&](Tdm1&) -> uint32_t {
      k.raise();
      return 2;
    };
    // RunProcedure answers 0 even for a failure, because the failure was turned into an error row.
    EXPECT_EQ(call_frame::RunProcedure(1, &rows, call_frame::RowCount::kFromSteps, steps), 0u);
    EXPECT_EQ(rows, 4711u);
    auto errors = c.Errors();
    ASSERT_EQ(errors.size(), 1u);
    // Only the prefix is compared, since the standard library words its own messages.
    EXPECT_TRUE(errors[0].starts_with(k.row)) << errors[0];
  }
}

// With both __output and __error gone, the failure has nowhere to go and must appear in the
// result.
TEST_F(HostTest, AnErrorRowThatCannotBeWrittenTurnsIntoTheResult) {
  auto& c = Connect();
  ASSERT_EQ(Start(1, c), 0u);
  c.PrepareCall("", "");
  c.conn->Execute(u"DROP TABLE __output");
  c.conn->Execute(u"DROP TABLE __error");
  uint32_t rows = 0;
  EXPECT_NE(GetServerID(1, c.handle, &rows), 0u);  // failure is never reported as success
}

TEST_F(HostTest, CallsOfSeveralConnectionsOnSeveralThreadsKeepToTheirModules) {
  // Six connections, ids 100 to 105, each making 25 calls on its own thread at the same time.
  constexpr int kConnections = 6, kCalls = 25;
  std::vector<ClientConnection*> clients;
  for (int i = 0; i < kConnections; ++i) {
    auto& c = Connect();
    ASSERT_EQ(Start(uint32_t(100 + i), c), 0u);
    clients.push_back(&c);
  }
  std::vector<std::thread> threads;
  std::vector<int> good(kConnections, 0);
  for (int i = 0; i < kConnections; ++i) {
    threads.emplace_back([&, i] {
      ClientConnection& c = *clients[size_t(i)];
      for (int k = 0; k < kCalls; ++k) {
        c.PrepareCall("", "", "ServerID Char(38)");
        uint32_t rows = 0;
        // The module is fetched before the call; afterwards the same module must still be
        // registered for the id, and the thread must have no current module left, so the frame is
        // cleared after every call.
        Tdm1* expected = AEPSessionMgr->GetDM(100 + i);
        // A failing call is only left uncounted, so the check below reports how many calls went
        // wrong.
        if (GetServerID(uint32_t(100 + i), c.handle, &rows) != 0) continue;
        auto out = c.Output();
        if (out.size() == 1 && std::regex_match(out[0], kGuid) && rows == 1 &&
            AEPSessionMgr->GetDM(100 + i) == expected && call_frame::CurrentDataModule() == nullptr)
          ++good[size_t(i)];
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kConnections; ++i) EXPECT_EQ(good[size_t(i)], kCalls) << "connection " << i;
  // Every connection answered the one identifier.
  std::set<std::string> ids;
  // All connections share one store, so a single identifier, despite concurrent first calls, shows
  // that it was made only once.
  for (auto* c : clients) ids.insert(c->Output().at(0));
  EXPECT_EQ(ids.size(), 1u);
}

// Each store is a header line followed by tab-separated key, name and value lines. Damage outside
// the identifier's own line still gives {ID-1}. A cut-short own line, or text that is no store at
// all, gives the empty answer.
TEST_F(HostTest, GetServerIdOnADamagedStoreAnswersWhatCanBeReadAndReplacesNothing) {
  struct Case {
    const char* name;
    std::string store;
    std::string answer;
  } cases[] = {
      {"CRLF line ends", "quillbex-registry 1\r\nSOFTWARE\\\\VELQUIST\tTRACEKEY\t{ID-1}\r\n", "{ID-1}"},
      {"a bad escape in another key", "quillbex-registry 1\nOTHER\\q\tN\tv\nSOFTWARE\\\\VELQUIST\tTRACEKEY\t{ID-1}\n",
       "{ID-1}"},
      {"a wrong first line", "quillbex-registry 7\nSOFTWARE\\\\VELQUIST\tTRACEKEY\t{ID-1}\n", "{ID-1}"},
      {"a last line cut short", "quillbex-registry 1\nSOFTWARE\\\\VELQUIST\tTRACEKEY\t{ID-1}\nK\tN\tv", "{ID-1}"},
      {"its own line cut short", "quillbex-registry 1\nSOFTWARE\\\\VELQUIST\tTRACEKEY\t{ID-", ""},
      {"no store at all", "garbage\n", ""},
  };
  auto& c = Connect();
  ASSERT_EQ(Start(1, c), 0u);
  const std::string path = dir_.File("registry");
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // The store is rewritten before each case, while the module of connection 1 stays started.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << k.store;
    // Several calls at once, as several connections would make them.
    std::vector<std::string> answers(4);
    std::vector<std::thread> threads;
    std::vector<ClientConnection*> clients;
    // Four more connections, ids 10 to 13, are started so that four reads of the damaged store run
    // at once.
    for (size_t i = 0; i < answers.size(); ++i) {
      auto& ci = Connect();
      ASSERT_EQ(Start(uint32_t(10 + i), ci), 0u);
      clients.push_back(&ci);
    }
    for (size_t i = 0; i < answers.size(); ++i) {
      threads.emplace_back([&, i] {
        ClientConnection& ci = *clients[i];
        ci.PrepareCall("", "", "ServerID Char(38)");
        uint32_t rows = 0;
        // A call counts only with result 0, no error row and exactly one answer row; anything else
        // is recorded as <failed>.
        if (GetServerID(uint32_t(10 + i), ci.handle, &rows) == 0 && ci.Errors().empty() && ci.Output().size() == 1)
          answers[i] = ci.Output()[0];
        else
          answers[i] = "<failed>";
      });
    }
    for (auto& t : threads) t.join();
    for (const auto& a : answers) EXPECT_EQ(a, k.answer);
    // Shuts the four sessions down, so the next case starts them afresh.
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(Shutdown(uint32_t(10 + i), 0), 0u);
    std::ifstream in(path, std::ios::binary);
    // The file must be unchanged byte for byte, even where the answer was empty and a new
    // identifier could have been written.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), k.store);
    // No file other than the store may have a name beginning with registry, so no extra file is
    // left beside it.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "registry" || name.rfind("registry", 0) != 0) << name;
    }
  }
}

TEST_F(HostTest, ACallOfAConnectionThatIsAlreadyInACallFailsAnAssertionInDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are compiled out of this build";
#endif
  auto& c = Connect();
  ASSERT_EQ(Start(1, c), 0u);
  c.PrepareCall("", "", "ServerID Char(38)");
  uint32_t rows = 0;
  // The nested RunProcedure calls GetServerID on the same connection from inside its steps; the
  // death test expects the assertion text "already running".
  auto nested = [&] {
    call_frame::RunProcedure(1, &rows, call_frame::RowCount::kFromSteps,
                             [&](Tdm1&) { return GetServerID(1, c.handle, &rows); });
  };
  EXPECT_DEATH(nested(), "already running");
  // One after the other is the rule, and it holds.
  EXPECT_EQ(GetServerID(1, c.handle, &rows), 0u);
  EXPECT_EQ(GetServerID(1, c.handle, &rows), 0u);
}

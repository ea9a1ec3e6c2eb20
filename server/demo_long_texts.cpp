/*
 * Shows a text, stores it with SetLangText and passes the first cell of that answer to
 * GetLangText, reading #Langtext afterwards.
 */
#include "server/demo_long_texts.h"

#include <string>

#include "server/script_runner.h"
#include "server/server_error.h"

namespace qb::server {

namespace {

constexpr char kLetter[] =
    "Sehr geehrte Frau M\xc3\xbcller,\r\n"
    "anbei die Aufstellung f\xc3\xbcr's Bauvorhaben \"Am M\xc3\xbchlbach\": 12 Tr\xc3\xa4ger \xc3\xa0 85,50 \xe2\x82\xac.\r\n"
    "\r\n"
    "Mit freundlichen Gr\xc3\xbc\xc3\x9f" "en";

// Makes a SQL string literal by doubling each single quote, so it's becomes 'it''s'.
std::string Literal(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

}  // namespace

int RunLongTextsDemo(Session& session, OutputFormat format, std::ostream& out, std::ostream& err) {
  out << "\nA long text, stored as RTF with SetLangText:\n";
  int failed = RunScript(session, "SELECT " + Literal(kLetter) + " AS Text;", format, out, err);
  std::string rtf;
  try {
    // Runs through Execute rather than a script because the answer's first cell is needed; with no
    // rows, the read-back gets an empty string.
    ResultSet stored = session.Execute("EXECUTE PROCEDURE SetLangText(" + Literal(kLetter) + ")");
    PrintResult(stored, format, out);
    if (!stored.rows.empty() && !stored.rows[0].empty()) rtf = stored.rows[0][0].Display();
  } catch (const ServerError& e) {
    PrintError(err, e.code(), e.what());
    // With nothing stored, the read-back is skipped and the failed call counts once.
    return failed + 1;
  }
  out << "\n... and read back as plain text with GetLangText:\n";
  return failed + RunScript(session,
                            "EXECUTE PROCEDURE GetLangText(" + Literal(rtf) + ");\n"
                            "SELECT text AS Text FROM #Langtext;\n",
                            format, out, err);
}

}  // namespace qb::server

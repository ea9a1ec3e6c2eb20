/*
 * Builds and reads the temporary tables through which a procedure call passes data on one
 * connection. CreateCallTables drops what an earlier call left, makes __input from the declared
 * inputs and fills its one row by binding the arguments, then makes __output and __error; the
 * library runs after that. ReadErrorRows and ReadOutputRows read rows back in the order they were
 * written, ClearErrorRows empties __error and DropCallTables removes all three.
 */
#include "server/call_tables.h"

#include <cstdio>

#include "platform/engine/field_types.h"
#include "platform/engine/statement.h"
#include "platform/rtl/codepage.h"

namespace qb::server {

namespace {

// Brackets each name and doubles any ']' in it, so a parameter a]b of type Integer gives "[a]]b]
// Integer"; the type text is appended unchanged and entries are joined with ", ".
std::string ColumnList(const std::vector<const ProcedureParam*>& params) {
  std::string out;
  for (const auto* p : params) {
    std::string name;
    for (char c : p->name) name += c == ']' ? std::string("]]") : std::string(1, c);
    out += (out.empty() ? "[" : ", [") + name + "] " + p->type;
  }
  return out;
}

bool IsBlob(const std::string& type) {
  // "(10,2)" sets both sizes and "(20)" only a1. A type without parentheses keeps both at -1 and
  // passes its whole text as the name, since substr(0, npos) takes all of it. A type
  // ColumnTypeFromSql does not know counts as no blob.
  int a1 = -1, a2 = -1;
  auto open = type.find('(');
  if (open != std::string::npos) std::sscanf(type.c_str() + open, "(%d,%d)", &a1, &a2);
  auto t = qb::engine::ColumnTypeFromSql(type.substr(0, open), a1, a2);
  return t && qb::engine::StorageOf(t->type) == qb::engine::Storage::Blob;
}

// Binds without copies (a document can be long): the argument and `ansi`, which holds a text
// converted for a blob, must outlive the statement's run.
void Bind(qb::engine::Statement& st, int index, const Literal& arg, const ProcedureParam& param, std::string& ansi) {
  switch (arg.kind) {
    case Literal::Kind::kNull: st.BindNull(index); break;
    case Literal::Kind::kInteger: st.BindInt(index, arg.integer); break;
    case Literal::Kind::kReal: st.BindDouble(index, arg.real); break;
    case Literal::Kind::kBlob: st.BindBlobInPlace(index, arg.text); break;
    case Literal::Kind::kText:
      if (IsBlob(param.type)) {
        // Blob texts of the system are Windows-1252 bytes.
        ansi = Utf8ToAnsi(arg.text);
        st.BindBlobInPlace(index, ansi);
      } else {
        st.BindTextInPlace(index, arg.text);
      }
      break;
  }
}

}  // namespace

void CreateCallTables(qb::engine::Connection& conn, const ProcedureDecl& decl, const std::vector<Literal>& args) {
  // Clears tables a call that failed earlier may have left on this connection, which would make
  // the CREATEs below fail.
  DropCallTables(conn);
  auto inputs = decl.Inputs();
  auto outputs = decl.Outputs();
  if (!inputs.empty()) {
    conn.ExecuteUtf8("CREATE TEMP TABLE __input (" + ColumnList(inputs) + ")");
    std::u16string sql = u"INSERT INTO __input VALUES (";
    // Three inputs give "INSERT INTO __input VALUES (?, ?, ?)".
    for (size_t i = 0; i < inputs.size(); ++i) sql += i ? u", ?" : u"?";
    auto st = conn.Prepare(sql + u")");
    // Sized before any binding, so no reallocation moves the strings the statement binds in place
    // before Run. Parameter indexes start at 1. args.at throws std::out_of_range when there are
    // fewer arguments than inputs, and extra arguments are ignored.
    std::vector<std::string> converted(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) Bind(st, int(i + 1), args.at(i), *inputs[i], converted[i]);
    st.Run();
  }
  if (!outputs.empty()) conn.ExecuteUtf8("CREATE TEMP TABLE __output (" + ColumnList(outputs) + ")");
  conn.ExecuteUtf8("CREATE TEMP TABLE __error (code Integer, message Memo)");
}

void DropCallTables(qb::engine::Connection& conn) {
  qb::engine::ExecScript(conn.db(),
                         "DROP TABLE IF EXISTS temp.__input; DROP TABLE IF EXISTS temp.__output; "
                         "DROP TABLE IF EXISTS temp.__error;");
}

std::vector<ErrorRow> ReadErrorRows(qb::engine::Connection& conn) {
  std::vector<ErrorRow> rows;
  qb::engine::Statement st(conn.db(), "SELECT code, message FROM temp.__error ORDER BY rowid");
  while (st.Step()) rows.push_back({st.ColumnInt(0), st.IsNull(1) ? std::string() : st.ColumnText(1)});
  return rows;
}

void ClearErrorRows(qb::engine::Connection& conn) {
  qb::engine::ExecScript(conn.db(), "DELETE FROM temp.__error;");
}

void ReadOutputRows(qb::engine::Connection& conn, ResultSink& sink) {
  // Without __output the sink gets an empty column list and no rows.
  if (!conn.catalog().Find("__output")) {
    sink.Columns({});
    return;
  }
  qb::engine::Statement st(conn.db(), "SELECT * FROM temp.__output ORDER BY rowid");
  StreamRows(st, sink);
}

}  // namespace qb::server

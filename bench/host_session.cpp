/*
 * Holds one in-process library session over a database file. The constructor attaches the library,
 * opens a connection, registers it for a handle and calls Startup under the fixed id 1. The
 * destructor calls Shutdown, unregisters the handle and detaches, in that order. In between,
 * module() finds the data module for that id. PrepareCall and PrepareCallBound rebuild the temp
 * tables that a procedure call reads and writes.
 */
#include "bench/host_session.h"

#include <stdexcept>

#include "host/quillbex.h"
#include "platform/engine/handle_table.h"

HostSession::HostSession(const std::string& db_path) {
  quillbex::LibraryAttach();
  conn_ = qb::engine::Connection::Open(db_path);
  handle_ = qb::engine::RegisterConnection(conn_);
  if (Startup(kId, handle_) != 0) throw std::runtime_error("Startup failed");
}

HostSession::~HostSession() {
  Shutdown(kId, handle_);
  qb::engine::UnregisterConnection(handle_);
  DllMain(0);
}

Tdm1& HostSession::module() {
  Tdm1* dm = AEPSessionMgr->GetDM(int32_t(kId));
  if (dm == nullptr) throw std::runtime_error("no data module");
  return *dm;
}

void HostSession::PrepareCall(const std::string& input_columns, const std::string& input_values,
                              const std::string& output_columns) {
  // Dropping first lets one session prepare many calls, each starting from empty tables; IF EXISTS
  // covers the first call.
  for (const char* t : {"__input", "__output", "__error"}) conn_->ExecuteUtf8(std::string("DROP TABLE IF EXISTS temp.") + t);
  // With no input columns the table gets a single "dummy" column holding 0, so __input always
  // holds exactly one row.
  conn_->ExecuteUtf8("CREATE TEMP TABLE __input (" + (input_columns.empty() ? "dummy Integer" : input_columns) + ")");
  conn_->ExecuteUtf8("INSERT INTO __input VALUES (" + (input_columns.empty() ? "0" : input_values) + ")");
  conn_->ExecuteUtf8("CREATE TEMP TABLE __output (" + output_columns + ")");
  conn_->ExecuteUtf8("CREATE TEMP TABLE __error (code Integer, message Memo)");
}

void HostSession::PrepareCallBound(const std::string& input_column, std::string_view value, bool blob,
                                   const std::string& output_columns) {
  // Reuses PrepareCall for __output and __error, then replaces its dummy input table with the
  // single bound column.
  PrepareCall("", "", output_columns);
  conn_->ExecuteUtf8("DROP TABLE temp.__input");
  conn_->ExecuteUtf8("CREATE TEMP TABLE __input (" + input_column + ")");
  qb::engine::Statement st(conn_->db(), "INSERT INTO temp.__input VALUES (?1)");
  // The value is bound rather than spliced into the SQL text, so its bytes need no quoting.
  if (blob)
    st.BindBlob(1, value.data(), value.size());
  else
    st.BindText(1, value);
  st.Run();
}

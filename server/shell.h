// `quillbex shell`: the interactive client, in the manner of the sqlite3 and psql shells.
// Statements end with ';' and may span lines; line editing and history come from readline
// (history in ~/.quillbex_history). Dot commands: .help, .quit, .exit, and \q.
// Without a terminal on stdin it reads statements from stdin without prompts.
#pragma once

#include "server/output_format.h"
#include "server/session.h"

namespace qb::server {

/// Answers the number of statements that failed.
int RunShell(Session& session, OutputFormat format);

}  // namespace qb::server

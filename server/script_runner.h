// `quillbex run`: every statement of a script in order; results to `out`, errors (with code,
// message and the statement's number) to `err`. A failed statement does not stop the script.
#pragma once

#include <ostream>
#include <string_view>

#include "server/output_format.h"
#include "server/session.h"

namespace qb::server {

/// Prints "Error <code>: <message>".
void PrintError(std::ostream& err, int64_t code, std::string_view message);

/// Answers the number of statements that failed.
int RunScript(Session& session, std::string_view script, OutputFormat format, std::ostream& out, std::ostream& err);

}  // namespace qb::server

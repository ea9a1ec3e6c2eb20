// `quillbex run`: every statement of a script in order; results to `out`, errors (with code,
// message and the statement's number) to `err`. A failed statement does not stop the script.
#pragma once

#include <ostream>
#include <string_view>

#include "server/output_format.h"
#include "server/session.h"

namespace qb::server {

/// Prints "Error <code>: <message>", or for kErrInternal a line that says it is a fault of the
/// server or its library, not of the statement.
void PrintError(std::ostream& err, int64_t code, std::string_view message);

/// Answers the number of statements that failed.
/// What a script shows of its statements: everything, or only what answers columns (rows and
/// procedure calls), leaving out the statuses of the others such as "3 rows changed".
enum class Echo { kAll, kResults };

int RunScript(Session& session, std::string_view script, OutputFormat format, std::ostream& out, std::ostream& err,
              Echo echo = Echo::kAll);

}  // namespace qb::server

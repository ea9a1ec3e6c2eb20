// The long-text part of `quillbex demo`: a text stored as RTF with SetLangText and read back
// with GetLangText.
#pragma once

#include <ostream>

#include "server/output_format.h"
#include "server/session.h"

namespace qb::server {

/// Needs the procedures declared; answers the number of statements that failed.
int RunLongTextsDemo(Session& session, OutputFormat format, std::ostream& out, std::ostream& err);

}  // namespace qb::server

// The open-items part of `quillbex demo`: a small book of open items with bookings, invoices,
// merges, retentions and credits, the report table, and GetOpData once with all texts empty and
// once with a filter, each report shown as a table.
#pragma once

#include <ostream>

#include "server/output_format.h"
#include "server/session.h"

namespace qb::server {

/// Needs the procedures declared and the application's tables made; answers the number of
/// statements that failed.
int RunOpenItemsDemo(Session& session, OutputFormat format, std::ostream& out, std::ostream& err);

}  // namespace qb::server

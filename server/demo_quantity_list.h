// The quantity list part of `quillbex demo`: two surveys of one source document, the document's
// position table in its year directory, and the list GetAufmassData makes of them.
#pragma once

#include <string>

namespace qb::server {

/// Data, the list table and the calls; expects the application's tables (schema/tables.h).
std::string QuantityListDemoSql();

}  // namespace qb::server

// The quantity list part of `quillbex demo`: two surveys of one source document, the document's
// position table in its year directory, and the list GetAufmassData makes of them.
#pragma once

namespace qb::server {

/// Data and calls; expects the tables of open_items_schema.h and quantity_list_schema.h.
extern const char kQuantityListDemoSql[];

}  // namespace qb::server

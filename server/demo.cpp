/*
 * Builds a fresh demo database and runs the demo scripts on one session, printing their results
 * and adding up the statements that failed. The declarations and application tables come first in
 * one script with the quantity-list data, so the long-text and open-items parts that follow find
 * them.
 */
#include "server/demo.h"

#include <fmt/format.h>

#include <iostream>
#include <string>

#include "schema/declarations.h"
#include "schema/tables.h"
#include "server/demo_long_texts.h"
#include "server/demo_open_items.h"
#include "server/demo_quantity_list.h"
#include "server/script_runner.h"
#include "server/server.h"

namespace qb::server {

int RunDemo(const std::filesystem::path& directory, const std::filesystem::path& library_directory,
            OutputFormat format) {
  std::filesystem::create_directories(directory);
  auto db = directory / "demo.db";
  // Removing the database and its sidecar files makes each run start empty; a file that is missing
  // is no error.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(db.string() + suffix);
  std::cout << fmt::format("Building {} (libraries from {})\n", db.string(), library_directory.string());
  Server server(db.string(), library_directory);
  auto session = server.Connect();
  std::cout << "\nThe cumulated quantity list of invoice A4000815 (survey AM4711 of variant S and AM4712):\n";
  int failed = RunScript(*session, schema::DeclarationsSql() + schema::ApplicationTablesSql() + QuantityListDemoSql(),
                         format, std::cout, std::cerr, Echo::kResults);
  failed += RunLongTextsDemo(*session, format, std::cout, std::cerr);
  failed += RunOpenItemsDemo(*session, format, std::cout, std::cerr);
  std::cout << "\nThe installation's identifier:\n";
  return failed + RunScript(*session, "EXECUTE PROCEDURE GetServerID();\n", format, std::cout, std::cerr,
                            Echo::kResults);
}

}  // namespace qb::server

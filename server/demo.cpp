#include "server/demo.h"

#include <fmt/format.h>

#include <iostream>
#include <string>

#include "server/demo_long_texts.h"
#include "server/demo_open_items.h"
#include "server/demo_quantity_list.h"
#include "server/open_items_schema.h"
#include "server/quantity_list_schema.h"
#include "server/script_runner.h"
#include "server/server.h"

namespace qb::server {

const char kQuillbexDeclarations[] = R"sql(
CREATE PROCEDURE GetServerID (ServerID Char(38) OUTPUT) FUNCTION GetServerID IN LIBRARY Quillbex;
CREATE PROCEDURE GetOpData (OPTYP VarChar(20), NummerVon VarChar(20), NummerBis VarChar(20), KontoVon VarChar(20),
  KontoBis VarChar(20), FaelligVon VarChar(10), FaelligBis VarChar(10), BelegVon VarChar(10), BelegBis VarChar(10),
  Anzahl Integer OUTPUT) FUNCTION GetOpData IN LIBRARY Quillbex;
CREATE PROCEDURE GetAufmassData (DOKNAME VarChar(60), Anzahl Integer OUTPUT) FUNCTION GetAufmassData IN LIBRARY Quillbex;
CREATE PROCEDURE GetLangText (RTFData Blob, Res Char(10) OUTPUT) FUNCTION GetLangText IN LIBRARY Quillbex;
CREATE PROCEDURE SetLangText (Text Memo, Res Memo OUTPUT) FUNCTION SetLangText IN LIBRARY Quillbex;
)sql";

int RunDemo(const std::filesystem::path& directory, const std::filesystem::path& library_directory,
            OutputFormat format) {
  std::filesystem::create_directories(directory);
  auto db = directory / "demo.db";
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(db.string() + suffix);
  std::cout << fmt::format("Building {} (libraries from {})\n", db.string(), library_directory.string());
  Server server(db.string(), library_directory);
  auto session = server.Connect();
  std::cout << "\nThe cumulated quantity list of invoice A4000815 (survey AM4711 of variant S and AM4712):\n";
  int failed = RunScript(*session, std::string(kQuillbexDeclarations) + kOpenItemsSchemaSql + kQuantityListSchemaSql +
                             kQuantityListDemoSql, format, std::cout, std::cerr, Echo::kResults);
  failed += RunLongTextsDemo(*session, format, std::cout, std::cerr);
  failed += RunOpenItemsDemo(*session, format, std::cout, std::cerr);
  std::cout << "\nThe installation's identifier:\n";
  return failed + RunScript(*session, "EXECUTE PROCEDURE GetServerID();\n", format, std::cout, std::cerr,
                            Echo::kResults);
}

}  // namespace qb::server

// quillbex: the database server's command line.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "server/demo.h"
#include "server/script_runner.h"
#include "server/server.h"
#include "server/server_error.h"
#include "server/shell.h"

namespace {

using qb::server::OutputFormat;

// Each subcommand gets its own object; format defaults to table.
struct CommonOptions {
  std::string database;
  std::string library_dir;
  std::string format = "table";
};

// The demo passes false, since it builds its database in DIR.
void AddCommon(CLI::App* cmd, CommonOptions& o, bool with_database) {
  if (with_database) cmd->add_option("DB", o.database, "Database file (created when missing)")->required();
  cmd->add_option("--lib-dir", o.library_dir, "Directory of the procedure libraries (default: next to quillbex)");
  cmd->add_option("--format", o.format, "Output: table, csv or json")
      ->check(CLI::IsMember({"table", "csv", "json"}));
}

std::filesystem::path LibraryDirectory(const CommonOptions& o) {
  return o.library_dir.empty() ? qb::server::DefaultLibraryDirectory() : std::filesystem::path(o.library_dir);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"quillbex: database server with stored procedures from .aep libraries"};
  // Exactly one subcommand is required, so below one of the three is set.
  app.require_subcommand(1);

  CommonOptions shell_opts, run_opts, demo_opts;
  std::string script_file, demo_dir;
  auto* shell = app.add_subcommand("shell", "Interactive shell; statements end with ';'");
  AddCommon(shell, shell_opts, true);
  auto* run = app.add_subcommand("run", "Run the statements of a script file");
  AddCommon(run, run_opts, true);
  run->add_option("FILE", script_file, "Script file")->required()->check(CLI::ExistingFile);
  auto* demo = app.add_subcommand("demo", "Rebuild DIR/demo.db with the procedure declarations and call GetServerID");
  demo->add_option("DIR", demo_dir, "Directory for demo.db")->required();
  AddCommon(demo, demo_opts, false);

  // On a parse error or a help request, the macro returns from main with CLI11's exit code.
  CLI11_PARSE(app, argc, argv);

  try {
    // Exit codes: 0 when every statement succeeded, 1 when any failed, 2 for a setup error or an
    // unreadable script.
    if (*demo) return qb::server::RunDemo(demo_dir, LibraryDirectory(demo_opts), *qb::server::ParseOutputFormat(demo_opts.format)) ? 1 : 0;
    // Without demo the subcommand is shell or run, and o refers to its options.
    const CommonOptions& o = *shell ? shell_opts : run_opts;
    qb::server::Server server(o.database, LibraryDirectory(o));
    auto session = server.Connect();
    OutputFormat format = *qb::server::ParseOutputFormat(o.format);
    if (*shell) return qb::server::RunShell(*session, format) ? 1 : 0;
    // Binary mode reads the script's bytes without newline translation; a file that cannot be
    // opened leaves in failed.
    std::ifstream in(script_file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
      std::cerr << fmt::format("Cannot read {}\n", script_file);
      return 2;
    }
    return qb::server::RunScript(*session, text.str(), format, std::cout, std::cerr) ? 1 : 0;
  } catch (...) {
    // RethrowAsServerError runs inside the catch block, where the exception in flight can be
    // rethrown; only a ServerError is printed, and the exit code is 2 either way.
    try {
      qb::server::RethrowAsServerError();
    } catch (const qb::server::ServerError& e) {
      qb::server::PrintError(std::cerr, e.code(), e.what());
    }
    return 2;
  }
}

// Runs one script test: statements and the answers they must give, in one file. Lines that
// begin with '>' are the expected output of the statements before them (an error without its
// "statement N: ", which the runner adds); every other line is SQL, sent as written, except
//   .schema NAME   the application's SQL of that name (schema/): tables, declarations, op2rep,
//                  kaufmass
//   .read FILE     the SQL of FILE, named relative to the script.
//   .reopen        the statements after it run on a new connection (a new process on the same
//                  database), numbered from 1 again: what the connection before it stored.
// The script runs on a fresh database through `quillbex run` and again through `quillbex shell`
// with the statements on its standard input; in both, standard output and standard error
// together must be the expected lines, and the exit status 1 exactly for the parts that expect
// an error.
//
// Usage: script_test QUILLBEX_BINARY SCRIPT.test
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/sql_dialect.h"
#include "schema/client_tables.h"
#include "schema/declarations.h"
#include "schema/tables.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// CSV ends its lines with CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string SchemaSql(const std::string& name) {
  static const std::map<std::string, std::string> kSchema = {
      {"tables", qb::schema::ApplicationTablesSql()},
      {"declarations", qb::schema::DeclarationsSql()},
      {"op2rep", qb::schema::kOp2RepSql},
      {"kaufmass", qb::schema::KAufmassSql()},
  };
  auto it = kSchema.find(name);
  if (it == kSchema.end()) throw std::runtime_error("no schema named '" + name + "'");
  return it->second;
}

// One expected line, and the number of statements sent before it.
struct Expected {
  std::string text;
  size_t statement;
};

// The statements one connection runs and what they answer.
struct Part {
  std::string sql;
  std::vector<Expected> expected;
};

std::vector<Part> Parse(const fs::path& file) {
  std::vector<Part> parts(1);
  for (const std::string& line : Lines(ReadFile(file))) {
    Part& part = parts.back();
    if (line.starts_with(">")) {
      const size_t statement = qb::engine::SplitStatements(part.sql).size();
      part.expected.push_back({line.size() > 1 && line[1] == ' ' ? line.substr(2) : line.substr(1), statement});
    } else if (line.starts_with(".schema ")) {
      part.sql += SchemaSql(line.substr(8)) + "\n";
    } else if (line.starts_with(".read ")) {
      part.sql += ReadFile(file.parent_path() / line.substr(6)) + "\n";
    } else if (line == ".reopen") {
      parts.emplace_back();
    } else {
      part.sql += line + "\n";
    }
  }
  return parts;
}

bool IsError(const std::string& line) { return line.starts_with("Error ") || line.starts_with("Internal error "); }

// Runs `command` through the shell; answers its exit status, -1 when it did not exit.
int Run(const std::string& command) {
  int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool Check(const std::string& mode, const std::vector<std::string>& want, const std::vector<int>& want_status,
           const std::vector<int>& status, const std::string& output) {
  const std::vector<std::string> got = Lines(output);
  if (got == want && status == want_status) return true;
  std::cerr << "== " << mode << ": exit status";
  for (size_t i = 0; i < status.size(); ++i) std::cerr << " " << status[i] << " (expected " << want_status[i] << ")";
  std::cerr << "\n";
  size_t first = 0;
  while (first < want.size() && first < got.size() && want[first] == got[first]) ++first;
  std::cerr << "first difference at output line " << first + 1 << "\n";
  for (size_t i = first; i < want.size() || i < got.size(); ++i) {
    if (i < want.size()) std::cerr << "  expected: " << want[i] << "\n";
    if (i < got.size()) std::cerr << "  got:      " << got[i] << "\n";
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: script_test QUILLBEX_BINARY SCRIPT.test\n";
    return 2;
  }
  const std::string quillbex = argv[1];
  const fs::path file = argv[2];
  try {
    const std::vector<Part> parts = Parse(file);
    const fs::path dir = fs::temp_directory_path() / ("qb-script-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    setenv("QUILLBEX_REGISTRY", (dir / "registry").c_str(), 1);

    std::vector<std::string> from_run, from_shell;
    std::vector<int> want_status, run_status, shell_status;
    std::string run_output, shell_output;
    for (size_t i = 0; i < parts.size(); ++i) {
      int status = 0;
      for (const auto& e : parts[i].expected) {
        const bool error = IsError(e.text);
        from_shell.push_back(e.text);
        from_run.push_back(error ? "statement " + std::to_string(e.statement) + ": " + e.text : e.text);
        if (error) status = 1;
      }
      want_status.push_back(status);
      const std::string sql = (dir / ("part" + std::to_string(i) + ".sql")).string();
      const std::string output = (dir / "output").string();
      std::ofstream(sql, std::ios::binary) << parts[i].sql;
      run_status.push_back(Run(Quote(quillbex) + " run " + Quote((dir / "run.db").string()) + " " + Quote(sql) +
                               " --format csv >" + Quote(output) + " 2>&1"));
      run_output += ReadFile(output);
      shell_status.push_back(Run(Quote(quillbex) + " shell " + Quote((dir / "shell.db").string()) +
                                 " --format csv <" + Quote(sql) + " >" + Quote(output) + " 2>&1"));
      shell_output += ReadFile(output);
    }
    bool ok = Check("quillbex run", from_run, want_status, run_status, run_output);
    ok = Check("quillbex shell", from_shell, want_status, shell_status, shell_output) && ok;
    fs::remove_all(dir);
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << file.string() << ": " << e.what() << "\n";
    return 2;
  }
}

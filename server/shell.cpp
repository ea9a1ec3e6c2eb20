#include "server/shell.h"

#include <fmt/format.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/sql_dialect.h"
#include "server/script_runner.h"
#include "server/server_error.h"

namespace qb::server {

namespace {

constexpr char kHelp[] =
    "Statements end with ';' and may span several lines.\n"
    "  CREATE PROCEDURE name (param type [OUTPUT], ...) FUNCTION export IN LIBRARY lib;\n"
    "  EXECUTE PROCEDURE name (argument, ...);\n"
    "  any other statement goes to the database (SELECT, INSERT, CREATE TABLE #temp ...)\n"
    ".help        this text\n"
    ".quit .exit  leave the shell (also \\q)\n";

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Follows the statement text line by line, so that a long statement costs time in proportion
// to its length: whether each line leaves a literal, identifier or block comment open, and
// whether its last character is a ';' outside them, which completes the statement. The rules
// are SplitStatements' own.
class StatementScanner {
 public:
  /// Feeds one line; answers true when the text so far ends with a closing ';'.
  bool Feed(const std::string& line) {
    bool complete = false;
    for (size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (close_) {
        if (close_ == '/' ? c == '*' && i + 1 < line.size() && line[i + 1] == '/' : c == close_) {
          if (close_ == '/') ++i;
          close_ = 0;
        }
      } else if (c == '\'' || c == '"' || c == '[' || c == '`') {
        close_ = c == '[' ? ']' : c;
      } else if (c == '-' && i + 1 < line.size() && line[i + 1] == '-') {
        // A line comment runs to the end of the line.
        return false;
      } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
        close_ = '/';
        ++i;
      } else if (!std::isspace(static_cast<unsigned char>(c))) {
        complete = c == ';';
        continue;
      }
      if (!std::isspace(static_cast<unsigned char>(c))) complete = false;
    }
    return complete;
  }
  void Reset() { close_ = 0; }

 private:
  char close_ = 0;  // the character that ends the open literal or identifier; '/' for "*/"
};

class LineReader {
 public:
  LineReader() : interactive_(::isatty(STDIN_FILENO) != 0) {
    if (!interactive_) return;
    if (const char* home = std::getenv("HOME")) history_ = std::filesystem::path(home) / ".quillbex_history";
    if (!history_.empty()) ::read_history(history_.c_str());
  }
  ~LineReader() {
    if (interactive_ && !history_.empty()) ::write_history(history_.c_str());
  }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool interactive() const { return interactive_; }

  std::optional<std::string> Read(const char* prompt) {
    if (!interactive_) {
      std::string line;
      if (!std::getline(std::cin, line)) return std::nullopt;
      return line;
    }
    std::unique_ptr<char, decltype(&std::free)> line(::readline(prompt), &std::free);
    if (!line) return std::nullopt;
    return std::string(line.get());
  }

  void Remember(const std::string& entry) {
    if (interactive_ && !entry.empty()) ::add_history(entry.c_str());
  }

 private:
  bool interactive_;
  std::filesystem::path history_;
};

}  // namespace

int RunShell(Session& session, OutputFormat format) {
  LineReader reader;
  if (reader.interactive())
    std::cout << fmt::format("quillbex shell on {}. Enter .help for help.\n", session.connection().path());
  int failed = 0;
  std::string buffer;
  StatementScanner scanner;
  while (true) {
    auto line = reader.Read(buffer.empty() ? "quillbex> " : "     ...> ");
    if (!line) break;
    if (buffer.empty()) {
      std::string cmd = Trim(*line);
      if (cmd.empty()) continue;
      if (cmd[0] == '.' || cmd[0] == '\\') {
        reader.Remember(cmd);
        if (cmd == ".quit" || cmd == ".exit" || cmd == "\\q") break;
        if (cmd == ".help" || cmd == "\\?")
          std::cout << kHelp;
        else
          std::cerr << fmt::format("Unknown command {}; enter .help for help\n", cmd);
        continue;
      }
    }
    if (!buffer.empty()) buffer += '\n';
    buffer += *line;
    if (!scanner.Feed(*line)) continue;
    scanner.Reset();
    reader.Remember(buffer);
    for (const auto& statement : qb::engine::SplitStatements(buffer)) {
      auto printer = MakeResultPrinter(format, std::cout);
      try {
        session.Execute(statement, *printer);
      } catch (const ServerError& e) {
        ++failed;
        printer->Abandon();
        PrintError(std::cerr, e.code(), e.what());
      }
    }
    buffer.clear();
  }
  // Blanks and comments after the last statement are no statement.
  if (qb::engine::SkipBlanksAndComments(buffer, 0) < buffer.size()) {
    ++failed;
    std::cerr << "Incomplete statement at end of input (missing ';'): " << Trim(buffer) << "\n";
  }
  if (reader.interactive()) std::cout << "\n";
  return failed;
}

}  // namespace qb::server

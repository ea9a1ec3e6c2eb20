// The quillbex program run as a user runs it: arguments, standard input, output and exit status.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/server/server_fixture.h"

struct Outcome {
  int status = -1;  // -1 when the program did not exit (a crash)
  std::string out;
  std::string err;
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("QUILLBEX_REGISTRY", dir_.File("registry").c_str(), 1); }
  void TearDown() override { unsetenv("QUILLBEX_REGISTRY"); }

  /// Runs quillbex with `args` (already shell-quoted), stdin from `input`.
  Outcome Quillbex(const std::string& args, const std::string& input = "") {
    std::ofstream(dir_.File("stdin")) << input;
    std::string cmd = runner_ + Quote(QB_QUILLBEX_BIN) + " " + args + " <" + Quote(dir_.File("stdin")) + " >" +
                      Quote(dir_.File("stdout")) + " 2>" + Quote(dir_.File("stderr"));
    int raw = std::system(cmd.c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = ReadFile(dir_.File("stdout"));
    o.err = ReadFile(dir_.File("stderr"));
    return o;
  }
  Outcome Run(const std::string& script, const std::string& options = "--format csv") {
    std::ofstream(dir_.File("script.sql")) << script;
    return Quillbex("run " + Quote(db_) + " " + Quote(dir_.File("script.sql")) + " " + options);
  }

  ScratchDir dir_;
  std::string db_ = dir_.File("app.db");
  std::string runner_;  // a command quillbex runs under, such as one that drops privileges
};

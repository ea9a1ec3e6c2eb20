// Results stream: quillbex prints rows while the statement still reads them, so an answer of any
// length, even an endless one, goes out in bounded memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/server/cli_fixture.h"

extern char** environ;

namespace {

// The resident memory of a process, in KiB.
long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// quillbex run with its standard output on a pipe this test reads.
class RunningQuillbex {
 public:
  /// `input` is the file standard input reads.
  RunningQuillbex(const std::vector<std::string>& args, const std::string& input) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Under AddressSanitizer freed memory waits in a quarantine of 256 MiB before it is used
    // again; a small one lets the resident size show what the program itself keeps.
    std::vector<std::string> env;
    bool asan = false;
    for (char** e = environ; *e; ++e) {
      env.emplace_back(*e);
      if (env.back().starts_with("ASAN_OPTIONS=")) {
        env.back() += ":quarantine_size_mb=4";
        asan = true;
      }
    }
    if (!asan) env.emplace_back("ASAN_OPTIONS=quarantine_size_mb=4");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~RunningQuillbex() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  RunningQuillbex(const RunningQuillbex&) = delete;
  RunningQuillbex& operator=(const RunningQuillbex&) = delete;

  pid_t pid() const { return pid_; }

  /// Reads until `text` holds `size` bytes; false when the output stops, nothing comes for 60
  /// seconds, or the process grows past 1 GiB meanwhile.
  bool ReadUpTo(std::string& text, size_t size) {
    char buffer[1 << 16];
    while (text.size() < size) {
      pollfd p{out_, POLLIN, 0};
      int waited = 0;
      while (::poll(&p, 1, 1000) == 0)
        if (++waited == 60 || ResidentKiB(pid_) > (1 << 20)) return false;
      ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) return false;
      text.append(buffer, size_t(n));
    }
    return true;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

TEST_F(CliTest, AnEndlessSelectStreamsInBoundedMemoryInEveryFormat) {
  const std::string script = dir_.File("endless.sql");
  std::ofstream(script) << "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) "
                           "SELECT n, printf('%060d', n) AS t FROM c;\n";
  const std::string row = std::string(54, '0') + "100000";
  const std::string csv = "\r\n100000," + row + "\r\n";
  // The columns are sized by the first rows: a longer number widens its own line only.
  const std::string table = "\n 100000 | " + row + "\n";
  struct Case {
    std::vector<std::string> args;
    std::string row_100000;  // how the format shows row 100,000
  } cases[] = {
      {{"run", db_, script, "--format", "csv"}, csv},
      {{"run", db_, script, "--format", "json"}, ",{\"n\":100000,\"t\":\"" + row + "\"},"},
      {{"run", db_, script, "--format", "table"}, table},
      {{"shell", db_, "--format", "csv"}, csv},
      {{"shell", db_, "--format", "table"}, table},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    std::vector<std::string> args = {QB_QUILLBEX_BIN};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunningQuillbex quillbex(args, script);
    ASSERT_GT(quillbex.pid(), 0);
    std::string text;
    ASSERT_TRUE(quillbex.ReadUpTo(text, 4 << 20)) << "no rows while the statement runs";
    const long early = ResidentKiB(quillbex.pid());
    ASSERT_TRUE(quillbex.ReadUpTo(text, 24 << 20));
    const long late = ResidentKiB(quillbex.pid());
    EXPECT_GT(early, 0);
    EXPECT_LT(late - early, 8 * 1024) << "KiB grown while printing 20 MB of rows";
    EXPECT_NE(text.find(c.row_100000), std::string::npos);
  }
}

// The table sizes its columns by its first 1,000 rows and prints the rest as they come; the
// statement after it answers as always.
TEST_F(CliTest, ATableBeyondItsSizingRowsKeepsItsColumnsAndTheNextStatementAnswers) {
  std::ofstream(dir_.File("long.sql")) << "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c LIMIT 2500) "
                                          "SELECT n, substr('xxxxxxxxxx', 1, n / 250) AS t FROM c;\n"
                                          "SELECT 'next' AS s;\n";
  Outcome o = Quillbex("run " + Quote(db_) + " " + Quote(dir_.File("long.sql")));
  EXPECT_EQ(o.status, 0) << o.err;
  auto lines = Lines(o.out);
  ASSERT_EQ(lines.size(), 2500u + 3 + 4) << o.out.substr(0, 500);
  EXPECT_EQ(lines[0], " n    | t   ");
  EXPECT_EQ(lines[1], "------+------");
  EXPECT_EQ(lines[2], "    1 |     ");
  EXPECT_EQ(lines[1001], " 1000 | xxxx");
  EXPECT_EQ(lines[1251], " 1250 | xxxxx");
  EXPECT_EQ(lines[2501], " 2500 | xxxxxxxxxx");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2502, lines.end()),
            (std::vector<std::string>{"(2500 rows)", " s   ", "------", " next", "(1 row)"}));
}

}  // namespace

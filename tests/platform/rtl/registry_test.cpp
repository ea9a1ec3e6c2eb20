/*
 * Tests the file-backed registry store. A fixture points QUILLBEX_REGISTRY at a fresh temporary
 * directory for each test, so every Registry* call and TRegIniFile in that test reads and writes
 * one file there. The tests cover defaults, persistence, escaping, case-insensitive keys, CRLF
 * files and damaged files, which answer their good lines and are left untouched. They also cover
 * clean-up of temporary files and forked processes that race on writes and write-if-empty,
 * including the case where no lock file can be opened.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>
#include <filesystem>
#include <fstream>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/registry.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own empty store directory and removes it afterwards.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test runs apart and the test name keeps tests apart; forked
    // children inherit the same path.
    dir_ = fs::temp_directory_path() / ("qb-registry-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears leftovers from an earlier run with the same pid and name, so no test sees an old
    // store.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The last argument 1 overwrites any value already in the environment, so the store is always
    // this directory's "registry" file.
    setenv("QUILLBEX_REGISTRY", (dir_ / "registry").c_str(), 1);
  }
  void TearDown() override {
    // Unset so that the store location does not leak into code that runs after the test.
    unsetenv("QUILLBEX_REGISTRY");
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// The name of writer process p's i-th value.
String WriterValueName(int p, int i) {
  // Two ints in "p%d-%d" need at most 24 characters, so 32 bytes always fit.
  char name[32];
  std::snprintf(name, sizeof name, "p%d-%d", p, i);
  return Utf8ToString(name);
}

}  // namespace

// A read of an absent value gives the caller's default and must not create the store file.
TEST_F(RegistryTest, MissingValuesReadAsDefault) {
  TRegIniFile reg;
  reg.OpenKey(u"Software\\Velquist", true);
  EXPECT_EQ(reg.ReadString(u"", u"TraceKey", u"dflt"), u"dflt");
  EXPECT_FALSE(fs::exists(RegistryStorePath()));  // reading creates nothing
}

TEST_F(RegistryTest, ValuesPersistAcrossObjectsAndKeepEveryCharacter) {
  // Holds an apostrophe, a tab, a backslash, a newline, non-ASCII letters and a character outside
  // the BMP (a UTF-16 surrogate pair). Each of these has to survive the trip through the file.
  const String tricky = u"it's\ta \\ line\nbreak Grüße \U0001F600";
  {
    TRegIniFile reg;
    reg.OpenKey(u"Software\\Velquist", true);
    reg.WriteString(u"", u"TraceKey", tricky);
    // The empty section and "Sub" hold separate values under the same name.
    reg.WriteString(u"Sub", u"TraceKey", u"other");
  }
  // A new object has nothing in memory, so these reads come from the file.
  TRegIniFile reg;
  reg.OpenKey(u"software\\VELQUIST\\", false);  // key paths ignore letter case
  EXPECT_EQ(reg.ReadString(u"", u"tracekey", u""), tricky);
  EXPECT_EQ(reg.ReadString(u"Sub", u"TraceKey", u""), u"other");
}

TEST_F(RegistryTest, XdgConfigHomeLocatesTheStore) {
  // Without QUILLBEX_REGISTRY, the store is found under XDG_CONFIG_HOME as quillbex/registry.
  unsetenv("QUILLBEX_REGISTRY");
  setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  EXPECT_EQ(RegistryStorePath(), dir_ / "quillbex" / "registry");
  // The write has to create the missing quillbex directory itself.
  RegistryWriteValue(u"K", u"N", u"V");
  EXPECT_TRUE(fs::exists(dir_ / "quillbex" / "registry"));
  unsetenv("XDG_CONFIG_HOME");
}

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // Reads the raw bytes in binary mode, so carriage returns and exact file contents can be
  // compared.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> DirectoryNames(const fs::path& dir) {
  std::vector<std::string> names;
  // Sorted so the comparison does not depend on directory iteration order.
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A store as the file holds it: key "SOFTWARE\VELQUIST" has its backslash doubled.
constexpr char kHeaderLine[] = "quillbex-registry 1\n";
// Key, name and value separated by tabs, with key and name upper-cased. The source escape "\\\\"
// puts two backslashes in the file.
constexpr char kTraceLine[] = "SOFTWARE\\\\VELQUIST\tTRACEKEY\t{ID-1}\n";

// The value, or "<missing>".
String Value(const String& key, const String& name) { return RegistryReadValue(key, name).value_or(u"<missing>"); }

}  // namespace

TEST_F(RegistryTest, CrlfStoresReadAsStores) {
  // The temporary stream is flushed and closed at the end of the full expression, so the file is
  // complete before the first read. The value "a\\tb" in the file is the escape for a tab.
  std::ofstream(RegistryStorePath(), std::ios::binary)
      << "quillbex-registry 1\r\nSOFTWARE\\\\VELQUIST\tTRACEKEY\t{ID-1}\r\nK\tN\ta\\tb\r\n";
  EXPECT_EQ(Value(u"Software\\Velquist", u"TraceKey"), u"{ID-1}");
  EXPECT_EQ(Value(u"K", u"N"), u"a\tb");
  EXPECT_EQ(Value(u"K", u"Other"), u"<missing>");
  // Writing rewrites the whole store, so the existing CRLF lines must come through it.
  RegistryWriteValue(u"K", u"M", u"c\r");
  EXPECT_EQ(Value(u"Software\\Velquist", u"TraceKey"), u"{ID-1}");
  EXPECT_EQ(Value(u"K", u"M"), u"c\r");  // a carriage return inside a value stays
}

// Each case writes a damaged file. Values on good lines still answer, and write-if-empty returns
// them without writing. A lookup that finds nothing throws, because the value may sit on a bad
// line. Every write throws and leaves the file byte-for-byte as it was.
TEST_F(RegistryTest, DamagedStoresAnswerTheirGoodLinesAndAreNeverRewritten) {
  struct Case {
    const char* name;
    std::string text;
    bool trace_key_readable;
  } cases[] = {
      {"wrong first line", std::string("quillbex-registry 9\n") + kTraceLine, true},
      {"no first line", std::string(kTraceLine), true},
      {"bad escape in another key", std::string(kHeaderLine) + "OTHER\\q\tN\tv\n" + kTraceLine, true},
      {"line without fields", std::string(kHeaderLine) + kTraceLine + "just text\n", true},
      {"last line cut short", std::string(kHeaderLine) + kTraceLine + "K\tN\tva", true},
      {"the value's line cut short", std::string(kHeaderLine) + "SOFTWARE\\\\VELQUIST\tTRACEKEY\t{ID-", false},
      {"garbage", "garbage that is no store\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Truncating replaces the previous case's text completely.
    std::ofstream(RegistryStorePath(), std::ios::binary | std::ios::trunc) << c.text;
    if (c.trace_key_readable) {
      EXPECT_EQ(Value(u"Software\\Velquist", u"TraceKey"), u"{ID-1}");
      EXPECT_EQ(RegistryWriteValueIfEmpty(u"Software\\Velquist", u"TraceKey", u"{NEW}"), u"{ID-1}");
    } else {
      EXPECT_THROW(RegistryReadValue(u"Software\\Velquist", u"TraceKey"), Exception);
      EXPECT_THROW(RegistryWriteValueIfEmpty(u"Software\\Velquist", u"TraceKey", u"{NEW}"), Exception);
    }
    // A value not on a good line may be on a bad one: no answer, and nothing written.
    EXPECT_THROW(RegistryReadValue(u"K", u"Missing"), Exception);
    EXPECT_THROW(RegistryWriteValue(u"K", u"New", u"v"), Exception);
    EXPECT_EQ(Slurp(RegistryStorePath()), c.text);
    // Only the store is left: the refused writes left no temporary or lock file behind.
    EXPECT_EQ(DirectoryNames(dir_), std::vector<std::string>{"registry"});
  }
}

// Of the stray files, those named registry.tmp.<number> must go, here including .1 and .99999999.
// A non-numeric suffix or another base name is kept.
TEST_F(RegistryTest, WritesRemoveTemporaryFilesOfKilledWriters) {
  RegistryWriteValue(u"K", u"N", u"v");
  for (const char* name : {"registry.tmp.99999999", "registry.tmp.1", "registry.tmp.notes", "other.tmp.5"})
    std::ofstream(dir_ / name) << "half a store";
  RegistryWriteValue(u"K", u"N", u"w");
  // Expected in sorted order, to match DirectoryNames.
  EXPECT_EQ(DirectoryNames(dir_), (std::vector<std::string>{"other.tmp.5", "registry", "registry.tmp.notes"}));
  EXPECT_EQ(Value(u"K", u"N"), u"w");
}

// A directory named registry.lock cannot be opened as a file. The concurrent write-if-empty calls
// must still end with one agreed value, and ten rounds give the race several chances to show.
TEST_F(RegistryTest, WritersAgreeWhenNoLockFileCanBeOpened) {
  // A lock file that cannot be opened for writing: another user's, or here a directory.
  fs::create_directories(dir_ / "registry.lock");
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Each round starts with no store, so all eight writers race to fill the same empty value.
    fs::remove(RegistryStorePath());
    constexpr int kProcs = 8;
    int go[2];
    // A start gate: children block reading the pipe until the parent closes its write end, then
    // every read returns at once.
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p) {
      pid_t pid = fork();
      if (pid == 0) {
        // The child must drop its own copy of the write end, or end-of-file never comes and the
        // read blocks forever.
        close(go[1]);
        char c;
        (void)!read(go[0], &c, 1);  // all start together
        String held = RegistryWriteValueIfEmpty(u"K", u"Id", Utf8ToString("writer-" + std::to_string(p)));
        // _exit skips atexit handlers and stdio flushing inherited from the test process. It exits
        // 0 only when the value this writer got back is the one the store holds.
        _exit(held == Value(u"K", u"Id") ? 0 : 1);
      }
      kids.push_back(pid);
    }
    close(go[0]);
    // Closing the last write end releases all the children together.
    close(go[1]);
    int agreed = 0;
    for (pid_t k : kids) {
      int status = 0;
      waitpid(k, &status, 0);
      // Counts only children that exited normally with status 0.
      agreed += WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    EXPECT_EQ(agreed, kProcs);
  }
}

// 6 processes times 20 writes give 120 distinct names. Each one must be present afterwards, so no
// process's rewrite of the store may drop another's value.
TEST_F(RegistryTest, ConcurrentWritersFromSeveralProcessesLoseNothing) {
  constexpr int kProcs = 6, kWrites = 20;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0; i < kWrites; ++i)
        RegistryWriteValue(u"K", WriterValueName(p, i), u"v");
      _exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t k : kids) {
    int status = 0;
    waitpid(k, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  for (int p = 0; p < kProcs; ++p)
    for (int i = 0; i < kWrites; ++i)
      EXPECT_TRUE(RegistryReadValue(u"K", WriterValueName(p, i)));
}

TEST_F(RegistryTest, UnwritableStoreRaises) {
  std::ofstream(dir_ / "plain-file") << "x";
  // The directory path runs through a regular file, so the store's directory cannot be created and
  // the write must throw.
  setenv("QUILLBEX_REGISTRY", (dir_ / "plain-file" / "registry").c_str(), 1);  // under a file
  EXPECT_THROW(RegistryWriteValue(u"K", u"N", u"V"), Exception);
  fs::remove(dir_ / "plain-file");
  // With the file removed, the store path itself is created as a directory, so both reading and
  // writing must throw.
  fs::create_directories(RegistryStorePath());  // a directory where the file should be
  EXPECT_THROW(RegistryReadValue(u"K", u"N"), Exception);
  EXPECT_THROW(RegistryWriteValue(u"K", u"N", u"V"), Exception);
}

// Eight processes with no start gate race on one value. Exactly one writer-N must win, and every
// writer must report the winner.
TEST_F(RegistryTest, WriteIfEmptyKeepsTheFirstValueAcrossProcesses) {
  constexpr int kProcs = 8;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      String mine = Utf8ToString("writer-" + std::to_string(p));
      String held = RegistryWriteValueIfEmpty(u"K", u"Id", mine);
      // Every writer answers what the store holds afterwards.
      _exit(held == *RegistryReadValue(u"K", u"Id") ? 0 : 1);
    }
    kids.push_back(pid);
  }
  for (pid_t k : kids) {
    int status = 0;
    waitpid(k, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  String first = *RegistryReadValue(u"K", u"Id");
  // rfind with position 0 is a prefix test: the value starts with "writer-".
  EXPECT_EQ(first.rfind(u"writer-", 0), 0u);
  // A value is already held, so a later call returns it and ignores "late".
  EXPECT_EQ(RegistryWriteValueIfEmpty(u"K", u"Id", u"late"), first);
  RegistryWriteValue(u"K", u"Empty", u"");
  // A stored empty string counts as empty, so it is filled and the new value is returned.
  EXPECT_EQ(RegistryWriteValueIfEmpty(u"K", u"Empty", u"filled"), u"filled");
}

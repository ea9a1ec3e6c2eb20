#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/registry.h"

namespace fs = std::filesystem;

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qb-registry-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("QUILLBEX_REGISTRY", (dir_ / "registry").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QUILLBEX_REGISTRY");
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

}  // namespace

TEST_F(RegistryTest, MissingValuesReadAsDefault) {
  TRegIniFile reg;
  reg.OpenKey(u"Software\\Velquist", true);
  EXPECT_EQ(reg.ReadString(u"", u"TraceKey", u"dflt"), u"dflt");
  EXPECT_FALSE(fs::exists(RegistryStorePath()));  // reading creates nothing
}

TEST_F(RegistryTest, ValuesPersistAcrossObjectsAndKeepEveryCharacter) {
  const String tricky = u"it's\ta \\ line\nbreak Grüße \U0001F600";
  {
    TRegIniFile reg;
    reg.OpenKey(u"Software\\Velquist", true);
    reg.WriteString(u"", u"TraceKey", tricky);
    reg.WriteString(u"Sub", u"TraceKey", u"other");
  }
  TRegIniFile reg;
  reg.OpenKey(u"software\\VELQUIST\\", false);  // key paths ignore letter case
  EXPECT_EQ(reg.ReadString(u"", u"tracekey", u""), tricky);
  EXPECT_EQ(reg.ReadString(u"Sub", u"TraceKey", u""), u"other");
}

TEST_F(RegistryTest, XdgConfigHomeLocatesTheStore) {
  unsetenv("QUILLBEX_REGISTRY");
  setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  EXPECT_EQ(RegistryStorePath(), dir_ / "quillbex" / "registry");
  RegistryWriteValue(u"K", u"N", u"V");
  EXPECT_TRUE(fs::exists(dir_ / "quillbex" / "registry"));
  unsetenv("XDG_CONFIG_HOME");
}

TEST_F(RegistryTest, CorruptStoreReadsEmptyAndIsKeptAside) {
  {
    std::ofstream(RegistryStorePath()) << "garbage that is no store\n";
  }
  EXPECT_FALSE(RegistryReadValue(u"Software\\Velquist", u"TraceKey"));
  RegistryWriteValue(u"Software\\Velquist", u"TraceKey", u"new");
  EXPECT_EQ(*RegistryReadValue(u"Software\\Velquist", u"TraceKey"), u"new");
  int aside = 0;
  for (const auto& e : fs::directory_iterator(dir_)) {
    if (e.path().filename().string().find("registry.corrupt-") == 0) {
      ++aside;
      std::ifstream in(e.path());
      std::string line;
      std::getline(in, line);
      EXPECT_EQ(line, "garbage that is no store");
    }
  }
  EXPECT_EQ(aside, 1);
}

TEST_F(RegistryTest, ConcurrentWritersFromSeveralProcessesLoseNothing) {
  constexpr int kProcs = 6, kWrites = 20;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0; i < kWrites; ++i)
        RegistryWriteValue(u"K", Utf8ToString("p" + std::to_string(p) + "-" + std::to_string(i)), u"v");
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
      EXPECT_TRUE(RegistryReadValue(u"K", Utf8ToString("p" + std::to_string(p) + "-" + std::to_string(i))));
}

TEST_F(RegistryTest, UnwritableStoreRaises) {
  std::ofstream(dir_ / "plain-file") << "x";
  setenv("QUILLBEX_REGISTRY", (dir_ / "plain-file" / "registry").c_str(), 1);  // under a file
  EXPECT_THROW(RegistryWriteValue(u"K", u"N", u"V"), Exception);
  fs::remove(dir_ / "plain-file");
  fs::create_directories(RegistryStorePath());  // a directory where the file should be
  EXPECT_THROW(RegistryReadValue(u"K", u"N"), Exception);
  EXPECT_THROW(RegistryWriteValue(u"K", u"N", u"V"), Exception);
}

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
  EXPECT_EQ(first.rfind(u"writer-", 0), 0u);
  EXPECT_EQ(RegistryWriteValueIfEmpty(u"K", u"Id", u"late"), first);
  RegistryWriteValue(u"K", u"Empty", u"");
  EXPECT_EQ(RegistryWriteValueIfEmpty(u"K", u"Empty", u"filled"), u"filled");
}

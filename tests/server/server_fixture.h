// A server on a fresh database in a temporary directory, with its own registry store and a
// log file for the Echo test library.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "server/server.h"
#include "server/server_error.h"

class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("qb-server-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The 38-character text form of a GUID: braces, upper-case hex digits in groups 8-4-4-4-12.
inline bool IsGuidText(const std::string& s) {
  if (s.size() != 38 || s.front() != '{' || s.back() != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? s[i] != '-' : !((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'A' && s[i] <= 'F'))) return false;
  }
  return true;
}

/// The error a statement raises; fails the test when it raises none.
inline qb::server::ServerError ErrorOf(qb::server::Session& session, const std::string& sql) {
  try {
    session.Execute(sql);
  } catch (const qb::server::ServerError& e) {
    return e;
  }
  ADD_FAILURE() << "no error from: " << sql;
  return qb::server::ServerError(0, "");
}

class ServerTest : public ::testing::Test {
 protected:
  explicit ServerTest(std::filesystem::path library_dir = QB_TEST_LIB_DIR) : library_dir_(std::move(library_dir)) {}
  void SetUp() override {
    setenv("QUILLBEX_REGISTRY", dir_.File("registry").c_str(), 1);
    setenv("QB_ECHO_LOG", dir_.File("echo.log").c_str(), 1);
    unsetenv("QB_ECHO_STARTUP");
    server_ = std::make_unique<qb::server::Server>(dir_.File("app.db"), library_dir_);
  }
  void TearDown() override {
    server_.reset();
    unsetenv("QB_ECHO_LOG");
    unsetenv("QB_ECHO_STARTUP");
    unsetenv("QUILLBEX_REGISTRY");
  }

  ScratchDir dir_;
  std::filesystem::path library_dir_;
  std::unique_ptr<qb::server::Server> server_;
};

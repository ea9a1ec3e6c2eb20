// The database server of one process: a database file, the library directory, and the client
// sessions opened on them. Thread-safe: sessions may be opened and used on several threads.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "server/library_loader.h"
#include "server/session.h"

namespace qb::server {

/// The directory of the running quillbex binary: where Quillbex.aep is looked for by default.
std::filesystem::path DefaultLibraryDirectory();

class Server {
 public:
  Server(std::string database, std::filesystem::path library_directory)
      : database_(std::move(database)), libraries_(std::move(library_directory)) {}

  /// A new client session; its statements run on its own connection. Sessions must end
  /// before the server does.
  std::unique_ptr<Session> Connect() { return std::make_unique<Session>(libraries_, database_); }

  const std::string& database() const { return database_; }
  LibraryRegistry& libraries() { return libraries_; }

 private:
  std::string database_;
  LibraryRegistry libraries_;
};

}  // namespace qb::server

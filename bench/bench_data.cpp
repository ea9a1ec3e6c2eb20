/*
 * Places benchmark databases in a data folder. BuildOnce makes each one under a .tmp name and
 * renames it to its final path only after the build returns.
 */
#include "bench/bench_data.h"

#include <cstdlib>
#include <filesystem>

std::string BenchDataPath(const std::string& name) {
  const char* d = std::getenv("QB_BENCH_DATA");
  std::filesystem::path dir = d && *d ? d : ".";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

void BuildOnce(const std::string& path, const std::function<void(const std::string& tmp_path)>& build) {
  if (std::filesystem::exists(path)) return;
  const std::string tmp = path + ".tmp";
  // Removes leftovers of an interrupted build so that build starts on a fresh file.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(tmp + suffix);
  build(tmp);
  for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(tmp + suffix);
  std::filesystem::rename(tmp, path);
}

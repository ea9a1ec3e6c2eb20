// Where the benchmark programs keep their databases: $QB_BENCH_DATA (default: the working
// directory). A database is built once under a temporary name and renamed when complete, so an
// interrupted build is never taken for a finished one.
#pragma once

#include <functional>
#include <string>

/// The path of `name` in the benchmark data folder, which is made when missing.
std::string BenchDataPath(const std::string& name);

/// Unless `path` exists: runs `build` on a fresh temporary database file, closes it, then renames
/// it to `path` (its -wal and -shm files go: `build` must have left nothing uncommitted).
void BuildOnce(const std::string& path, const std::function<void(const std::string& tmp_path)>& build);

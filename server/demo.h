// `quillbex demo`: rebuilds DIR/demo.db with the library's procedure declarations and calls
// the procedures whose answers need no application data.
#pragma once

#include <filesystem>

#include "server/output_format.h"

namespace qb::server {

/// Answers the number of statements that failed.
int RunDemo(const std::filesystem::path& directory, const std::filesystem::path& library_directory,
            OutputFormat format);

}  // namespace qb::server

// Facts about the host process.
#pragma once

#include <optional>

#include "platform/rtl/string.h"

/// Full path of the host process's executable; an override set for tests wins.
String HostExecutablePath();
/// Replaces the answer of HostExecutablePath (nullopt restores the real one).
void SetHostExecutablePathForTesting(std::optional<String> path);

// The error the word-processing document raises; callers of the long-text routines turn it into
// an empty text or pass it on.
#pragma once

#include <stdexcept>
#include <string>

class ERtfError : public std::runtime_error {
 public:
  explicit ERtfError(const std::string& message) : std::runtime_error(message) {}
};

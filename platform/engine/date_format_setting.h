// The date format one connection reads date texts in.
#pragma once

#include <mutex>
#include <string>

namespace qb::engine {

/// The client engine's date format of one connection (AdsSetDateFormat). The connection owns
/// it; its SQL functions read it on every call, from whichever thread runs the statement.
class DateFormatSetting {
 public:
  void Set(const std::string& format) {
    std::lock_guard lock(mutex_);
    format_ = format;
  }
  std::string Get() const {
    std::lock_guard lock(mutex_);
    return format_;
  }

 private:
  mutable std::mutex mutex_;
  std::string format_ = "DD.MM.YYYY";
};

}  // namespace qb::engine

// The frame every procedure export shares: the connection's data module becomes the call's
// current data module, failures become error rows in __error, answers go to __output.
#pragma once

#include <cstdint>
#include <functional>

#include "host/dm.h"

namespace call_frame {

/// The data module of the call running on this thread; null outside a call.
Tdm1* CurrentDataModule();

/// Makes `module` the current data module for the lifetime of the scope.
class CurrentModuleScope {
 public:
  explicit CurrentModuleScope(Tdm1* module);
  ~CurrentModuleScope();
  CurrentModuleScope(const CurrentModuleScope&) = delete;
  CurrentModuleScope& operator=(const CurrentModuleScope&) = delete;

 private:
  Tdm1* previous_;
};

/// "INSERT INTO __error VALUES ( code, 'message' )" on the module's connection; the message
/// reaches the row whole, also when it holds a NUL character.
void WriteErrorRow(Tdm1& module, int64_t code, const String& message);
/// The error row for whatever exception is in flight (call only inside a catch block):
/// a driver error with its code, a broken invariant (std::logic_error) with kErrInternal,
/// anything else with kErrGeneral (1). Answers 0 when the row was written, else the
/// failure's code (the row could not reach the client).
uint32_t WriteErrorRowForCurrentException(Tdm1& module);
/// "insert into __output VALUES('value')".
void WriteSingleValue(Tdm1& module, const String& value);

/// How a procedure reports its row count.
enum class RowCount { kOneAfterLookup, kFromSteps };

/// Runs a procedure export: looks the connection's module up (5121 when unregistered, nothing
/// written), makes it current, stores 1 as row count for single-value procedures, and runs
/// `steps` inside the error frame. `steps` answers the row count for kFromSteps.
/// REQUIRES: no other call of the same connection runs (see Tdm1::CallRunning).
uint32_t RunProcedure(uint32_t ulConnectionID, uint32_t* pulNumRowsAffected, RowCount count,
                      const std::function<uint32_t(Tdm1&)>& steps);

/// The answer frame: runs `produce`; when it raises, runs `fallback` instead. Only a failure
/// of the fallback goes on to the error frame.
void AnswerFrame(const std::function<void()>& produce, const std::function<void()>& fallback);

}  // namespace call_frame

#include "host/call_frame.h"

#include <cassert>
#include <mutex>

#include "host/quillbex.h"
#include "platform/engine/errors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

namespace call_frame {

// The slot lives in the platform library: this library keeps no thread-local data that could
// outlive its unloading.
Tdm1* CurrentDataModule() { return static_cast<Tdm1*>(TDataModule::CurrentOfThread()); }

CurrentModuleScope::CurrentModuleScope(Tdm1* module) : previous_(CurrentDataModule()) {
  TDataModule::CurrentOfThread() = module;
}
CurrentModuleScope::~CurrentModuleScope() { TDataModule::CurrentOfThread() = previous_; }

namespace {

// Marks the module for the length of one call; a second call that finds it marked breaks the
// rule that calls of one connection come one after the other.
class OneCallAtATime {
 public:
  explicit OneCallAtATime(Tdm1& module) : module_(module) {
    [[maybe_unused]] const bool was_running = module_.CallRunning.exchange(true);
    assert(!was_running && "a call of this connection is already running");
  }
  ~OneCallAtATime() { module_.CallRunning = false; }
  OneCallAtATime(const OneCallAtATime&) = delete;
  OneCallAtATime& operator=(const OneCallAtATime&) = delete;

 private:
  Tdm1& module_;
};

// Closes tblInput and tblOutput when the call ends, however it ends: the next call opens them
// afresh on its own __input and __output, and an appended row that was not posted goes.
class CallTablesCloser {
 public:
  explicit CallTablesCloser(Tdm1& module) : module_(module) {}
  ~CallTablesCloser() {
    for (TAdsTable* table : {module_.tblInput.get(), module_.tblOutput.get()}) {
      try {
        table->Close();
      } catch (...) {
        // Closing releases memory only; nothing of it reaches the client.
      }
    }
  }
  CallTablesCloser(const CallTablesCloser&) = delete;
  CallTablesCloser& operator=(const CallTablesCloser&) = delete;

 private:
  Tdm1& module_;
};

}  // namespace

void WriteErrorRow(Tdm1& module, int64_t code, const String& message) {
  // The message is bound rather than written as a literal: SQLite ends a statement at a NUL byte,
  // and a message that quotes odd input may hold one.
  qb::engine::Connection& engine = module.DataConn->Engine();
  std::lock_guard lock(engine.mutex());
  qb::engine::Statement row = engine.Prepare(u"INSERT INTO __error VALUES ( " + IntToStr(code) + u", ? )");
  row.BindText(1, StringToUtf8(message));
  row.Run();
}

uint32_t WriteErrorRowForCurrentException(Tdm1& module) {
  using qb::engine::kErrGeneral;
  uint32_t code = kErrGeneral;
  try {
    try {
      throw;
    } catch (const EADSDatabaseError& e) {
      code = e.ACEErrorCode;
      WriteErrorRow(module, e.ACEErrorCode, e.Message());
    } catch (const Exception& e) {
      WriteErrorRow(module, kErrGeneral, e.Message());
    } catch (const std::logic_error& e) {
      // A broken invariant of our own: the client must not take it for an error of its own.
      code = qb::engine::kErrInternal;
      WriteErrorRow(module, code, Utf8ToString(e.what()));
    } catch (const std::exception& e) {
      WriteErrorRow(module, kErrGeneral, Utf8ToString(e.what()));
    } catch (...) {
      WriteErrorRow(module, kErrGeneral, u"Unbekannter Fehler");
    }
    return 0;
  } catch (...) {
    // The row cannot reach the client: the result carries the failure instead.
    return code ? code : kErrGeneral;
  }
}

void WriteSingleValue(Tdm1& module, const String& value) {
  module.DataConn->Execute(u"insert into __output VALUES(" + QuotedStr(value) + u")");
}

uint32_t RunProcedure(uint32_t ulConnectionID, uint32_t* pulNumRowsAffected, RowCount count,
                      const std::function<uint32_t(Tdm1&)>& steps) {
  Tdm1* module = nullptr;
  try {
    if (!AEPSessionMgr) return qb::engine::kErrMisuse;
    module = AEPSessionMgr->GetDM(int32_t(ulConnectionID));
  } catch (const EADSDatabaseError& e) {
    return e.ACEErrorCode;
  } catch (...) {
    return qb::engine::kErrGeneral;
  }
  OneCallAtATime serial(*module);
  CurrentModuleScope scope(module);
  CallTablesCloser closer(*module);
  if (count == RowCount::kOneAfterLookup && pulNumRowsAffected) *pulNumRowsAffected = 1;
  try {
    uint32_t rows = steps(*module);
    if (count == RowCount::kFromSteps && pulNumRowsAffected) *pulNumRowsAffected = rows;
    return 0;
  } catch (...) {
    return WriteErrorRowForCurrentException(*module);
  }
}

void AnswerFrame(const std::function<void()>& produce, const std::function<void()>& fallback) {
  try {
    produce();
  } catch (...) {
    fallback();
  }
}

}  // namespace call_frame

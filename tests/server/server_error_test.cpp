// What the server answers and prints for each kind of failure: a client's error keeps its code,
// a fault of the server's own code is printed as one.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/engine/errors.h"
#include "platform/rtl/exceptions.h"
#include "server/script_runner.h"
#include "server/server_error.h"

namespace {

using qb::server::ServerError;

// The inner catch-all hands whatever was raised to RethrowAsServerError, and the outer catch takes
// the ServerError that comes out.
ServerError Answered(const std::function<void()>& raise) {
  try {
    try {
      raise();
    } catch (...) {
      qb::server::RethrowAsServerError();
    }
  } catch (const ServerError& e) {
    return e;
  }
  // Reached only when raise throws nothing, which fails the test.
  ADD_FAILURE() << "nothing was raised";
  return ServerError(0, "");
}

TEST(ServerErrorTest, EachKindOfFailureGetsTheCodeOfItsClass) {
  struct Case {
    const char* kind;
    std::function<void()> raise;
    int64_t code;
    const char* message;  // nullptr: the standard library's own text
  } cases[] = {
      {"server", [] { throw ServerError(qb::engine::kErrArgumentCount, "two, not three"); },
       qb::engine::kErrArgumentCount, "two, not three"},
      {"driver", [] { throw EADSDatabaseError(qb::engine::kErrTableNotFound, u"Tabelle nicht gefunden: X"); },
       qb::engine::kErrTableNotFound, "Tabelle nicht gefunden: X"},
      {"class library", [] { throw EConvertError(u"'x' ist kein gültiges Datum"); }, qb::engine::kErrGeneral,
       "'x' ist kein gültiges Datum"},
      {"environment", [] { throw std::runtime_error("disk full"); }, qb::engine::kErrGeneral, "disk full"},
      {"broken invariant", [] { throw std::logic_error("cursor past its batch"); }, qb::engine::kErrInternal,
       "cursor past its batch"},
      {"standard library's check", [] { (void)std::vector<int>().at(3); }, qb::engine::kErrInternal, nullptr},
      {"unknown kind", [] { throw 42; }, qb::engine::kErrInternal, "an exception of an unknown kind"},
  };
  // Server and driver errors keep their own codes. Class library errors and runtime_error map to
  // kErrGeneral. logic_error, at() out of range and a thrown non-exception map to kErrInternal.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ServerError e = Answered(c.raise);
    EXPECT_EQ(e.code(), c.code);
    // The standard library's own text for at() differs between implementations, so it is not
    // compared.
    if (c.message) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(ServerErrorTest, AnInternalErrorIsPrintedAsNoFaultOfTheStatement) {
  std::ostringstream client, internal;
  qb::server::PrintError(client, qb::engine::kErrGeneral, "'x' ist kein gültiges Datum");
  // kErrInternal is printed with an "Internal" prefix and a note that the statement is not at
  // fault, while kErrGeneral prints plainly as Error 1.
  qb::server::PrintError(internal, qb::engine::kErrInternal, "cursor past its batch");
  EXPECT_EQ(client.str(), "Error 1: 'x' ist kein gültiges Datum\n");
  EXPECT_EQ(internal.str(), "Internal error 7399: cursor past its batch (a fault of quillbex, not of the statement)\n");
}

}  // namespace

// The two statements the server answers itself:
//   CREATE PROCEDURE name ( param type [OUTPUT], ... ) FUNCTION export IN LIBRARY lib
//   EXECUTE PROCEDURE name ( literal, ... )
// Names may be [bracketed]; types are the engine's column types (Char(38), Memo, Blob, ...);
// literals are 'text' (apostrophes doubled), numbers, NULL and X'hex' blobs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::server {

struct ProcedureParam {
  std::string name;
  std::string type;  // as the dialect's CREATE TABLE takes it: "Char(38)", "Memo"
  bool output = false;
};

struct ProcedureDecl {
  std::string name;
  std::vector<ProcedureParam> params;
  std::string export_name;
  std::string library;

  std::vector<const ProcedureParam*> Inputs() const;
  std::vector<const ProcedureParam*> Outputs() const;
};

struct Literal {
  enum class Kind { kNull, kInteger, kReal, kText, kBlob };
  Kind kind = Kind::kNull;
  int64_t integer = 0;
  double real = 0;
  std::string text;  // UTF-8 for kText, bytes for kBlob
};

struct ProcedureCall {
  std::string name;
  std::vector<Literal> args;
};

enum class StatementKind { kCreateProcedure, kExecuteProcedure, kOther };

/// Which of the server's statements `sql` is, by its first two words (comments skipped).
StatementKind ClassifyStatement(std::string_view sql);

/// Raise ServerError(engine::kErrProcedureSyntax) saying what was expected where.
ProcedureDecl ParseCreateProcedure(std::string_view sql);
ProcedureCall ParseExecuteProcedure(std::string_view sql);

}  // namespace qb::server

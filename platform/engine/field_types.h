// Column types of the engine: the xBase family, their engine codes and their storage.
//
// A column's type and width live in the column's declared type inside SQLite, in a canonical
// form that also gives SQLite the right affinity: "CHAR(10)", "MEMO TEXT", "LOGICAL INTEGER",
// "DATE TEXT", "NUMERIC(10,2)" ... So plain SQLite clients see ordinary columns and we read
// the catalog back with PRAGMA table_xinfo.
//
// Storage: character columns as TEXT without trailing blanks; memo as TEXT; blob, binary,
// image and raw as BLOB; numbers as INTEGER or REAL; logical as INTEGER 0/1; dates as
// 'YYYY-MM-DD', times as 'HH:MM:SS.mmm', timestamps as 'YYYY-MM-DD HH:MM:SS.mmm'; NULL is empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb::engine {

/// Engine type codes 1 to 28, in the client engine's order.
enum class AdsType : int {
  Logical = 1, Numeric, Date, String, Memo, Binary, Image, VarChar, CompactDate, Double,
  Integer, ShortInt, Time, Timestamp, AutoInc, Raw, CurDouble, Money, Reserved1, CIString,
  RowVersion, ModTime, VarCharFox, VarBinaryFox, System, NChar, NVarChar, NMemo
};

/// How a value of the type is kept in SQLite.
enum class Storage { Text, Memo, Blob, Integer, Real, Logical, Date, Time, Timestamp };

struct ColumnType {
  AdsType type = AdsType::String;
  int width = 0;     // declared width (characters for text types); bytes otherwise
  int decimals = 0;  // NUMERIC(w,d)
};

Storage StorageOf(AdsType type);
/// True for the types whose values are blank-padded texts of fixed width.
bool IsFixedText(AdsType type);
/// Bytes the type takes in a record (the record length sums them).
int RecordWidth(const ColumnType& column);

/// The widest column the engine holds: 65530 characters (bytes for the byte types, digits for
/// numbers), as the xBase family's tables.
inline constexpr int kMaxColumnWidth = 65530;

/// A width or number of decimals as written in a column type ("8000"): a whole number from
/// `least` (1 for widths, 0 for decimals) to kMaxColumnWidth; nullopt for anything else, such as
/// 0, a sign, a fraction or a number that does not fit.
std::optional<int> ParseColumnWidth(std::string_view text, int least);

/// Maps a type as the system writes it in CREATE TABLE ("Char(  8000\t )", "memo", "Logical",
/// "Numeric(10,2)") to a column type; nullopt for an unknown type name. `name` is the type
/// word, `args` the numbers in parentheses (-1 when absent).
std::optional<ColumnType> ColumnTypeFromSql(std::string_view name, int arg1, int arg2);
/// The canonical declared type for SQLite ("CHAR(10)", "MEMO TEXT", ...).
std::string DeclaredType(const ColumnType& column);
/// Reads a declared type back (ours, or an ordinary SQLite one: INTEGER, TEXT, REAL, BLOB ...).
ColumnType ColumnTypeFromDeclared(std::string_view declared);
/// Whether SQLite gives a column of that declared type TEXT affinity (it names CHAR, CLOB or
/// TEXT and not INT), so that it stores every value as TEXT, BLOB or NULL.
bool HasTextAffinity(std::string_view declared);
/// Upper-case type name as the engine reports it ("CHAR", "MEMO", ...).
const char* TypeName(AdsType type);

}  // namespace qb::engine

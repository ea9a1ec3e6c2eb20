/*
 * Maps engine type codes, the type names the dialect accepts and the declared types kept in SQLite
 * onto each other through one table indexed by code. ColumnTypeFromSql turns a type word and its
 * numbers into a ColumnType, DeclaredType writes it as canonical text, and ColumnTypeFromDeclared
 * parses that text back. Declarations written by others fall back to SQLite's affinity words.
 */
#include "platform/engine/field_types.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace qb::engine {

namespace {

struct TypeInfo {
  AdsType type;
  const char* name;       // canonical name, first word of the declared type
  const char* affinity;   // appended so SQLite keeps the value as we store it; "" = none needed
  Storage storage;
  int fixed_width;        // record width when the type has no declared width
};

// One row per code from 1 to 28, in AdsType order, because Info finds a type at code minus one:
// moving a row shifts every lookup. An empty affinity leaves SQLite to derive one from the name
// alone.
constexpr TypeInfo kTypes[] = {
    {AdsType::Logical, "LOGICAL", "INTEGER", Storage::Logical, 1},
    {AdsType::Numeric, "NUMERIC", "", Storage::Real, 0},
    {AdsType::Date, "DATE", "TEXT", Storage::Date, 4},
    {AdsType::String, "CHAR", "", Storage::Text, 0},
    {AdsType::Memo, "MEMO", "TEXT", Storage::Memo, 9},
    {AdsType::Binary, "BINARY", "BLOB", Storage::Blob, 9},
    {AdsType::Image, "IMAGE", "BLOB", Storage::Blob, 9},
    {AdsType::VarChar, "VARCHAR", "", Storage::Memo, 0},
    {AdsType::CompactDate, "COMPACTDATE", "TEXT", Storage::Date, 4},
    {AdsType::Double, "DOUBLE", "", Storage::Real, 8},
    {AdsType::Integer, "INTEGER", "", Storage::Integer, 4},
    {AdsType::ShortInt, "SHORTINT", "", Storage::Integer, 2},
    {AdsType::Time, "TIME", "TEXT", Storage::Time, 4},
    {AdsType::Timestamp, "TIMESTAMP", "TEXT", Storage::Timestamp, 8},
    {AdsType::AutoInc, "AUTOINC", "INTEGER", Storage::Integer, 4},
    {AdsType::Raw, "RAW", "BLOB", Storage::Blob, 0},
    {AdsType::CurDouble, "CURDOUBLE", "REAL", Storage::Real, 8},
    {AdsType::Money, "MONEY", "REAL", Storage::Real, 8},
    {AdsType::Reserved1, "LONGLONG", "INTEGER", Storage::Integer, 8},
    {AdsType::CIString, "CICHAR", "", Storage::Text, 0},
    {AdsType::RowVersion, "ROWVERSION", "INTEGER", Storage::Integer, 8},
    {AdsType::ModTime, "MODTIME", "TEXT", Storage::Timestamp, 8},
    {AdsType::VarCharFox, "VARCHARFOX", "TEXT", Storage::Text, 0},
    {AdsType::VarBinaryFox, "VARBINARYFOX", "BLOB", Storage::Blob, 0},
    {AdsType::System, "SYSTEM", "BLOB", Storage::Blob, 0},
    {AdsType::NChar, "NCHAR", "", Storage::Text, 0},
    {AdsType::NVarChar, "NVARCHAR", "", Storage::Memo, 0},
    {AdsType::NMemo, "NMEMO", "TEXT", Storage::Memo, 9},
};

// Requires a code from 1 to 28: Logical (1) reads kTypes[0].
const TypeInfo& Info(AdsType type) { return kTypes[int(type) - 1]; }

// Type names the dialect accepts, beyond the canonical ones.
struct Alias {
  const char* name;
  AdsType type;
};
constexpr Alias kAliases[] = {
    {"CHARACTER", AdsType::String}, {"STRING", AdsType::String}, {"BLOB", AdsType::Binary},
    {"INT", AdsType::Integer},      {"SHORT", AdsType::ShortInt}, {"SMALLINT", AdsType::ShortInt},
    {"FLOAT", AdsType::Double},     {"REAL", AdsType::Double},   {"BOOLEAN", AdsType::Logical},
    {"BOOL", AdsType::Logical},     {"DATETIME", AdsType::Timestamp}, {"TEXT", AdsType::Memo},
    {"CISTRING", AdsType::CIString}, {"CURRENCY", AdsType::Money}, {"BIGINT", AdsType::Reserved1},
    {"VARBINARY", AdsType::VarBinaryFox}, {"NUMBER", AdsType::Numeric}, {"DECIMAL", AdsType::Numeric},
    {"LONGLONG", AdsType::Reserved1},
};

std::string Upper(std::string_view s) {
  std::string u(s);
  // Each byte goes through unsigned char, since std::toupper on a negative char value is
  // undefined.
  for (auto& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Expects an upper-case word; canonical names are tried before aliases, so REAL reaches Double
// only through its alias.
std::optional<AdsType> TypeByName(const std::string& upper) {
  for (const auto& t : kTypes)
    if (upper == t.name) return t.type;
  for (const auto& a : kAliases)
    if (upper == a.name) return a.type;
  return std::nullopt;
}

bool NeedsWidth(AdsType t) {
  return t == AdsType::String || t == AdsType::CIString || t == AdsType::NChar ||
         t == AdsType::VarChar || t == AdsType::NVarChar || t == AdsType::Raw ||
         t == AdsType::VarCharFox || t == AdsType::VarBinaryFox || t == AdsType::Numeric;
}

}  // namespace

Storage StorageOf(AdsType type) { return Info(type).storage; }

bool IsFixedText(AdsType type) {
  return type == AdsType::String || type == AdsType::CIString || type == AdsType::NChar;
}

// A fixed width wins. Otherwise NCHAR takes two bytes per character (NCHAR(10) takes 20), VARCHAR
// and NVARCHAR take 9, and the rest their declared width (CHAR(10) takes 10).
int RecordWidth(const ColumnType& c) {
  int fixed = Info(c.type).fixed_width;
  if (fixed) return fixed;
  if (c.type == AdsType::NChar) return c.width * 2;
  if (c.type == AdsType::VarChar || c.type == AdsType::NVarChar) return 9;
  return c.width;
}

std::optional<int> ParseColumnWidth(std::string_view text, int least) {
  // Nine digits at most keep value * 10 within int before the range check; "8000" with least 1
  // gives 8000, "0" gives nullopt.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < least || value > kMaxColumnWidth) return std::nullopt;
  return value;
}

std::optional<ColumnType> ColumnTypeFromSql(std::string_view name, int arg1, int arg2) {
  auto type = TypeByName(Upper(name));
  if (!type) return std::nullopt;
  ColumnType c{*type, 0, 0};
  if (NeedsWidth(c.type)) {
    // Absent or non-positive numbers take defaults: a bare "Numeric" becomes NUMERIC(10,0), a bare
    // "Char" CHAR(1).
    c.width = arg1 > 0 ? arg1 : (c.type == AdsType::Numeric ? 10 : 1);
    if (c.type == AdsType::Numeric) c.decimals = arg2 > 0 ? arg2 : 0;
  } else {
    // Types without a declared width take their fixed width, so "Logical" gets 1.
    c.width = Info(c.type).fixed_width;
  }
  return c;
}

// {Numeric,10,2} gives "NUMERIC(10,2)", {Memo} gives "MEMO TEXT", {Logical} gives "LOGICAL
// INTEGER".
std::string DeclaredType(const ColumnType& c) {
  const TypeInfo& info = Info(c.type);
  std::string out = info.name;
  if (*info.affinity) out += std::string(" ") + info.affinity;
  if (NeedsWidth(c.type)) {
    out += '(';
    out += std::to_string(c.width);
    if (c.type == AdsType::Numeric) {
      out += ',';
      out += std::to_string(c.decimals);
    }
    out += ')';
  }
  return out;
}

ColumnType ColumnTypeFromDeclared(std::string_view declared) {
  std::string u = Upper(declared);
  size_t i = 0;
  while (i < u.size() && (std::isalnum(static_cast<unsigned char>(u[i])) || u[i] == '_')) ++i;
  std::string word = u.substr(0, i);
  int a1 = -1, a2 = -1;
  // strtol skips leading blanks, so "CHAR(  8000 )" gives 8000; without parentheses both numbers
  // stay -1 and take the defaults.
  if (size_t p = u.find('('); p != std::string::npos) {
    const char* s = u.c_str() + p + 1;
    char* end;
    a1 = int(std::strtol(s, &end, 10));
    if (const char* comma = std::strchr(end, ','); comma) a2 = int(std::strtol(comma + 1, nullptr, 10));
  }
  if (auto c = ColumnTypeFromSql(word, a1, a2)) return *c;
  // Ordinary SQLite declarations, by SQLite's own affinity rules.
  if (u.find("INT") != std::string::npos) return {AdsType::Integer, 4, 0};
  if (u.find("CHAR") != std::string::npos || u.find("CLOB") != std::string::npos ||
      u.find("TEXT") != std::string::npos)
    return {AdsType::Memo, 9, 0};
  // Any other unknown name, such as "FLOAT8", becomes Double.
  if (u.empty() || u.find("BLOB") != std::string::npos) return {AdsType::Binary, 9, 0};
  return {AdsType::Double, 8, 0};
}

bool HasTextAffinity(std::string_view declared) {
  std::string u = Upper(declared);
  // "CHAR(10)" and "MEMO TEXT" give true, "LOGICAL INTEGER" false.
  if (u.find("INT") != std::string::npos) return false;
  return u.find("CHAR") != std::string::npos || u.find("CLOB") != std::string::npos ||
         u.find("TEXT") != std::string::npos;
}

// The table's name can differ from the enumerator: Reserved1 reports "LONGLONG".
const char* TypeName(AdsType type) { return Info(type).name; }

}  // namespace qb::engine

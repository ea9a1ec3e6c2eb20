/*
 * Translates one statement of the dialect into SQLite text, working on tokens rather than
 * characters. Tokenize splits the text into words, quoted names, string literals, numbers and
 * punctuation, each carrying the blanks and comments before it, so Join can rebuild any stretch
 * nearly as written. TranslateTokens pads the tokens, normalizes table names in FROM lists,
 * refuses ATTACH, DETACH and VACUUM INTO, and hands CREATE TABLE, INSERT, UPDATE, index tags and
 * DROP TABLE to their builders; other statements are joined back unchanged. TranslateSql adds a
 * second pass that swaps long literals for parameters, while SplitStatements and ImmediateBegin
 * scan raw text on their own.
 */
#include "platform/engine/sql_dialect.h"

#include <cctype>
#include <utility>

#include "platform/engine/errors.h"

namespace qb::engine {

namespace {

// kQuoted holds an identifier already in SQLite's double-quoted form, kString a single-quoted
// literal with its quotes, and kEnd closes every token list.
enum class Tok { kWord, kQuoted, kString, kNumber, kPunct, kEnd };

struct Token {
  Tok kind;
  std::string text;  // as written (words keep their case)
  std::string space; // white space and comments before it
};

// Bytes from 0x80 up count as word characters, so UTF-8 letters stay inside one name; '#' and '$'
// do too, so "#tmp" reads as a single word.
bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Being noreturn lets Closing and the builders end on it without returning a value.
[[noreturn]] void Unsupported(const std::string& what) { Raise(kErrUnsupportedSql, what); }

DialectStatement Plain(std::string sql) {
  DialectStatement st;
  st.sql = std::move(sql);
  return st;
}

// Reads the whole statement up front; the final kEnd token keeps any trailing blanks and comments,
// so Join over the full range gives them back.
std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  std::string space;
  while (true) {
    size_t start = i;
    i = SkipBlanksAndComments(s, i);
    space.assign(s.substr(start, i - start));
    if (i >= s.size()) {
      out.push_back({Tok::kEnd, "", space});
      return out;
    }
    char c = s[i];
    size_t b = i;
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      char close = c == '[' ? ']' : c;
      ++i;
      while (true) {
        // Long literals (whole documents) are skipped up to the next closing character in one step.
        size_t next = s.find(close, i);
        i = next == std::string_view::npos ? s.size() : next;
        // Positions are reported from 1: a literal opening at offset 0 is position 1.
        if (i >= s.size()) Unsupported("Unterminated literal or identifier at position " + std::to_string(b + 1));
        if (s[i] == close) {
          // A doubled closing character is an escape, as in 'it''s', and the search goes on after
          // it; brackets have no escape, so the first ']' ends "[a]]".
          if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      std::string text(s.substr(b, i - b));
      // String literals keep their quotes and doubled quotes exactly as written.
      if (c == '\'') {
        out.push_back({Tok::kString, std::move(text), space});
      } else {
        // Every identifier quoting becomes SQLite's "double quotes".
        std::string inner = text.substr(1, text.size() - 2);
        if (c == '"') {
          out.push_back({Tok::kQuoted, text, space});
        } else {
          // Bracket and backtick contents are unquoted first, with a doubled backtick read as one
          // (`a``b` names a`b), and then re-quoted by QuoteIdent.
          std::string unq;
          for (size_t k = 0; k < inner.size(); ++k) {
            if (c == '`' && inner[k] == '`' && k + 1 < inner.size() && inner[k + 1] == '`') ++k;
            unq.push_back(inner[k]);
          }
          out.push_back({Tok::kQuoted, QuoteIdent(unq), space});
        }
      }
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
      // Letters and dots run into the number, so 1e5, 0x1F and 1.5 are single tokens, while the
      // '-' of 1e-5 ends one; Join puts the pieces back together unchanged.
      out.push_back({Tok::kNumber, std::string(s.substr(b, i - b)), space});
    } else if (IsWordChar(c)) {
      while (i < s.size() && IsWordChar(s[i])) ++i;
      std::string w(s.substr(b, i - b));
      // A word led by '#' names a temporary table and is quoted at once, since SQLite does not
      // accept '#' in a bare name; CreateTable later looks for the '#' in its unquoted name.
      if (w[0] == '#')
        out.push_back({Tok::kQuoted, QuoteIdent(w), space});
      else
        out.push_back({Tok::kWord, w, space});
    } else {
      // Two-character operators stay together so the output keeps them intact.
      static const char* kOps[] = {"<=", ">=", "<>", "!=", "==", "||", "<<", ">>"};
      // Any other character, including ';', '(' and ',', becomes a one-character punctuation token
      // unless it starts one of the listed pairs.
      size_t len = 1;
      for (const char* op : kOps)
        if (s.substr(i, 2) == op) len = 2;
      i += len;
      out.push_back({Tok::kPunct, std::string(s.substr(b, len)), space});
    }
  }
}

std::string Upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Only unquoted words match, so a column named "FROM" in quotes is never taken for the keyword;
// `word` must be given in upper case.
bool Is(const Token& t, const char* word) { return t.kind == Tok::kWord && Upper(t.text) == word; }
bool IsP(const Token& t, const char* p) { return t.kind == Tok::kPunct && t.text == p; }

// Unquoted name of an identifier token.
std::string NameOf(const Token& t) {
  // Words pass through as written; quoted names lose their outer quotes and each doubled quote
  // inside becomes one, so "a""b" gives a"b.
  if (t.kind != Tok::kQuoted) return t.text;
  std::string out;
  for (size_t i = 1; i + 1 < t.text.size(); ++i) {
    out.push_back(t.text[i]);
    if (t.text[i] == '"') ++i;
  }
  return out;
}

// Rebuilds the text of tokens from `from` up to but not including `to`; the size is summed first
// so one allocation holds even a document-sized literal.
std::string Join(const std::vector<Token>& toks, size_t from, size_t to) {
  std::string out;
  size_t size = 1;
  for (size_t i = from; i < to && i < toks.size(); ++i) size += toks[i].space.size() + toks[i].text.size();
  out.reserve(size);
  for (size_t i = from; i < to && i < toks.size(); ++i) {
    // White space inside is kept as written; before the first token it shrinks to one blank,
    // and the statement itself starts without any.
    if (i != from)
      out += toks[i].space;
    else if (!toks[i].space.empty() && from != 0)
      out += ' ';
    out += toks[i].text;
  }
  return out;
}

// Index of the token closing the parenthesis at `open`.
size_t Closing(const std::vector<Token>& t, size_t open) {
  // `open` must be a '(' token; counting depth returns the ')' that brings it back to zero, so for
  // ( a ( b ) ) the last token is found, and reaching kEnd first raises.
  int depth = 0;
  for (size_t i = open; i < t.size(); ++i) {
    if (IsP(t[i], "(")) ++depth;
    if (IsP(t[i], ")") && --depth == 0) return i;
    if (t[i].kind == Tok::kEnd) break;
  }
  Unsupported("Unbalanced parentheses");
}

bool IsName(const Token& t) { return t.kind == Tok::kWord || t.kind == Tok::kQuoted; }

// Reads a possibly schema-qualified table name at i; returns its unquoted last part.
std::string TableNameAt(const std::vector<Token>& t, size_t& i) {
  // Relies on the kEnd padding, since it looks one token past each '.'; main.T returns T and
  // leaves i just after T.
  if (!IsName(t[i])) Unsupported("Table name expected near '" + t[i].text + "'");
  std::string name = NameOf(t[i++]);
  while (IsP(t[i], ".") && IsName(t[i + 1])) {
    name = NameOf(t[i + 1]);
    i += 2;
  }
  return name;
}

// Table names after FROM and JOIN (and after the commas of a FROM list) follow the rule
// CREATE TABLE and INSERT use, so "[K.ADT]" names table K in every kind of statement.
void NormalizeSourceTables(std::vector<Token>& t) {
  // Keywords that end a FROM list, but only when met at that list's own depth.
  static const char* kFromEnds[] = {"WHERE", "GROUP", "ORDER", "LIMIT", "HAVING", "UNION", "EXCEPT", "INTERSECT",
                                    "WINDOW", "SET", "RETURNING", "VALUES", "SELECT"};
  // In SELECT * FROM a, b WHERE x IN (SELECT y FROM c) tables a, b and c are normalized: WHERE
  // ends the outer list at depth 0, the inner FROM opens its own at depth 1, and the ')' dropping
  // below 1 ends it.
  int depth = 0;
  int from_depth = -1;  // the depth of the FROM list being read, -1 outside one
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (IsP(t[i], "(")) ++depth;
    if (IsP(t[i], ")") && --depth < from_depth) from_depth = -1;
    for (const char* end : kFromEnds)
      if (Is(t[i], end) && depth == from_depth) from_depth = -1;
    bool from = Is(t[i], "FROM") || Is(t[i], "JOIN");
    if (from) from_depth = depth;
    if (!from && !(IsP(t[i], ",") && depth == from_depth)) continue;
    Token& name = t[i + 1];
    // Names followed by '.' or '(' are left alone, being qualified names or table functions.
    if (!IsName(name) || IsP(t[i + 2 < t.size() ? i + 2 : i + 1], ".") || IsP(t[i + 2 < t.size() ? i + 2 : i + 1], "("))
      continue;
    std::string normal = NormalizeTableName(NameOf(name));
    // The token is replaced only when normalization changes the name, and it keeps its leading
    // blanks.
    if (normal != NameOf(name)) name = {Tok::kQuoted, QuoteIdent(normal), name.space};
  }
}

// Rewrites the head and each column definition of a CREATE TABLE; a statement without a column
// list, such as CREATE TABLE x AS SELECT ..., keeps its text after the name as written.
DialectStatement CreateTable(const std::vector<Token>& t, size_t name_at, bool temp_keyword) {
  size_t i = name_at;
  bool if_not_exists = false;
  if (Is(t[i], "IF") && Is(t[i + 1], "NOT") && Is(t[i + 2], "EXISTS")) {
    if_not_exists = true;
    i += 3;
  }
  size_t table_tok = i;
  std::string table = TableNameAt(t, i);
  // A '#' name makes a temporary table even without TEMP; a lone "#" does not.
  bool temporary = temp_keyword || (table.size() > 1 && table[0] == '#');
  // A one-token name is normalized and quoted; a qualified one is copied as written.
  std::string out = std::string("CREATE ") + (temporary ? "TEMP " : "") + "TABLE " +
                    (if_not_exists ? "IF NOT EXISTS " : "") +
                    (table_tok + 1 == i ? QuoteIdent(NormalizeTableName(table)) : Join(t, table_tok, i));
  if (!IsP(t[i], "(")) return Plain(out + Join(t, i, t.size()));
  size_t close = Closing(t, i);
  out += " (";
  // Column definitions: name type [ (n [, m]) ] rest..., separated by commas at depth 1.
  size_t k = i + 1;
  bool first = true;
  // Each pass handles one item of the list, which ends at the next comma outside nested
  // parentheses.
  while (k < close) {
    size_t end = k;
    int depth = 0;
    while (end < close && !(depth == 0 && IsP(t[end], ","))) {
      if (IsP(t[end], "(")) ++depth;
      if (IsP(t[end], ")")) --depth;
      ++end;
    }
    if (!first) out += ",";
    first = false;
    static const char* kConstraints[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"};
    bool constraint = false;
    for (const char* c : kConstraints) constraint = constraint || Is(t[k], c);
    // Table constraints, items of a single token and items whose second token is not a name are
    // copied unchanged.
    if (constraint || end == k + 1 || !IsName(t[k + 1])) {
      out += Join(t, k, end);
    } else {
      std::string type_word = t[k + 1].text;
      size_t after = k + 2;
      // -1 marks a width or decimal count that was not given.
      int a1 = -1, a2 = -1;
      if (after < end && IsP(t[after], "(")) {
        size_t c = Closing(t, after);
        // The type's parentheses must close inside this item.
        if (c > end) Unsupported("Bad column type");
        auto number = [&](size_t at, const char* role, int least) {
          if (at >= c || t[at].kind != Tok::kNumber) Unsupported("Column width expected for " + type_word);
          auto value = ParseColumnWidth(t[at].text, least);
          if (!value)
            Unsupported("Column " + NameOf(t[k]) + " " + type_word + ": " + role + " " + t[at].text +
                        " is not allowed (" + std::to_string(least) + " to " + std::to_string(kMaxColumnWidth) + ")");
          return *value;
        };
        // Numeric(10,2) gives a1 = 10 and a2 = 2; a width must be at least 1, a decimal count at
        // least 0.
        a1 = number(after + 1, "width", 1);
        if (IsP(t[after + 2], ",")) a2 = number(after + 3, "decimals", 0);
        after = c + 1;
      }
      auto type = ColumnTypeFromSql(type_word, a1, a2);
      if (!type) Unsupported("Unknown column type '" + type_word + "' for column " + NameOf(t[k]));
      out += " " + QuoteIdent(NameOf(t[k])) + " " + DeclaredType(*type);
      // Case-insensitive character columns compare through SQLite's NOCASE collation.
      if (type->type == AdsType::CIString) out += " COLLATE NOCASE";
      // Whatever follows the type, such as NOT NULL or DEFAULT, is kept after one blank.
      out += Join(t, after, end).empty() ? "" : " " + Join(t, after, end);
    }
    k = end + 1;
  }
  // Text after the closing parenthesis, such as WITHOUT ROWID or ';', is kept.
  out += ")" + Join(t, close + 1, t.size());
  return Plain(out);
}

// qb_store() around a value for a column of the given type.
std::string Stored(const ColumnType& type, const std::string& expr) {
  // A Date column turns v1 into qb_store('D',v1); a type without a store letter returns the
  // expression itself.
  char kind = StoreKind(type);
  if (!kind) return expr;
  return std::string("qb_store('") + kind + "'," + expr + ")";
}

// The table an INSERT or UPDATE writes, and the statement's text up to and including its name
// (a plain name is written as the catalog knows it). Leaves `i` after the name.
std::pair<std::optional<TableInfo>, std::string> TargetTable(const std::vector<Token>& t, size_t& i,
                                                             const Catalog& catalog) {
  // The catalog is searched by the last part of the name; a one-token name is written with the
  // catalog's spelling, or normalized when the catalog does not know it.
  size_t table_tok = i;
  std::string table = TableNameAt(t, i);
  auto info = catalog.Find(table);
  std::string head = Join(t, 0, table_tok) + " " +
                     (table_tok + 1 == i ? QuoteIdent(info ? info->name : NormalizeTableName(table)) : Join(t, table_tok, i));
  return {std::move(info), std::move(head)};
}

// Statements on unknown tables pass through, and so do DEFAULT VALUES and inserts where no target
// column needs qb_store.
DialectStatement Insert(const std::vector<Token>& t, size_t verb_end, const Catalog& catalog) {
  size_t i = verb_end;
  auto [info, head] = TargetTable(t, i, catalog);
  if (!info) return Plain(head + Join(t, i, t.size()));
  std::vector<const ColumnInfo*> targets;
  std::string column_list;
  if (IsP(t[i], "(")) {
    size_t close = Closing(t, i);
    // Every name in an explicit column list must exist in the catalog, otherwise kErrSql is raised
    // naming the column and the table.
    for (size_t k = i + 1; k < close; ++k) {
      if (IsP(t[k], ",")) continue;
      int pos = info->Find(NameOf(t[k]));
      if (pos < 0) Raise(kErrSql, "Spalte nicht gefunden: " + NameOf(t[k]) + " in " + info->name);
      targets.push_back(&info->columns[size_t(pos)]);
    }
    column_list = Join(t, i, close + 1);
    i = close + 1;
  } else {
    // Without a column list the values fill all catalog columns in their order.
    for (const auto& c : info->columns) targets.push_back(&c);
  }
  bool any = false;
  for (auto* c : targets) any = any || StoreKind(c->type);
  if (!any || Is(t[i], "DEFAULT")) return Plain(head + column_list + Join(t, i, t.size()));
  // The rewritten form always names its columns, so a list is built from the targets when none was
  // written.
  if (column_list.empty()) {
    column_list = " (";
    for (size_t k = 0; k < targets.size(); ++k) column_list += (k ? "," : "") + QuoteIdent(targets[k]->name);
    column_list += ")";
  }
  // WITH __qb_v(v1..vn) AS (<values or select>) INSERT INTO t (cols) SELECT qb_store(...) FROM __qb_v
  std::string names, values;
  // For INSERT INTO t (a, b) VALUES (1, 'x') with b a character column this yields WITH
  // __qb_v(v1,v2) AS ( VALUES (1, 'x')) INSERT INTO "t" (a, b) SELECT v1,qb_store('C',v2) FROM
  // __qb_v.
  for (size_t k = 0; k < targets.size(); ++k) {
    std::string v = "v" + std::to_string(k + 1);
    names += (k ? "," : "") + v;
    values += (k ? "," : "") + Stored(targets[k]->type, v);
  }
  size_t end = t.size() - 1;  // the kEnd token
  if (IsP(t[end - 1], ";")) --end;
  return Plain("WITH __qb_v(" + names + ") AS (" + Join(t, i, end) + ") " + head + column_list + " SELECT " + values +
               " FROM __qb_v");
}

// Wraps each SET expression in qb_store for columns the catalog knows, inside parentheses so
// precedence holds: a = b || 'x' on a character column becomes "a" = qb_store('C',( b || 'x')).
// Unknown tables, and statements without SET right after the name, pass through.
DialectStatement Update(const std::vector<Token>& t, size_t verb_end, const Catalog& catalog) {
  size_t i = verb_end;
  auto [info, out] = TargetTable(t, i, catalog);
  if (!info || !Is(t[i], "SET")) return Plain(out + Join(t, i, t.size()));
  out += " SET";
  ++i;
  while (true) {
    if (!IsName(t[i]) || !IsP(t[i + 1], "=")) Unsupported("Assignment expected after SET near '" + t[i].text + "'");
    // An unknown column keeps its expression unwrapped, leaving SQLite to report the name.
    int pos = info->Find(NameOf(t[i]));
    size_t e = i + 2;
    int depth = 0;
    // An assignment ends at a comma, ';', WHERE, FROM or RETURNING outside parentheses, so commas
    // inside function calls stay in the expression.
    while (t[e].kind != Tok::kEnd && !(depth == 0 && (IsP(t[e], ",") || IsP(t[e], ";") || Is(t[e], "WHERE") ||
                                                      Is(t[e], "FROM") || Is(t[e], "RETURNING")))) {
      if (IsP(t[e], "(")) ++depth;
      if (IsP(t[e], ")")) --depth;
      ++e;
    }
    std::string expr = Join(t, i + 2, e);
    out += " " + QuoteIdent(NameOf(t[i])) + " = " +
           (pos >= 0 ? Stored(info->columns[size_t(pos)].type, "(" + expr + ")") : expr);
    i = e;
    if (!IsP(t[i], ",")) break;
    out += ",";
    ++i;
  }
  return Plain(out + Join(t, i, t.size()));
}

}  // namespace

size_t SkipBlanksAndComments(std::string_view s, size_t i) {
  while (i < s.size()) {
    if (std::isspace(static_cast<unsigned char>(s[i]))) {
      ++i;
    } else if (s.substr(i, 2) == "--") {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s.substr(i, 2) == "/*") {
      size_t e = s.find("*/", i + 2);
      i = e == std::string_view::npos ? s.size() : e + 2;
    } else {
      break;
    }
  }
  return i;
}

// Storage classes without a letter return 0, which makes Stored, and through it Insert and Update,
// leave their values unchanged.
char StoreKind(const ColumnType& type) {
  switch (StorageOf(type.type)) {
    case Storage::Text: return 'C';
    case Storage::Date: return 'D';
    case Storage::Time: return 'T';
    case Storage::Timestamp: return 'S';
    case Storage::Logical: return 'L';
    default: return 0;
  }
}

namespace {

// Declared ahead because TranslateSql, defined before it, calls it.
DialectStatement TranslateTokens(std::vector<Token> t, const Catalog& catalog);

// The value of a string literal token: the text between its quotes with '' read as '.
std::string LiteralValue(const std::string& literal) {
  // 'it''s' gives it's: each quote found before the closing one is kept once and its partner
  // skipped.
  std::string value;
  value.reserve(literal.size() - 2);
  for (size_t at = 1, end = literal.size() - 1; at < end;) {
    size_t quote = literal.find('\'', at);
    // find gives either npos or the closing quote itself once no doubled quote remains.
    if (quote >= end) quote = end;
    value.append(literal, at, quote - at);
    if (quote == end) break;
    value += '\'';
    at = quote + 2;
  }
  return value;
}

// Index 0 gives kLiteralParameter followed by "0".
std::string LiteralParameter(size_t index) { return std::string(kLiteralParameter) + std::to_string(index); }

// Takes the long string literals of an INSERT, REPLACE or UPDATE out of `t`, leaving parameter
// names in their place; answers them in order. Nothing is taken when the statement already
// holds text like a parameter name, or from a blob literal (X'..') or a literal with a NUL byte,
// which SQLite reads otherwise than a bound text.
std::vector<std::string> TakeLongLiterals(std::string_view sql, std::vector<Token>& t) {
  // Only INSERT, REPLACE and UPDATE texts of at least kBoundLiteralBytes are searched; the leading
  // '@' is left out of the guard so the name after any prefix character blocks the swap.
  std::vector<std::string> taken;
  bool writes = !t.empty() && (Is(t[0], "INSERT") || Is(t[0], "REPLACE") || Is(t[0], "UPDATE"));
  if (!writes || sql.size() < kBoundLiteralBytes || sql.find(kLiteralParameter.substr(1)) != std::string_view::npos)
    return taken;
  // Starts past the verb; a taken token keeps its kString kind with the parameter name as text, so
  // Join writes the name bare.
  for (size_t i = 1; i < t.size(); ++i) {
    Token& tok = t[i];
    if (tok.kind != Tok::kString || tok.text.size() < kBoundLiteralBytes) continue;
    // A literal glued to a preceding word, as the X of X'..' is, belongs to that word's literal
    // form and stays.
    if (tok.space.empty() && t[i - 1].kind == Tok::kWord) continue;
    if (tok.text.find('\0') != std::string::npos) continue;
    taken.push_back(std::exchange(tok.text, LiteralParameter(taken.size())));
  }
  return taken;
}

}  // namespace

// When literals were taken, the statement is translated with parameter names in their place; if
// that fails it is translated again with the literals, so the error describes the statement as
// written.
DialectStatement TranslateSql(std::string_view sql, const Catalog& catalog) {
  std::vector<Token> t = Tokenize(sql);
  std::vector<std::string> literals = TakeLongLiterals(sql, t);
  if (literals.empty()) return TranslateTokens(std::move(t), catalog);
  auto with_literals = [&] {
    for (size_t k = 0, i = 0; i < t.size() && k < literals.size(); ++i)
      if (t[i].kind == Tok::kString && t[i].text == LiteralParameter(k)) t[i].text = std::move(literals[k++]);
    return TranslateTokens(std::move(t), catalog);
  };
  DialectStatement st;
  try {
    // Passes a copy, so `t` still holds the parameter names with_literals looks for.
    st = TranslateTokens(t, catalog);
  } catch (...) {
    return with_literals();  // raises as the statement with its literals does
  }
  // Each parameter must appear exactly once and in order; then the literals go back in its place.
  std::vector<size_t> at;
  // The k-th occurrence found must be exactly parameter k, not followed by a digit so _1 is not
  // read out of _10, and there may be no more occurrences than literals; anything else falls back
  // to the literal text.
  for (size_t pos = st.sql.find(kLiteralParameter); pos != std::string::npos;
       pos = st.sql.find(kLiteralParameter, pos + 1)) {
    std::string name = LiteralParameter(at.size());
    size_t after = pos + name.size();
    bool exact = st.sql.compare(pos, name.size(), name) == 0 &&
                 (after == st.sql.size() || !std::isdigit(static_cast<unsigned char>(st.sql[after])));
    if (!exact || at.size() == literals.size()) return with_literals();
    at.push_back(pos);
  }
  // Index and DROP TABLE results, or a parameter the translation dropped, fall back too.
  if (st.kind != DialectStatement::Kind::kPlain || at.size() != literals.size()) return with_literals();
  std::string written;
  size_t size = st.sql.size();
  for (const auto& l : literals) size += l.size();
  written.reserve(size);
  // Stitches the text between parameters with the literals: with parameter 0 between A and B, "A
  // ", literal 0 and " B" are appended in turn, the last round adding the tail.
  for (size_t k = 0, from = 0; k <= literals.size(); ++k) {
    size_t end = k < literals.size() ? at[k] : st.sql.size();
    written.append(st.sql, from, end - from);
    if (k == literals.size()) break;
    written += literals[k];
    from = end + LiteralParameter(k).size();
  }
  // bound_sql keeps the parameter form; sql gets the same translated text with the literals
  // written back in.
  st.bound_sql = std::exchange(st.sql, std::move(written));
  st.literals.reserve(literals.size());
  // Values are stored decoded, without quotes and with '' read as ', since they are bound as text.
  for (const auto& l : literals) st.literals.push_back(LiteralValue(l));
  return st;
}

namespace {

DialectStatement TranslateTokens(std::vector<Token> t, const Catalog& catalog) {
  // Pad the end so look-ahead never leaves the vector.
  for (int k = 0; k < 4; ++k) t.push_back({Tok::kEnd, "", ""});
  // Runs before the dispatch, so every builder and the pass-through text see normalized source
  // tables.
  NormalizeSourceTables(t);
  // A statement writes its own database only; other files are the host's business.
  if (Is(t[0], "ATTACH") || Is(t[0], "DETACH"))
    Unsupported(Upper(t[0].text) + " is not allowed: a statement works on its own database only");
  if (Is(t[0], "VACUUM"))
    for (const auto& tok : t)
      if (Is(tok, "INTO")) Unsupported("VACUUM INTO is not allowed: it writes a file outside the database");
  if (Is(t[0], "CREATE")) {
    size_t i = 1;
    bool temp_keyword = Is(t[i], "TEMP") || Is(t[i], "TEMPORARY");
    if (temp_keyword) ++i;
    if (Is(t[i], "TABLE")) return CreateTable(t, i + 1, temp_keyword);
    bool unique = Is(t[i], "UNIQUE");
    if (unique) ++i;
    if (Is(t[i], "INDEX")) {
      DialectStatement st;
      // The index builder receives the tag name, the table's last name part and either plain
      // columns or one key expression.
      st.kind = DialectStatement::Kind::kCreateIndex;
      ++i;
      if (!IsName(t[i])) Unsupported("Index name expected");
      st.tag = NameOf(t[i++]);
      if (!Is(t[i++], "ON")) Unsupported("ON expected after the index name");
      st.table = TableNameAt(t, i);
      if (!IsP(t[i], "(")) Unsupported("Column list or key expression expected for index " + st.tag);
      size_t close = Closing(t, i);
      // A list of plain column names (each optionally ASC or DESC) keys on the columns;
      // anything else between the parentheses is one xBase key expression.
      bool column_list = true;
      // Each item must be one name optionally followed by ASC or DESC, as in (a, b DESC); any
      // other shape, such as (UPPER(name) + city DESC), is taken as a key expression.
      for (size_t k = i + 1; k < close && column_list; ++k) {
        if (k == i + 1 || IsP(t[k - 1], ",")) {
          column_list = IsName(t[k]);
        } else if (IsP(t[k], ",")) {
          column_list = true;
        } else {
          column_list = (Is(t[k], "ASC") || Is(t[k], "DESC")) && (k + 1 == close || IsP(t[k + 1], ","));
        }
      }
      if (!column_list) {
        size_t end = close;
        // A trailing ASC or DESC is split off the key expression only when the expression keeps at
        // least one token.
        if (end > i + 2 && (Is(t[end - 1], "DESC") || Is(t[end - 1], "ASC"))) {
          st.descending = Is(t[end - 1], "DESC");
          --end;
        }
        st.sql = Join(t, i + 1, end);
        while (!st.sql.empty() && std::isspace(static_cast<unsigned char>(st.sql.front()))) st.sql.erase(0, 1);
        return st;
      }
      for (size_t k = i + 1; k < close; ++k) {
        if (IsP(t[k], ",")) continue;
        // A DESC on any column makes the whole index descending.
        if (Is(t[k], "DESC")) {
          st.descending = true;
          continue;
        }
        if (Is(t[k], "ASC")) continue;
        st.columns.push_back(NameOf(t[k]));
      }
      if (st.columns.empty()) Unsupported("Index " + st.tag + " names no column");
      return st;
    }
  }
  // DROP INDEX t.tag gives table t and tag tag; a bare name gives only the tag.
  if (Is(t[0], "DROP") && Is(t[1], "INDEX")) {
    DialectStatement st;
    st.kind = DialectStatement::Kind::kDropIndex;
    size_t i = 2;
    if (!IsName(t[i])) Unsupported("Index name expected");
    std::string first = NameOf(t[i++]);
    if (IsP(t[i], ".") && IsName(t[i + 1])) {
      st.table = first;
      st.tag = NameOf(t[i + 1]);
    } else {
      st.tag = first;
    }
    return st;
  }
  std::string out;
  if (Is(t[0], "INSERT") || Is(t[0], "REPLACE")) {
    size_t i = 1;
    // Conflict clauses such as OR REPLACE are skipped; without INTO the statement passes through.
    while (Is(t[i], "OR") || Is(t[i], "REPLACE") || Is(t[i], "IGNORE") || Is(t[i], "ABORT") || Is(t[i], "FAIL") ||
           Is(t[i], "ROLLBACK"))
      ++i;
    if (Is(t[i], "INTO")) return Insert(t, i + 1, catalog);
  }
  if (Is(t[0], "UPDATE")) return Update(t, 1, catalog);
  // st.table holds the unquoted last name part, while the text writes a one-token name normalized
  // as CREATE TABLE does.
  if (Is(t[0], "DROP") && Is(t[1], "TABLE")) {
    size_t i = 2;
    if (Is(t[i], "IF") && Is(t[i + 1], "EXISTS")) i += 2;
    size_t table_tok = i;
    std::string table = TableNameAt(t, i);
    DialectStatement st;
    st.kind = DialectStatement::Kind::kDropTable;
    st.table = table;
    st.sql = Join(t, 0, table_tok) + " " + (table_tok + 1 == i ? QuoteIdent(NormalizeTableName(table)) : Join(t, table_tok, i)) +
             Join(t, i, t.size());
    return st;
  }
  return Plain(Join(t, 0, t.size()));
}

}  // namespace

// BEGIN must be a whole word in any case, so BEGINNING or a BEGIN after other text returns
// nothing; begin transaction gives BEGIN IMMEDIATE transaction, and BEGIN; gives BEGIN IMMEDIATE;.
std::optional<std::string> ImmediateBegin(std::string_view sql) {
  size_t i = SkipBlanksAndComments(sql, 0);
  if (i + 5 > sql.size() || Upper(std::string(sql.substr(i, 5))) != "BEGIN") return std::nullopt;
  if (i + 5 < sql.size() && IsWordChar(sql[i + 5])) return std::nullopt;
  std::vector<Token> t = Tokenize(sql.substr(i));
  t.push_back({Tok::kEnd, "", ""});
  // A BEGIN that already names its kind is left as written.
  if (Is(t[1], "DEFERRED") || Is(t[1], "IMMEDIATE") || Is(t[1], "EXCLUSIVE")) return std::nullopt;
  return "BEGIN IMMEDIATE" + Join(t, 1, t.size());
}

// Quoted runs and comments are copied whole, so a ';' inside them never splits; a doubled quote
// needs no escape handling, since 'a;''b' reads as two adjacent runs 'a;' and 'b'. An unterminated
// quote or comment runs to the end of the script.
std::vector<std::string> SplitStatements(std::string_view script) {
  std::vector<std::string> out;
  std::string current;
  size_t i = 0;
  auto flush = [&] {
    bool blank = true;
    for (char c : current) blank = blank && std::isspace(static_cast<unsigned char>(c));
    // Pieces of only white space are dropped, but a piece holding only a comment is kept.
    if (!blank) out.push_back(current);
    current.clear();
  };
  while (i < script.size()) {
    char c = script[i];
    if (c == '\'' || c == '"' || c == '[' || c == '`') {
      char close = c == '[' ? ']' : c;
      size_t e = script.find(close, i + 1);
      e = e == std::string_view::npos ? script.size() : e + 1;
      current.append(script.substr(i, e - i));
      i = e;
    } else if (script.substr(i, 2) == "--") {
      size_t e = script.find('\n', i);
      e = e == std::string_view::npos ? script.size() : e;
      current.append(script.substr(i, e - i));
      i = e;
    } else if (script.substr(i, 2) == "/*") {
      size_t e = script.find("*/", i + 2);
      e = e == std::string_view::npos ? script.size() : e + 2;
      current.append(script.substr(i, e - i));
      i = e;
    } else if (c == ';') {
      // The ';' itself goes into neither statement.
      flush();
      ++i;
    } else {
      current.push_back(c);
      ++i;
    }
  }
  flush();
  return out;
}

}  // namespace qb::engine

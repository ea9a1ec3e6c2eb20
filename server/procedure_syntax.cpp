/*
 * Tokenizes and parses the server's own CREATE PROCEDURE and EXECUTE PROCEDURE statements, and
 * classifies statements by their first two words. Tokenize turns the text into words, quoted
 * names, strings, hex blobs, numbers and single punctuation characters, always ending with a kEnd
 * token. Parser walks that list with one position. Each method that expects something throws a
 * ServerError that names the statement and the text near the failure. ParseList handles the
 * parenthesized comma lists used for both parameters and arguments.
 */
#include "server/procedure_syntax.h"

#include "platform/engine/sql_dialect.h"

#include <fmt/format.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/engine/field_types.h"
#include "platform/engine/sql_dialect.h"
#include "server/server_error.h"

namespace qb::server {

namespace {

struct Token {
  enum class Kind { kWord, kName, kString, kBlob, kNumber, kPunct, kEnd };
  Kind kind;
  std::string text;  // unquoted for kName and kString, hex digits for kBlob
};

[[noreturn]] void SyntaxError(const std::string& what) { throw ServerError(engine::kErrProcedureSyntax, what); }

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  // Called with i on the opening character; returns with i just past the closing one. Inside '' or
  // "", a doubled closer stands for one ('it''s' gives it's), but the first ] always ends a
  // bracketed name.
  auto quoted = [&](char close) {
    std::string text;
    for (++i;; ++i) {
      if (i >= s.size()) SyntaxError(fmt::format("Unterminated {} in: {}", close == ']' ? "name" : "literal", s));
      if (s[i] == close) {
        if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
          text += close;
          ++i;
          continue;
        }
        ++i;
        return text;
      }
      text += s[i];
    }
  };
  while ((i = qb::engine::SkipBlanksAndComments(s, i)) < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Checked before words so that X'...' is not read as the word X followed by a string.
    if ((c == 'x' || c == 'X') && i + 1 < s.size() && s[i + 1] == '\'') {
      ++i;
      std::string hex = quoted('\'');
      // An odd digit count or a non-hex character is rejected, as in X'ABC'.
      if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        SyntaxError(fmt::format("Invalid blob literal X'{}'", hex));
      out.push_back({Token::Kind::kBlob, hex});
    } else if (std::isalpha(c) || c == '_' || c >= 0x80) {
      size_t b = i;
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' ||
                              static_cast<unsigned char>(s[i]) >= 0x80))
        ++i;
      out.push_back({Token::Kind::kWord, std::string(s.substr(b, i - b))});
    } else if (c == '[') {
      out.push_back({Token::Kind::kName, quoted(']')});
    } else if (c == '"') {
      out.push_back({Token::Kind::kName, quoted('"')});
    } else if (c == '\'') {
      out.push_back({Token::Kind::kString, quoted('\'')});
    } else if (std::isdigit(c) || c == '.' ||
               ((c == '-' || c == '+') && i + 1 < s.size() &&
                (std::isdigit(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '.'))) {
      size_t b = i++;
      // Letters are taken too, so 12abc becomes one number token for ParseLiteral to reject. A
      // sign right after e or E stays in the token, as in 1e-5.
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.' ||
                              ((s[i] == '-' || s[i] == '+') && (s[i - 1] == 'e' || s[i - 1] == 'E'))))
        ++i;
      out.push_back({Token::Kind::kNumber, std::string(s.substr(b, i - b))});
    } else {
      out.push_back({Token::Kind::kPunct, std::string(1, char(c))});
      ++i;
    }
  }
  out.push_back({Token::Kind::kEnd, ""});
  return out;
}

// Compares byte by byte with toupper; strings of different lengths never match.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

class Parser {
 public:
  Parser(std::string_view sql, std::string_view what) : tokens_(Tokenize(sql)), what_(what) {}

  const Token& Peek() const { return tokens_[pos_]; }
  bool IsWord(std::string_view w) const { return Peek().kind == Token::Kind::kWord && EqualNoCase(Peek().text, w); }
  bool IsPunct(char p) const { return Peek().kind == Token::Kind::kPunct && Peek().text[0] == p; }

  [[noreturn]] void Expected(std::string_view expected) const {
    std::string near = Peek().kind == Token::Kind::kEnd ? "the end of the statement" : "'" + Peek().text + "'";
    SyntaxError(fmt::format("{}: {} expected near {}", what_, expected, near));
  }
  void Word(std::string_view w) {
    if (!IsWord(w)) Expected(w);
    ++pos_;
  }
  void Punct(char p) {
    if (!IsPunct(p)) Expected(fmt::format("'{}'", p));
    ++pos_;
  }
  std::string Name(std::string_view role) {
    if (Peek().kind != Token::Kind::kWord && Peek().kind != Token::Kind::kName) Expected(role);
    // Rejects quoted empty names such as [] or "".
    if (Peek().text.empty()) SyntaxError(fmt::format("{}: empty {}", what_, role));
    // C functions would see the name cut at the NUL and find another file or export.
    if (Peek().text.find('\0') != std::string::npos) SyntaxError(fmt::format("{}: {} contains a NUL byte", what_, role));
    return tokens_[pos_++].text;
  }
  /// A column width (`least` 1) or number of decimals (`least` 0), as the engine's columns take them.
  int Width(std::string_view role, int least) {
    if (Peek().kind != Token::Kind::kNumber) Expected(role);
    // Accepts values from `least` up to kMaxColumnWidth.
    auto v = qb::engine::ParseColumnWidth(Peek().text, least);
    if (!v)
      SyntaxError(fmt::format("{}: invalid {} '{}' ({} to {})", what_, role, Peek().text, least,
                              qb::engine::kMaxColumnWidth));
    ++pos_;
    return *v;
  }
  void End() {
    // One trailing semicolon is allowed; anything after it is an error.
    if (IsPunct(';')) ++pos_;
    if (Peek().kind != Token::Kind::kEnd) Expected("the end of the statement");
  }
  // Advances without checking. Taking the kEnd token moves pos_ past the list, so a caller must
  // fail on it, as ParseLiteral does.
  Token Take() { return tokens_[pos_++]; }

 private:
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  std::string what_;
};

// "(" [item {"," item}] ")"
template <class ParseItem>
void ParseList(Parser& p, ParseItem item) {
  p.Punct('(');
  // An empty list "()" is allowed; a trailing comma, as in "(a,)", makes item() fail on the ')'.
  if (!p.IsPunct(')')) {
    while (true) {
      item();
      if (!p.IsPunct(',')) break;
      p.Punct(',');
    }
  }
  p.Punct(')');
}

ProcedureParam ParseParam(Parser& p) {
  ProcedureParam param;
  param.name = p.Name("parameter name");
  // The type is read like a name, so a bracketed type word is accepted as well.
  std::string word = p.Name("type of parameter " + param.name);
  // -1 marks a width or decimals count that was not given.
  int a1 = -1, a2 = -1;
  param.type = word;
  if (p.IsPunct('(')) {
    p.Punct('(');
    a1 = p.Width("width", 1);
    if (p.IsPunct(',')) {
      p.Punct(',');
      a2 = p.Width("decimals", 0);
    }
    p.Punct(')');
    // The type is rebuilt from the parsed numbers, so "char ( 38 )" is stored as "char(38)",
    // keeping the word's letter case.
    param.type += a2 >= 0 ? fmt::format("({},{})", a1, a2) : fmt::format("({})", a1);
  }
  if (!qb::engine::ColumnTypeFromSql(word, a1, a2))
    SyntaxError(fmt::format("CREATE PROCEDURE: unknown type '{}' for parameter {}", param.type, param.name));
  if (p.IsWord("OUTPUT")) {
    p.Word("OUTPUT");
    param.output = true;
  }
  return param;
}

Literal ParseLiteral(Parser& p) {
  Token t = p.Take();
  Literal lit;
  switch (t.kind) {
    case Token::Kind::kString:
      lit.kind = Literal::Kind::kText;
      lit.text = t.text;
      return lit;
    case Token::Kind::kBlob:
      lit.kind = Literal::Kind::kBlob;
      // Each pair of hex digits becomes one byte: "0A41" gives the bytes 10 and 65.
      for (size_t i = 0; i < t.text.size(); i += 2) lit.text += char(std::stoi(t.text.substr(i, 2), nullptr, 16));
      return lit;
    case Token::Kind::kWord:
      // NULL returns the default literal, whose kind is kNull; any other word falls through to the
      // error below.
      if (EqualNoCase(t.text, "NULL")) return lit;
      break;
    case Token::Kind::kNumber: {
      errno = 0;
      char* end = nullptr;
      // An integer is tried first. "4.2" and "1e3" stop strtoll early, and an out-of-range integer
      // sets ERANGE, so all three fall to strtod; "9223372036854775808" therefore becomes a real.
      long long i = std::strtoll(t.text.c_str(), &end, 10);
      if (!*end && !errno) {
        lit.kind = Literal::Kind::kInteger;
        lit.integer = i;
        return lit;
      }
      errno = 0;
      double d = std::strtod(t.text.c_str(), &end);
      if (!*end && !errno) {
        lit.kind = Literal::Kind::kReal;
        lit.real = d;
        return lit;
      }
      SyntaxError(fmt::format("EXECUTE PROCEDURE: invalid number '{}'", t.text));
    }
    default:
      break;
  }
  SyntaxError(fmt::format("EXECUTE PROCEDURE: argument '{}' is not a literal ('text', number, NULL or X'hex')",
                          t.text));
}

}  // namespace

// The pointers point into params and stay valid only while the declaration lives and params is
// unchanged.
std::vector<const ProcedureParam*> ProcedureDecl::Inputs() const {
  std::vector<const ProcedureParam*> out;
  for (const auto& p : params)
    if (!p.output) out.push_back(&p);
  return out;
}

std::vector<const ProcedureParam*> ProcedureDecl::Outputs() const {
  std::vector<const ProcedureParam*> out;
  for (const auto& p : params)
    if (p.output) out.push_back(&p);
  return out;
}

StatementKind ClassifyStatement(std::string_view sql) {
  // Only the first two words count: the parsers report anything wrong after them.
  std::string words[2];
  size_t i = 0;
  for (auto& word : words) {
    i = qb::engine::SkipBlanksAndComments(sql, i);
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]))) word += sql[i++];
  }
  // A letter, digit or underscore right after the second word makes it part of a longer name, so
  // "CREATE PROCEDURE2" is kOther.
  if (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_')) return StatementKind::kOther;
  if (!EqualNoCase(words[1], "PROCEDURE")) return StatementKind::kOther;
  if (EqualNoCase(words[0], "CREATE")) return StatementKind::kCreateProcedure;
  if (EqualNoCase(words[0], "EXECUTE")) return StatementKind::kExecuteProcedure;
  return StatementKind::kOther;
}

ProcedureDecl ParseCreateProcedure(std::string_view sql) {
  Parser p(sql, "CREATE PROCEDURE");
  p.Word("CREATE");
  p.Word("PROCEDURE");
  ProcedureDecl decl;
  decl.name = p.Name("procedure name");
  ParseList(p, [&] {
    ProcedureParam param = ParseParam(p);
    // Names that differ only in letter case count as the same, so (a Integer, A Char(8)) is
    // rejected.
    for (const auto& other : decl.params)
      if (EqualNoCase(other.name, param.name))
        SyntaxError(fmt::format("CREATE PROCEDURE {}: parameter {} declared twice", decl.name, param.name));
    decl.params.push_back(std::move(param));
  });
  // The clauses must come in this fixed order: FUNCTION export IN LIBRARY lib.
  p.Word("FUNCTION");
  decl.export_name = p.Name("export name");
  p.Word("IN");
  p.Word("LIBRARY");
  decl.library = p.Name("library name");
  p.End();
  return decl;
}

ProcedureCall ParseExecuteProcedure(std::string_view sql) {
  Parser p(sql, "EXECUTE PROCEDURE");
  p.Word("EXECUTE");
  p.Word("PROCEDURE");
  ProcedureCall call;
  call.name = p.Name("procedure name");
  ParseList(p, [&] { call.args.push_back(ParseLiteral(p)); });
  p.End();
  return call;
}

}  // namespace qb::server

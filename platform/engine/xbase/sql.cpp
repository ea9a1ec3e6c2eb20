// Translation to SQLite SQL, and the SQL functions that translation relies on.
//
// Value domains in SQL: character and memo TEXT (never NULL; character padded), numeric REAL,
// date TEXT 'YYYY-MM-DD' or '' (so that text order is date order, empty first), logical 0/1.
// Inside + - * / a NULL (SQLite's answer to x/0 and NaN) propagates like the evaluator's NaN;
// where an arithmetic result is used it becomes 0.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/engine/xbase/internal.h"
#include "platform/rtl/exceptions.h"

namespace qb::xbase {
namespace {

// SQLite operator precedence, lowest first.
enum Prec { kPOr = 1, kPAnd, kPNot, kPEq, kPRel, kPAdd = 7, kPMul, kPConcat, kPUnary, kPAtom };

// SQLite 3.40's parser has a fixed stack of 100 entries. `cost` bounds the entries a fragment
// needs (every token at most one entry, empty rules at most one more), and the budget leaves
// room for the statement around the fragment.
constexpr int kMaxSqlCost = 70;

struct Sql {
  std::string s;
  int prec = kPAtom;
  int cost = 1;
};

int CountTokens(std::string_view t) {
  int n = 0;
  for (size_t i = 0; i < t.size();) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (c == ' ') {
      ++i;
    } else if (c == '\'') {
      size_t e = t.find('\'', i + 1);
      i = e == std::string_view::npos ? t.size() : e + 1;
      ++n;
    } else if (std::isalnum(c) || c == '_' || c == '.') {
      while (i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '_' || t[i] == '.')) ++i;
      ++n;
    } else {
      ++i;
      ++n;
    }
  }
  return n;
}

class Tpl {
 public:
  Tpl& operator<<(std::string_view text) {
    out_ += text;
    tokens_ += CountTokens(text);
    cost_ = std::max(cost_, 2 * tokens_ + frags_);
    return *this;
  }
  Tpl& operator<<(const Sql& f) {
    out_ += f.s;
    cost_ = std::max(cost_, 2 * tokens_ + frags_ + f.cost);
    ++frags_;
    return *this;
  }
  Sql Done(int prec) { return {std::move(out_), prec, cost_}; }

 private:
  std::string out_;
  int tokens_ = 0;
  int frags_ = 0;
  int cost_ = 1;
};

Sql Atom(std::string s) { return {std::move(s), kPAtom, 1}; }

Sql Paren(const Sql& x, bool need) {
  if (!need) return x;
  return (Tpl() << "(" << x << ")").Done(kPAtom);
}

// Left-associative binary operator; the right operand needs parentheses at equal precedence.
Sql Bin(const Sql& l, std::string_view op, const Sql& r, int prec) {
  return (Tpl() << Paren(l, l.prec < prec) << " " << op << " " << Paren(r, r.prec <= prec)).Done(prec);
}

Sql Call(std::string_view fn, std::initializer_list<Sql> args) {
  Tpl t;
  t << fn << "(";
  bool first = true;
  for (const Sql& a : args) {
    if (!first) t << ", ";
    t << a;
    first = false;
  }
  t << ")";
  return t.Done(kPAtom);
}

Sql Neg(const Sql& x) {
  // "-" before "-..." would start an SQL comment.
  bool bare = x.prec == kPAtom && !x.s.empty() && x.s[0] != '-';
  return (Tpl() << "-" << Paren(x, !bare)).Done(kPUnary);
}

Sql Quote(std::u16string_view s) {
  std::string u = StringToUtf8(s);
  std::string out = "'";
  for (char c : u) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return Atom(out + "'");
}

Sql Number(double v) {
  if (std::isinf(v)) return Atom(v > 0 ? "9e999" : "-9e999");
  char buf[64];
  for (int prec = 15; prec <= 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  std::string s = buf;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return Atom(s);
}

Sql Integer(int64_t v) { return Atom(std::to_string(v)); }

// Position or length argument as the evaluator truncates it.
int64_t Trunc(double v) {
  if (!(v == v)) return 0;
  const double lim = double(core::kMaxPosition);
  return int64_t(std::max(-lim, std::min(lim, v)));
}

// Lengths and positions count UTF-16 units, as evaluation does: SQLite's own substr() and
// length() count characters, which differ from units beyond U+FFFF.
Sql PadTo(const Sql& s, int width) {
  if (width <= 0) return Atom("''");
  return Call("xb_pad", {s, Integer(width)});
}

Sql LeftUnits(const Sql& s, const Sql& n) { return Call("xb_left", {s, n}); }

bool IsArithmetic(Kind k) {
  return k == Kind::kNeg || k == Kind::kAdd || k == Kind::kSub || k == Kind::kMul || k == Kind::kDiv;
}

class Translator {
 public:
  // Numeric value where it is used: undefined arithmetic reads as 0.
  Sql Num(const Node& n) {
    Sql s = Gen(n);
    return IsArithmetic(n.kind) ? Call("ifnull", {s, Atom("0.0")}) : s;
  }

  Sql Gen(const Node& n) {
    const auto& a = n.args;
    switch (n.kind) {
      case Kind::kField:
        return Field(n);
      case Kind::kRecNo:
        return (Tpl() << "CAST(" << Atom(n.col.sql_ref) << " AS REAL)").Done(kPAtom);
      case Kind::kDeleted:
        return Atom("0");
      case Kind::kLitChar:
        return Quote(n.str);
      case Kind::kLitNum:
        return Number(n.num);
      case Kind::kLitDate:
        return Quote(Utf8ToString(core::DateToIso(n.num)));
      case Kind::kLitLogical:
        return Atom(n.log ? "1" : "0");
      case Kind::kNeg:
        return Neg(Operand(*a[0]));
      case Kind::kAdd:
        return Bin(Operand(*a[0]), "+", Operand(*a[1]), kPAdd);
      case Kind::kSub:
        return Bin(Operand(*a[0]), "-", Operand(*a[1]), kPAdd);
      case Kind::kMul:
        return Bin(Operand(*a[0]), "*", Operand(*a[1]), kPMul);
      case Kind::kDiv:
        return Bin(Operand(*a[0]), "/", Operand(*a[1]), kPMul);
      case Kind::kConcat:
        return Bin(Gen(*a[0]), "||", Gen(*a[1]), kPConcat);
      case Kind::kConcatTrim:
        return Call("xb_minus", {Gen(*a[0]), Gen(*a[1])});
      case Kind::kDateAdd:
        return Call("xb_dadd", {Gen(*a[0]), Num(*a[1])});
      case Kind::kDateSub:
        return Call("xb_dadd", {Gen(*a[0]), Neg(Num(*a[1]))});
      case Kind::kDateDiff:
        return Call("xb_ddiff", {Gen(*a[0]), Gen(*a[1])});
      case Kind::kCompare:
        return Compare(n);
      case Kind::kContains:
        return Contains(n);
      case Kind::kAnd:
        return Bin(Gen(*a[0]), "AND", Gen(*a[1]), kPAnd);
      case Kind::kOr:
        return Bin(Gen(*a[0]), "OR", Gen(*a[1]), kPOr);
      case Kind::kNot: {
        Sql x = Gen(*a[0]);
        return (Tpl() << "NOT " << Paren(x, x.prec < kPNot)).Done(kPNot);
      }
      case Kind::kIif: {
        bool num = n.type == XType::Numeric;
        Sql x = num ? Num(*a[1]) : Gen(*a[1]);
        Sql y = num ? Num(*a[2]) : Gen(*a[2]);
        return (Tpl() << "CASE WHEN " << Gen(*a[0]) << " THEN " << x << " ELSE " << y << " END").Done(kPAtom);
      }
      case Kind::kUpper:
        return Call("xb_upper", {Gen(*a[0])});
      case Kind::kLower:
        return Call("xb_lower", {Gen(*a[0])});
      case Kind::kRTrim:
        return Call("rtrim", {Gen(*a[0]), Atom("' '")});
      case Kind::kLTrim:
        return Call("ltrim", {Gen(*a[0]), Atom("' '")});
      case Kind::kAllTrim:
        return Call("trim", {Gen(*a[0]), Atom("' '")});
      case Kind::kSubstr:
        return Substr(n);
      case Kind::kLeft:
        if (a[1]->kind == Kind::kLitNum) return LeftUnits(Gen(*a[0]), Integer(std::max<int64_t>(0, Trunc(a[1]->num))));
        return Call("xb_substr", {Gen(*a[0]), Atom("1.0"), Num(*a[1])});
      case Kind::kRight:
        if (a[1]->kind == Kind::kLitNum) {
          int64_t k = Trunc(a[1]->num);
          if (k <= 0) return Atom("''");
          return Call("xb_right", {Gen(*a[0]), Integer(k)});
        }
        return Call("xb_right", {Gen(*a[0]), Num(*a[1])});
      case Kind::kStr: {
        if (a.size() == 1) {
          int w, d;
          NumericFormat(*a[0], w, d);
          return Call("xb_str", {Num(*a[0]), Integer(w), Integer(d)});
        }
        return Call("xb_str", {Num(*a[0]), Num(*a[1]), a.size() == 3 ? Num(*a[2]) : Atom("0")});
      }
      case Kind::kVal:
        return Call("xb_val", {Gen(*a[0])});
      case Kind::kDtos:
        return Dtos(Gen(*a[0]));
      case Kind::kCtod:
        if (a[0]->kind == Kind::kLitChar) return Quote(Utf8ToString(core::DateToIso(core::Ctod(a[0]->str))));
        return Call("xb_ctod", {Gen(*a[0])});
      case Kind::kYear:
        return DatePart(Gen(*a[0]), 1, 4);
      case Kind::kMonth:
        return DatePart(Gen(*a[0]), 6, 2);
      case Kind::kDay:
        return DatePart(Gen(*a[0]), 9, 2);
      case Kind::kEmpty: {
        const Node& x = *a[0];
        switch (x.type) {
          case XType::Numeric:
            return Bin(Num(x), "=", Atom("0.0"), kPEq);
          case XType::Date:
            return Bin(Gen(x), "=", Atom("''"), kPEq);
          case XType::Logical:
            return (Tpl() << "NOT " << Paren(Gen(x), true)).Done(kPNot);
          default:
            return Bin(Call("trim", {Gen(x), Atom("char(32, 9, 10, 13)")}), "=", Atom("''"), kPEq);
        }
      }
      case Kind::kLen:
        return Call("xb_len", {Gen(*a[0])});
    }
    return Atom("NULL");
  }

  static Sql Dtos(const Sql& d) { return PadTo(Call("replace", {d, Atom("'-'"), Atom("''")}), 8); }

 private:
  Sql Operand(const Node& n) { return IsArithmetic(n.kind) ? Gen(n) : Num(n); }

  Sql Field(const Node& n) {
    Sql ref = Atom(n.col.sql_ref);
    switch (n.type) {
      case XType::Character:
        return PadTo(ref, n.width);  // NULL pads to blanks
      case XType::Numeric:
        return Call("ifnull", {(Tpl() << "CAST(" << ref << " AS REAL)").Done(kPAtom), Atom("0.0")});
      case XType::Logical:
        return Bin(Call("ifnull", {(Tpl() << "CAST(" << ref << " AS INTEGER)").Done(kPAtom), Atom("0")}), "<>",
                   Atom("0"), kPEq);
      default:
        return Call("ifnull", {ref, Atom("''")});  // memo, date
    }
  }

  static Sql DatePart(const Sql& d, int from, int len) {
    return (Tpl() << "CAST(" << Call("substr", {d, Integer(from), Integer(len)}) << " AS REAL)").Done(kPAtom);
  }

  Sql Substr(const Node& n) {
    const auto& a = n.args;
    if (a[1]->kind == Kind::kLitNum && Trunc(a[1]->num) == 1 && a.size() == 3 && a[2]->kind == Kind::kLitNum)
      return LeftUnits(Gen(*a[0]), Integer(std::max<int64_t>(0, Trunc(a[2]->num))));
    if (a.size() == 2) return Call("xb_substr", {Gen(*a[0]), Num(*a[1])});
    return Call("xb_substr", {Gen(*a[0]), Num(*a[1]), Num(*a[2])});
  }

  // Text operand, upper-cased when the comparison ignores case; literals are folded here.
  Sql TextOperand(const Node& x, bool ci) {
    if (!ci) return Gen(x);
    if (x.kind == Kind::kLitChar) return Quote(core::Upper(x.str));
    return Call("xb_upper", {Gen(x)});
  }

  Sql Compare(const Node& n) {
    const Node& x = *n.args[0];
    const Node& y = *n.args[1];
    static const char* const kOps[] = {"=", "=", "<>", "<", "<=", ">", ">="};
    std::string_view op = kOps[int(n.cmp)];
    int prec = n.cmp == CmpOp::kEq || n.cmp == CmpOp::kExact || n.cmp == CmpOp::kNe ? kPEq : kPRel;
    auto cmp = [&](const Sql& l, const Sql& r) {
      // Comparisons do not chain: both sides in parentheses unless they bind tighter.
      return (Tpl() << Paren(l, l.prec <= kPRel) << " " << op << " " << Paren(r, r.prec <= kPRel)).Done(prec);
    };
    if (x.IsText()) {
      if (y.kind == Kind::kLitChar && !n.ci && x.kind == Kind::kField && x.type == XType::Character &&
          (n.cmp == CmpOp::kEq || n.cmp == CmpOp::kNe))
        if (auto g = FieldPrefix(x, y.str, n.cmp == CmpOp::kNe)) return *g;
      Sql l = TextOperand(x, n.ci);
      Sql r = TextOperand(y, n.ci);
      if (n.cmp == CmpOp::kExact) return cmp(l, r);
      Sql cut = y.kind != Kind::kLitChar ? LeftUnits(l, Call("xb_len", {r}))
                : x.exact && x.width == int(y.str.size())
                    ? l
                    : LeftUnits(l, Integer(int64_t(y.str.size())));
      return cmp(cut, r);
    }
    if (x.type == XType::Numeric) return cmp(Num(x), Num(y));
    return cmp(Gen(x), Gen(y));  // dates as ISO text, logicals as 0/1
  }

  // field = 'lit' where lit ends in a non-blank and fits the field: the padded field starts
  // with lit exactly when the stored text does, which GLOB answers from an index.
  static std::optional<Sql> FieldPrefix(const Node& field, const String& lit, bool negate) {
    if (lit.empty() || lit.back() == u' ' || int(lit.size()) > field.width) return std::nullopt;
    String pattern;
    for (char16_t c : lit) {
      if (c == u'*' || c == u'?' || c == u'[')
        pattern += u'[', pattern += c, pattern += u']';
      else
        pattern += c;
    }
    const Sql ref = Atom(field.col.sql_ref);
    Sql match = Bin(ref, "GLOB", Quote(pattern + u"*"), kPEq);
    if (auto after = AsciiSuccessor(lit)) {
      // A scan calls GLOB for every record. Two byte comparisons of the stored text (as text,
      // whatever its storage class) pass over most of them first: whatever GLOB admits starts
      // with the bytes of lit, so it sorts from lit up to lit with its last character raised.
      // A column of TEXT affinity holds no numbers, and a blob never passes GLOB: no cast needed.
      Sql text = field.col.text_affinity ? ref : (Tpl() << "CAST(" << ref << " AS TEXT)").Done(kPAtom);
      Sql range =
          (Tpl() << text << " COLLATE BINARY BETWEEN " << Quote(lit) << " AND " << Quote(*after)).Done(kPEq);
      match = Bin(range, "AND", match, kPAnd);
    }
    // NULL GLOB gives NULL; the extra term keeps the value 0/1 and the GLOB usable by an index.
    if (!negate) return Bin(match, "AND", (Tpl() << ref << " IS NOT NULL").Done(kPEq), kPAnd);
    return (Tpl() << "NOT " << Call("ifnull", {match, Atom("0")})).Done(kPNot);
  }

  // lit with its last character raised by one, when every character is printable ASCII: GLOB
  // reads a stored character as one of those only from that very byte (other bytes, also
  // broken UTF-8, read as characters from U+0080 up), so its matches start with lit's bytes.
  static std::optional<String> AsciiSuccessor(String lit) {
    for (char16_t c : lit)
      if (c < 0x20 || c > 0x7E) return std::nullopt;
    ++lit.back();
    return lit;
  }

  Sql Contains(const Node& n) {
    const Node& x = *n.args[0];
    Sql needle = TextOperand(x, n.ci);
    Sql hay = TextOperand(*n.args[1], n.ci);
    Sql found = Bin(Call("instr", {hay, needle}), ">", Atom("0"), kPRel);
    if (x.kind == Kind::kLitChar) return x.str.empty() ? Atom("0") : found;
    return Bin(Bin(Call("length", {needle}), ">", Atom("0"), kPRel), "AND", found, kPAnd);
  }
};

std::string Finish(const Expression& e, const Sql& sql) {
  if (sql.cost > kMaxSqlCost) RaiseExpr(engine::kErrExprUnsupported, e.Text(), 0, "expression too complex to translate to SQL");
  return sql.s;
}

}  // namespace

std::string ToSqlCondition(const Expression& e) {
  if (e.Type() != XType::Logical) RaiseExpr(engine::kErrExprSemantic, e.Text(), 0, "logical expression expected");
  return Finish(e, Translator().Gen(e.Root()));
}

std::string ToSqlValue(const Expression& e) { return Finish(e, Translator().Num(e.Root())); }

std::string ToSqlKey(const Expression& e) {
  int width = e.KeyWidth();
  const Node& root = e.Root();
  Translator t;
  switch (root.type) {
    case XType::Date:
      return Finish(e, Translator::Dtos(t.Gen(root)));
    case XType::Logical:
      return Finish(e, (Tpl() << "CASE WHEN " << t.Gen(root) << " THEN 'T' ELSE 'F' END").Done(kPAtom));
    case XType::Numeric:
      // A field's value is read as the number it holds; CAST gives the key REAL affinity, so
      // that the index keeps whole numbers as integers.
      return Finish(e, (Tpl() << "CAST(" << Call("ifnull", {root.kind == Kind::kField ? Atom(root.col.sql_ref) : t.Num(root), Atom("0.0")})
                                << " AS REAL)")
                           .Done(kPAtom));
    default: {
      Sql s = t.Gen(root);
      if (!(root.exact && root.width == width)) s = PadTo(s, width);
      if (root.ci) s = Call("xb_upper", {s});
      return Finish(e, s);
    }
  }
}

// ---- registered functions ----
namespace {

String Arg(sqlite3_value* v) {
  const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
  if (!t) return {};
  return Utf8ToString(std::string_view(t, size_t(sqlite3_value_bytes(v))));
}

double NumArg(sqlite3_value* v) { return core::Num(sqlite3_value_double(v)); }

// The UTF-8 text of an argument as it lies in SQLite; NULL is the empty text.
std::string_view TextArg(sqlite3_value* v) {
  const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return t ? std::string_view(t, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

void ResultUnits(sqlite3_context* ctx, std::string_view text, core::UnitRange r) {
  std::string out;
  core::AppendUtf16Units(text, r.from, r.count, out);
  sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

void ResultText(sqlite3_context* ctx, std::u16string_view s) {
  std::string u = StringToUtf8(s);
  sqlite3_result_text(ctx, u.data(), int(u.size()), SQLITE_TRANSIENT);
}

void ResultIso(sqlite3_context* ctx, double days) {
  std::string iso = core::DateToIso(days);
  sqlite3_result_text(ctx, iso.data(), int(iso.size()), SQLITE_TRANSIENT);
}

double DateArg(sqlite3_value* v) {
  const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return t ? core::DateFromIso(t) : 0;
}

template <void (*F)(sqlite3_context*, int, sqlite3_value**)>
void Guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  try {
    F(ctx, argc, argv);
  } catch (const std::exception& ex) {
    sqlite3_result_error(ctx, ex.what(), -1);
  }
}

void FnUpper(sqlite3_context* c, int, sqlite3_value** v) { ResultText(c, core::Upper(Arg(v[0]))); }
void FnLower(sqlite3_context* c, int, sqlite3_value** v) { ResultText(c, core::Lower(Arg(v[0]))); }
void FnStr(sqlite3_context* c, int, sqlite3_value** v) {
  ResultText(c, core::Str(NumArg(v[0]), NumArg(v[1]), NumArg(v[2])));
}
void FnNkey(sqlite3_context* c, int, sqlite3_value** v) {
  std::string k = NumericKey(NumArg(v[0]));
  sqlite3_result_text(c, k.data(), int(k.size()), SQLITE_TRANSIENT);
}
void FnVal(sqlite3_context* c, int, sqlite3_value** v) { sqlite3_result_double(c, core::Val(Arg(v[0]))); }
void FnCtod(sqlite3_context* c, int, sqlite3_value** v) { ResultIso(c, core::Ctod(Arg(v[0]))); }
void FnSubstr(sqlite3_context* c, int argc, sqlite3_value** v) {
  std::optional<double> len;
  if (argc == 3) len = NumArg(v[2]);
  const std::string_view text = TextArg(v[0]);
  ResultUnits(c, text, core::SubstrRange(core::Utf16Length(text), NumArg(v[1]), len));
}
void FnRight(sqlite3_context* c, int, sqlite3_value** v) {
  const std::string_view text = TextArg(v[0]);
  ResultUnits(c, text, core::RightRange(core::Utf16Length(text), NumArg(v[1])));
}
void FnLeft(sqlite3_context* c, int, sqlite3_value** v) {
  ResultUnits(c, TextArg(v[0]), {0, int64_t(std::max(0.0, std::min(NumArg(v[1]), double(core::kMaxPosition))))});
}
void FnLen(sqlite3_context* c, int, sqlite3_value** v) { sqlite3_result_double(c, double(core::Utf16Length(TextArg(v[0])))); }
// xb_pad(text, width): the text cut or padded with blanks to width units; NULL gives blanks.
void FnPad(sqlite3_context* c, int, sqlite3_value** v) {
  const std::string_view text = TextArg(v[0]);
  const int64_t width = int64_t(std::max(0.0, std::min(NumArg(v[1]), double(core::kMaxPosition))));
  if (width > sqlite3_limit(sqlite3_context_db_handle(c), SQLITE_LIMIT_LENGTH, -1)) return sqlite3_result_error_toobig(c);
  std::string out;
  out.reserve(size_t(width) + 8);
  const int64_t units = core::AppendUtf16Units(text, 0, width, out);
  out.append(size_t(width - units), ' ');
  sqlite3_result_text(c, out.data(), int(out.size()), SQLITE_TRANSIENT);
}
void FnMinus(sqlite3_context* c, int, sqlite3_value** v) { ResultText(c, core::ConcatTrim(Arg(v[0]), Arg(v[1]))); }
void FnDadd(sqlite3_context* c, int, sqlite3_value** v) { ResultIso(c, core::DateAdd(DateArg(v[0]), NumArg(v[1]))); }
void FnDdiff(sqlite3_context* c, int, sqlite3_value** v) {
  sqlite3_result_double(c, core::DateDiff(DateArg(v[0]), DateArg(v[1])));
}

}  // namespace

void RegisterSqlFunctions(sqlite3* db) {
  struct Fn {
    const char* name;
    int argc;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
  };
  static const Fn kFns[] = {
      {"xb_upper", 1, Guarded<FnUpper>},   {"xb_lower", 1, Guarded<FnLower>}, {"xb_str", 3, Guarded<FnStr>},
      {"xb_val", 1, Guarded<FnVal>},       {"xb_ctod", 1, Guarded<FnCtod>},   {"xb_substr", 2, Guarded<FnSubstr>},
      {"xb_substr", 3, Guarded<FnSubstr>}, {"xb_right", 2, Guarded<FnRight>}, {"xb_minus", 2, Guarded<FnMinus>},
      {"xb_dadd", 2, Guarded<FnDadd>},     {"xb_ddiff", 2, Guarded<FnDdiff>}, {"xb_nkey", 1, Guarded<FnNkey>},
      {"xb_pad", 2, Guarded<FnPad>},       {"xb_left", 2, Guarded<FnLeft>},   {"xb_len", 1, Guarded<FnLen>},
  };
  for (const Fn& f : kFns) {
    int rc = sqlite3_create_function_v2(db, f.name, f.argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                        nullptr, f.fn, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
      throw EADSDatabaseError(engine::kErrExprUnsupported, u"Cannot register SQL function " + Utf8ToString(f.name) + u": " +
                                                       Utf8ToString(sqlite3_errstr(rc)));
  }
}

}  // namespace qb::xbase

// Direct evaluation on a record.
#include <sqlite3.h>

#include <cmath>
#include <limits>

#include "platform/engine/xbase/internal.h"

namespace qb::xbase {
namespace {

// Nodes whose raw result stays NaN while it is an operand of another arithmetic node.
bool IsArithmetic(Kind k) {
  return k == Kind::kNeg || k == Kind::kAdd || k == Kind::kSub || k == Kind::kMul || k == Kind::kDiv;
}

// Evaluates an expression tree against one record, with one method per result type. A node
// evaluated as a type it does not produce gives that type's empty value: 0, the empty date, empty
// text or false.
class Evaluator {
 public:
  explicit Evaluator(const Record& rec) : rec_(rec) {}

  Value Eval(const Node& n) {
    switch (n.type) {
      case XType::Numeric:
        return Value::Number(Number(n));
      case XType::Logical:
        return Value::Logical(Logical(n));
      case XType::Date:
        return Value::Date(Date(n));
      default:
        return Value::Char(Text(n));
    }
  }

  // Inside + - * / an undefined result stays NaN, as SQL's NULL does; it reads as 0 outside.
  double Number(const Node& n) { return core::Num(Raw(n)); }

  // Raw keeps the NaN of a division by zero: in 1/0 + 5 the NaN passes through Operand, and only
  // Number at the top turns it into 0.
  double Raw(const Node& n) {
    const auto& a = n.args;
    switch (n.kind) {
      case Kind::kField: {
        Value v = rec_.Get(n.col);
        // A field that is not numeric in the record reads as 0.
        return v.type == XType::Numeric ? core::Num(v.num) : 0;
      }
      case Kind::kLitNum:
        return n.num;
      case Kind::kRecNo:
        return double(rec_.RecNo());
      case Kind::kNeg:
        return -Operand(*a[0]);
      case Kind::kAdd:
        return Operand(*a[0]) + Operand(*a[1]);
      case Kind::kSub:
        return Operand(*a[0]) - Operand(*a[1]);
      case Kind::kMul:
        return Operand(*a[0]) * Operand(*a[1]);
      case Kind::kDiv: {
        double x = Operand(*a[0]), y = Operand(*a[1]);
        return y == 0 ? std::numeric_limits<double>::quiet_NaN() : x / y;
      }
      case Kind::kDateDiff:
        return core::DateDiff(Date(*a[0]), Date(*a[1]));
      case Kind::kVal:
        return core::Val(Text(*a[0]));
      case Kind::kYear:
        return core::DatePart(Date(*a[0]), 0);
      case Kind::kMonth:
        return core::DatePart(Date(*a[0]), 1);
      case Kind::kDay:
        return core::DatePart(Date(*a[0]), 2);
      case Kind::kLen:
        // LEN counts UTF-16 units, including the padding a fixed-width field gets in Text.
        return double(Text(*a[0]).size());
      case Kind::kIif:
        // IIF evaluates only the branch the condition picks.
        return Logical(*a[0]) ? Number(*a[1]) : Number(*a[2]);
      default:
        return 0;
    }
  }

  // Nested arithmetic passes NaN on; every other operand, such as a field or VAL, comes through
  // Number.
  double Operand(const Node& n) { return IsArithmetic(n.kind) ? Raw(n) : Number(n); }

  double Date(const Node& n) {
    const auto& a = n.args;
    switch (n.kind) {
      case Kind::kField: {
        Value v = rec_.Get(n.col);
        return v.type == XType::Date ? core::NormDate(v.num) : 0;
      }
      case Kind::kLitDate:
        return n.num;
      case Kind::kDateAdd:
        return core::DateAdd(Date(*a[0]), Number(*a[1]));
      case Kind::kDateSub:
        // Subtracting n days adds -n, which DateAdd floors, so a date minus 1.5 moves back 2 days.
        return core::DateAdd(Date(*a[0]), -Number(*a[1]));
      case Kind::kCtod:
        return core::Ctod(Text(*a[0]));
      case Kind::kIif:
        return Logical(*a[0]) ? Date(*a[1]) : Date(*a[2]);
      default:
        return 0;
    }
  }

  String Text(const Node& n) {
    const auto& a = n.args;
    switch (n.kind) {
      case Kind::kField: {
        Value v = rec_.Get(n.col);
        String s = v.type == XType::Character ? std::move(v.str) : String();
        // Only nodes of Character type are padded or cut to their width; others, such as memos,
        // keep their text as read.
        return n.type == XType::Character ? core::Pad(s, n.width) : s;
      }
      case Kind::kLitChar:
        return n.str;
      case Kind::kConcat:
        return Text(*a[0]) + Text(*a[1]);
      case Kind::kConcatTrim:
        return core::ConcatTrim(Text(*a[0]), Text(*a[1]));
      case Kind::kUpper:
        return core::Upper(Text(*a[0]));
      case Kind::kLower:
        return core::Lower(Text(*a[0]));
      case Kind::kRTrim:
        return core::RTrim(Text(*a[0]));
      case Kind::kLTrim:
        return core::LTrim(Text(*a[0]));
      case Kind::kAllTrim:
        return core::LTrim(core::RTrim(Text(*a[0])));
      case Kind::kSubstr: {
        String s = Text(*a[0]);
        double start = Number(*a[1]);
        // With two arguments SUBSTR takes the rest of the text from the start position.
        if (a.size() == 3) return core::Substr(s, start, Number(*a[2]));
        return core::Substr(s, start, std::nullopt);
      }
      case Kind::kLeft:
        return core::Substr(Text(*a[0]), 1, Number(*a[1]));
      case Kind::kRight:
        return core::Right(Text(*a[0]), Number(*a[1]));
      case Kind::kStr: {
        int w, d;
        // Width and decimals come from the argument when it is a field with a declared width, else
        // 10 and 0. Explicit arguments replace both, and decimals are 0 when only a width is
        // given.
        NumericFormat(*a[0], w, d);
        double x = Number(*a[0]);
        if (a.size() == 1) return core::Str(x, w, d);
        return core::Str(x, Number(*a[1]), a.size() == 3 ? Number(*a[2]) : 0);
      }
      case Kind::kDtos:
        return core::Dtos(Date(*a[0]));
      case Kind::kIif:
        return Logical(*a[0]) ? Text(*a[1]) : Text(*a[2]);
      default:
        return {};
    }
  }

  bool Logical(const Node& n) {
    const auto& a = n.args;
    switch (n.kind) {
      case Kind::kField: {
        Value v = rec_.Get(n.col);
        return v.type == XType::Logical && v.log;
      }
      case Kind::kLitLogical:
        return n.log;
      case Kind::kDeleted:
        // DELETED() is false for every record evaluated here.
        return false;
      case Kind::kAnd:
        return Logical(*a[0]) && Logical(*a[1]);
      case Kind::kOr:
        return Logical(*a[0]) || Logical(*a[1]);
      case Kind::kNot:
        return !Logical(*a[0]);
      case Kind::kIif:
        return Logical(*a[0]) ? Logical(*a[1]) : Logical(*a[2]);
      case Kind::kContains: {
        String x = Text(*a[0]), y = Text(*a[1]);
        // Case-insensitive nodes uppercase both sides first. The first operand is the needle,
        // searched in the second.
        if (n.ci) x = core::Upper(x), y = core::Upper(y);
        return core::Contains(x, y);
      }
      case Kind::kEmpty: {
        const Node& x = *a[0];
        // EMPTY tests by the argument's type: 0, the empty date, false, or a text of blanks and
        // line breaks.
        switch (x.type) {
          case XType::Numeric:
            return Number(x) == 0;
          case XType::Date:
            return Date(x) == 0;
          case XType::Logical:
            return !Logical(x);
          default:
            return core::IsEmptyText(Text(x));
        }
      }
      case Kind::kCompare:
        return Compare(n);
      default:
        return false;
    }
  }

  bool Compare(const Node& n) {
    const Node& x = *n.args[0];
    const Node& y = *n.args[1];
    int c = 0;
    if (x.IsText()) {
      String l = Text(x), r = Text(y);
      if (n.ci) l = core::Upper(l), r = core::Upper(r);
      // == needs full equality. The other operators compare the left text cut to the right one's
      // length, so "ABC" = "AB" holds while "AB" = "ABC" does not.
      if (n.cmp == CmpOp::kExact) return l == r;
      c = core::CompareCutToRight(l, r);
    } else if (x.type == XType::Numeric) {
      double l = Number(x), r = Number(y);
      c = l < r ? -1 : l > r ? 1 : 0;
    } else if (x.type == XType::Date) {
      // The empty date (0) sorts first, also before dates ahead of 30.12.1899.
      double l = Date(x), r = Date(y);
      if (l == 0 || r == 0)
        c = (l != 0) - (r != 0);
      else
        c = l < r ? -1 : l > r ? 1 : 0;
    } else {
      // False sorts before true.
      c = int(Logical(x)) - int(Logical(y));
    }
    switch (n.cmp) {
      case CmpOp::kEq:
      case CmpOp::kExact:
        return c == 0;
      case CmpOp::kNe:
        return c != 0;
      case CmpOp::kLt:
        return c < 0;
      case CmpOp::kLe:
        return c <= 0;
      case CmpOp::kGt:
        return c > 0;
      case CmpOp::kGe:
        return c >= 0;
    }
    return false;
  }

 private:
  const Record& rec_;
};

}  // namespace

Value Evaluate(const Expression& e, const Record& rec) { return Evaluator(rec).Eval(e.Root()); }

bool EvalLogical(const Expression& e, const Record& rec) {
  // Only a logical expression can serve as a condition; any other raises a semantic error with no
  // position.
  if (e.Type() != XType::Logical) RaiseExpr(engine::kErrExprSemantic, e.Text(), 0, "logical expression expected");
  return Evaluator(rec).Logical(e.Root());
}

String EvalString(const Expression& e, const Record& rec) {
  const Node& root = e.Root();
  Evaluator ev(rec);
  switch (root.type) {
    case XType::Numeric: {
      int w, d;
      NumericFormat(root, w, d);
      // Numbers take STR form with the widths from NumericFormat, dates DTOS form and logicals
      // "T"/"F".
      return core::Str(ev.Number(root), w, d);
    }
    case XType::Date:
      return core::Dtos(ev.Date(root));
    case XType::Logical:
      return ev.Logical(root) ? u"T" : u"F";
    default:
      return ev.Text(root);
  }
}

String EvalKey(const Expression& e, const Record& rec) {
  int width = e.KeyWidth();
  const Node& root = e.Root();
  // Numbers key by NumericKey instead of STR text, so keys order by value. Character roots are
  // padded to the key width and uppercased when case-insensitive; dates and logicals take their
  // EvalString form.
  if (root.type == XType::Numeric) return Utf8ToString(NumericKey(Evaluator(rec).Number(root)));
  if (root.type != XType::Character) return EvalString(e, rec);
  String s = core::Pad(Evaluator(rec).Text(root), width);
  return root.ci ? core::Upper(s) : s;
}

Value ValueFromSqlite(sqlite3_value* v, XType type, int width) {
  // NULL reads as 0, false, the empty date or empty text, by the requested type.
  bool null = sqlite3_value_type(v) == SQLITE_NULL;
  switch (type) {
    case XType::Numeric:
      return Value::Number(null ? 0 : core::Num(sqlite3_value_double(v)));
    case XType::Logical:
      return Value::Logical(!null && sqlite3_value_int64(v) != 0);
    case XType::Date: {
      if (null) return Value::Date(0);
      const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
      return Value::Date(t ? core::DateFromIso(t) : 0);
    }
    default: {
      String s;
      if (!null) {
        const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        if (t) s = Utf8ToString(std::string_view(t, size_t(sqlite3_value_bytes(v))));
      }
      // A positive width pads or cuts the text to it; a width of 0 or less keeps the text as
      // stored.
      return Value::Char(width > 0 ? core::Pad(s, width) : s);
    }
  }
}

}  // namespace qb::xbase

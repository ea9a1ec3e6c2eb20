// Lexer, parser and binder.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/engine/xbase/internal.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/sysutils.h"

namespace qb::xbase {
namespace {

enum class Tok {
  kEnd,
  kName,
  kNumber,
  kString,
  kDate,
  kTrue,
  kFalse,
  kAnd,
  kOr,
  kNot,
  kBang,
  kPlus,
  kMinus,
  kStar,
  kSlash,
  kEq,
  kExact,
  kNe,
  kLt,
  kLe,
  kGt,
  kGe,
  kDollar,
  kLParen,
  kRParen,
  kComma,
  kArrow,
};

struct Token {
  Tok tok = Tok::kEnd;
  int pos = 1;
  String text;  // name (upper case) or string contents
  double num = 0;
};

bool IsLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
         (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Unparsed tree.
struct PNode {
  enum K { kName, kCall, kString, kNumber, kDate, kLogical, kUnary, kBinary } k = kName;
  Tok op = Tok::kEnd;
  int pos = 1;
  int height = 1;
  String text;
  double num = 0;
  std::vector<std::unique_ptr<PNode>> args;
};

class Parser {
 public:
  explicit Parser(std::u16string_view text) : text_(text) {
    // The length is checked before any token is read, and the error names position 65536, one past
    // the longest text allowed.
    if (text.size() > size_t(kMaxExprLength)) Fail(int(kMaxExprLength) + 1, "expression longer than 65535 characters");
  }

  std::unique_ptr<PNode> ParseAll() {
    Next();
    // A text of only blanks fails here too, since Next skips blanks before it reports the end.
    if (cur_.tok == Tok::kEnd) Fail(cur_.pos, "expression expected");
    auto e = ParseOr();
    // A token left after a complete expression is either a stray ')' or a missing operator: "A B"
    // fails at the position of B.
    if (cur_.tok != Tok::kEnd) Fail(cur_.pos, cur_.tok == Tok::kRParen ? "unbalanced ')'" : "operator expected");
    return e;
  }

 private:
  [[noreturn]] void Fail(int pos, std::string_view what) { RaiseExpr(engine::kErrExprSyntax, text_, pos, what); }

  // Counts nesting through parentheses, .NOT./!, unary signs and function calls; the destructor
  // undoes the count on return and while an error unwinds. Chains of binary operators never pass
  // through a Guard, so Binary checks their height instead.
  struct Guard {
    Parser& p;
    Guard(Parser& parser, int pos) : p(parser) {
      if (++p.depth_ > kMaxExprDepth) p.Fail(pos, "expression nested too deeply");
    }
    ~Guard() { --p.depth_; }
  };

  void SkipBlanks() {
    while (i_ < text_.size() && (text_[i_] == u' ' || text_[i_] == u'\t' || text_[i_] == u'\r' || text_[i_] == u'\n'))
      ++i_;
  }

  // Reads one token into cur_. The position is taken after blanks are skipped, so errors point at
  // the token itself.
  void Next() {
    SkipBlanks();
    cur_ = Token{};
    cur_.pos = int(i_) + 1;
    if (i_ >= text_.size()) return;
    char16_t c = text_[i_];
    auto two = [&](char16_t a, char16_t b) { return c == a && i_ + 1 < text_.size() && text_[i_ + 1] == b; };
    // A name is uppercased here, so the function table and the schema lookup see one spelling
    // whatever case was written.
    if (IsLetter(c)) {
      size_t s = i_;
      while (i_ < text_.size() && (IsLetter(text_[i_]) || IsDigit(text_[i_]))) ++i_;
      cur_.tok = Tok::kName;
      cur_.text = UpperCase(text_.substr(s, i_ - s));
      return;
    }
    // A number needs a digit after its '.', which lets "X=1.AND.Y" lex as 1 followed by .AND.
    // rather than as the number "1." and a stray word.
    if (IsDigit(c) || (c == u'.' && i_ + 1 < text_.size() && IsDigit(text_[i_ + 1]))) {
      std::string t;
      while (i_ < text_.size() && IsDigit(text_[i_])) t.push_back(char(text_[i_++]));
      if (i_ + 1 < text_.size() && text_[i_] == u'.' && IsDigit(text_[i_ + 1])) {
        t.push_back('.');
        ++i_;
        while (i_ < text_.size() && IsDigit(text_[i_])) t.push_back(char(text_[i_++]));
      }
      // A leading point gets a 0 in front, so ".5" is read by strtod as "0.5".
      if (t[0] == '.') t.insert(t.begin(), '0');
      cur_.tok = Tok::kNumber;
      cur_.num = std::strtod(t.c_str(), nullptr);
      return;
    }
    // Between the dots only letters may stand: ".T." gives kTrue, ".XOR." fails as an unknown
    // operator, and a '.' with no closing dot fails here.
    if (c == u'.') {
      size_t s = ++i_;
      while (i_ < text_.size() && IsLetter(text_[i_])) ++i_;
      String word = UpperCase(text_.substr(s, i_ - s));
      if (i_ >= text_.size() || text_[i_] != u'.') Fail(cur_.pos, "'.' does not start an operator or a logical value");
      ++i_;
      if (word == u"T" || word == u"Y")
        cur_.tok = Tok::kTrue;
      else if (word == u"F" || word == u"N")
        cur_.tok = Tok::kFalse;
      else if (word == u"AND")
        cur_.tok = Tok::kAnd;
      else if (word == u"OR")
        cur_.tok = Tok::kOr;
      else if (word == u"NOT")
        cur_.tok = Tok::kNot;
      else
        Fail(cur_.pos, "unknown operator ." + StringToUtf8(word) + ".");
      return;
    }
    // No escapes: a string ends at the next quote of the same kind, so the other quote character
    // may stand inside it, as in "it's".
    if (c == u'"' || c == u'\'') {
      size_t e = text_.find(c, i_ + 1);
      if (e == std::u16string_view::npos) Fail(cur_.pos, "unterminated string");
      // Normalised through UTF-8 so that evaluation sees the same text as SQL.
      cur_.text = Utf8ToString(StringToUtf8(text_.substr(i_ + 1, e - i_ - 1)));
      if (cur_.text.find(u'\0') != String::npos) Fail(cur_.pos, "character 0 in a string");
      cur_.tok = Tok::kString;
      i_ = e + 1;
      return;
    }
    if (c == u'{') {
      LexDate();
      return;
    }
    struct Op {
      char16_t a, b;
      Tok t;
    };
    // Two-character operators are tried before single characters, so "<=" is not read as "<" then
    // "=", and "->" is not read as a minus.
    static constexpr Op kOps[] = {
        {u'=', u'=', Tok::kExact}, {u'<', u'>', Tok::kNe}, {u'!', u'=', Tok::kNe},
        {u'<', u'=', Tok::kLe},    {u'>', u'=', Tok::kGe}, {u'-', u'>', Tok::kArrow},
    };
    for (const Op& op : kOps) {
      if (two(op.a, op.b)) {
        cur_.tok = op.t;
        i_ += 2;
        return;
      }
    }
    // The character is consumed before the switch; an unknown character still fails below, with
    // cur_.pos still pointing at it.
    ++i_;
    switch (c) {
      case u'=':
        cur_.tok = Tok::kEq;
        return;
      case u'#':
        cur_.tok = Tok::kNe;
        return;
      case u'<':
        cur_.tok = Tok::kLt;
        return;
      case u'>':
        cur_.tok = Tok::kGt;
        return;
      case u'!':
        cur_.tok = Tok::kBang;
        return;
      case u'$':
        cur_.tok = Tok::kDollar;
        return;
      case u'+':
        cur_.tok = Tok::kPlus;
        return;
      case u'-':
        cur_.tok = Tok::kMinus;
        return;
      case u'*':
        cur_.tok = Tok::kStar;
        return;
      case u'/':
        cur_.tok = Tok::kSlash;
        return;
      case u'(':
        cur_.tok = Tok::kLParen;
        return;
      case u')':
        cur_.tok = Tok::kRParen;
        return;
      case u',':
        cur_.tok = Tok::kComma;
        return;
      default:
        break;
    }
    // The message shows printable ASCII in quotes and any other UTF-16 unit as U+ and four hex
    // digits.
    std::string shown = c >= 0x20 && c < 0x7F ? std::string("'") + char(c) + "'" : "U+" + [&] {
      char b[8];
      std::snprintf(b, sizeof b, "%04X", unsigned(c));
      return std::string(b);
    }();
    Fail(cur_.pos, "unexpected character " + shown);
  }

  // {^YYYY-MM-DD}
  void LexDate() {
    // Every date error reports the position of '{', not of the faulty digit.
    int start = cur_.pos;
    ++i_;
    if (i_ >= text_.size() || text_[i_] != u'^') Fail(start, "date literal must be written {^YYYY-MM-DD}");
    ++i_;
    int part[3] = {0, 0, 0};
    for (int p = 0; p < 3; ++p) {
      if (p > 0) {
        if (i_ >= text_.size() || (text_[i_] != u'-' && text_[i_] != u'/'))
          Fail(start, "date literal must be written {^YYYY-MM-DD}");
        ++i_;
      }
      int digits = 0;
      // At most four digits are read per part, and the year needs exactly four while month and day
      // need exactly two. A fifth year digit is left unread and then fails the separator check.
      // Blanks may stand before '}' only.
      while (i_ < text_.size() && IsDigit(text_[i_]) && digits < 4)
        part[p] = part[p] * 10 + (text_[i_++] - u'0'), ++digits;
      if (digits != (p == 0 ? 4 : 2)) Fail(start, "date literal must be written {^YYYY-MM-DD}");
    }
    SkipBlanks();
    if (i_ >= text_.size() || text_[i_] != u'}') Fail(start, "'}' expected after the date");
    ++i_;
    auto d = TryEncodeDate(part[0], part[1], part[2]);
    // A calendar date that TryEncodeDate accepts but that NormDate turns into the empty date is
    // refused as well, so a date literal never stands for the empty date.
    if (!d || core::NormDate(*d) == 0) Fail(start, "no such date");
    cur_.tok = Tok::kDate;
    cur_.num = *d;
  }

  std::unique_ptr<PNode> Make(PNode::K k, int pos) {
    auto n = std::make_unique<PNode>();
    n->k = k;
    n->pos = pos;
    return n;
  }

  // Builds left-deep trees for the operator loops below. Leaves have height 1, so a chain of 256
  // "+" operators reaches height 257 and is refused, although it has no parentheses.
  std::unique_ptr<PNode> Binary(Tok op, int pos, std::unique_ptr<PNode> l, std::unique_ptr<PNode> r) {
    auto n = Make(PNode::kBinary, pos);
    n->op = op;
    n->height = 1 + std::max(l->height, r->height);
    // Long operator chains make deep trees without any parenthesis.
    if (n->height > kMaxExprDepth) Fail(pos, "expression nested too deeply");
    n->args.push_back(std::move(l));
    n->args.push_back(std::move(r));
    return n;
  }

  // No height check is made here; the caller's Guard limits unary nesting. The height is still
  // recorded, so an enclosing binary operator counts it.
  std::unique_ptr<PNode> Unary(Tok op, int pos, std::unique_ptr<PNode> a) {
    auto n = Make(PNode::kUnary, pos);
    n->op = op;
    n->height = 1 + a->height;
    n->args.push_back(std::move(a));
    return n;
  }

  // Each level parses the next tighter one and then loops while its own operators follow, which
  // makes every binary operator left-associative.
  std::unique_ptr<PNode> ParseOr() {
    auto l = ParseAnd();
    while (cur_.tok == Tok::kOr) {
      int pos = cur_.pos;
      Next();
      l = Binary(Tok::kOr, pos, std::move(l), ParseAnd());
    }
    return l;
  }

  std::unique_ptr<PNode> ParseAnd() {
    auto l = ParseNot();
    while (cur_.tok == Tok::kAnd) {
      int pos = cur_.pos;
      Next();
      l = Binary(Tok::kAnd, pos, std::move(l), ParseNot());
    }
    return l;
  }

  // ".NOT." and "!" both become kNot. "!=" never reaches here, because the lexer already read it
  // as kNe.
  std::unique_ptr<PNode> ParseNot() {
    if (cur_.tok == Tok::kNot || cur_.tok == Tok::kBang) {
      int pos = cur_.pos;
      Guard g(*this, pos);
      Next();
      return Unary(Tok::kNot, pos, ParseNot());
    }
    return ParseRelation();
  }

  static bool IsRelop(Tok t) {
    return t == Tok::kEq || t == Tok::kExact || t == Tok::kNe || t == Tok::kLt || t == Tok::kLe || t == Tok::kGt ||
           t == Tok::kGe || t == Tok::kDollar;
  }

  // Comparisons chain left to right: "A = B = C" is (A = B) = C, which the binder then rejects
  // unless A = B and C are both logical.
  std::unique_ptr<PNode> ParseRelation() {
    auto l = ParseSum();
    while (IsRelop(cur_.tok)) {
      Tok op = cur_.tok;
      int pos = cur_.pos;
      Next();
      l = Binary(op, pos, std::move(l), ParseSum());
    }
    return l;
  }

  std::unique_ptr<PNode> ParseSum() {
    auto l = ParseProduct();
    while (cur_.tok == Tok::kPlus || cur_.tok == Tok::kMinus) {
      Tok op = cur_.tok;
      int pos = cur_.pos;
      Next();
      l = Binary(op, pos, std::move(l), ParseProduct());
    }
    return l;
  }

  std::unique_ptr<PNode> ParseProduct() {
    auto l = ParseUnary();
    while (cur_.tok == Tok::kStar || cur_.tok == Tok::kSlash) {
      Tok op = cur_.tok;
      int pos = cur_.pos;
      Next();
      l = Binary(op, pos, std::move(l), ParseUnary());
    }
    return l;
  }

  // Signs bind tighter than * and /, so "-2*3" parses as (-2)*3. Signs may repeat, as in "--X".
  std::unique_ptr<PNode> ParseUnary() {
    if (cur_.tok == Tok::kMinus || cur_.tok == Tok::kPlus) {
      Tok op = cur_.tok;
      int pos = cur_.pos;
      Guard g(*this, pos);
      Next();
      return Unary(op, pos, ParseUnary());
    }
    return ParsePrimary();
  }

  std::unique_ptr<PNode> ParsePrimary() {
    int pos = cur_.pos;
    switch (cur_.tok) {
      case Tok::kNumber: {
        auto n = Make(PNode::kNumber, pos);
        n->num = cur_.num;
        Next();
        return n;
      }
      case Tok::kString: {
        auto n = Make(PNode::kString, pos);
        n->text = cur_.text;
        Next();
        return n;
      }
      case Tok::kDate: {
        auto n = Make(PNode::kDate, pos);
        n->num = cur_.num;
        Next();
        return n;
      }
      case Tok::kTrue:
      case Tok::kFalse: {
        auto n = Make(PNode::kLogical, pos);
        // The logical value travels in num as 1 or 0; Bind turns it into Node::log.
        n->num = cur_.tok == Tok::kTrue ? 1 : 0;
        Next();
        return n;
      }
      // Parentheses add no node of their own, but they count toward the nesting depth through the
      // Guard.
      case Tok::kLParen: {
        Guard g(*this, pos);
        Next();
        auto e = ParseOr();
        if (cur_.tok != Tok::kRParen) Fail(cur_.pos, "')' expected");
        Next();
        return e;
      }
      case Tok::kName: {
        String name = cur_.text;
        Next();
        // The alias in front of "->" is read and dropped. The position moves to the field name, so
        // a binding error points at the field.
        if (cur_.tok == Tok::kArrow) {
          Next();
          if (cur_.tok != Tok::kName) Fail(cur_.pos, "field name expected after '->'");
          pos = cur_.pos;
          name = cur_.text;
          Next();
        } else if (cur_.tok == Tok::kLParen) {
          Guard g(*this, pos);
          auto n = Make(PNode::kCall, pos);
          n->text = name;
          Next();
          // An empty argument list, as in "DELETED()", yields a call with no args. Counting the
          // arguments is left to the binder.
          if (cur_.tok != Tok::kRParen) {
            while (true) {
              auto a = ParseOr();
              // A call is one level above its deepest argument.
              n->height = std::max(n->height, 1 + a->height);
              n->args.push_back(std::move(a));
              if (cur_.tok == Tok::kComma) {
                Next();
                continue;
              }
              if (cur_.tok != Tok::kRParen) Fail(cur_.pos, "',' or ')' expected");
              break;
            }
          }
          Next();
          return n;
        }
        auto n = Make(PNode::kName, pos);
        n->text = name;
        return n;
      }
      default:
        // Reached at the end of the text or on any token that cannot begin an operand, as in "1 +"
        // or "(*".
        Fail(cur_.pos, "operand expected");
    }
  }

  // Only a view: the text must outlive the Parser. Expression's constructor parses from its own
  // argument, which does.
  std::u16string_view text_;
  size_t i_ = 0;
  int depth_ = 0;
  Token cur_;
};

// ---- binding ----

struct FnInfo {
  const char16_t* name;
  Kind kind;
  int min_args, max_args;
};

// Looked up by the upper-case name from the lexer. TRIM and RTRIM share one kind. min_args and
// max_args bound the argument count that BindCall accepts.
constexpr FnInfo kFunctions[] = {
    {u"UPPER", Kind::kUpper, 1, 1},   {u"LOWER", Kind::kLower, 1, 1},     {u"TRIM", Kind::kRTrim, 1, 1},
    {u"RTRIM", Kind::kRTrim, 1, 1},   {u"LTRIM", Kind::kLTrim, 1, 1},     {u"ALLTRIM", Kind::kAllTrim, 1, 1},
    {u"SUBSTR", Kind::kSubstr, 2, 3}, {u"LEFT", Kind::kLeft, 2, 2},       {u"RIGHT", Kind::kRight, 2, 2},
    {u"STR", Kind::kStr, 1, 3},       {u"VAL", Kind::kVal, 1, 1},         {u"DTOS", Kind::kDtos, 1, 1},
    {u"CTOD", Kind::kCtod, 1, 1},     {u"YEAR", Kind::kYear, 1, 1},       {u"MONTH", Kind::kMonth, 1, 1},
    {u"DAY", Kind::kDay, 1, 1},       {u"IIF", Kind::kIif, 3, 3},         {u"EMPTY", Kind::kEmpty, 1, 1},
    {u"LEN", Kind::kLen, 1, 1},       {u"DELETED", Kind::kDeleted, 0, 0}, {u"RECNO", Kind::kRecNo, 0, 0},
};

const char* TypeName(XType t) {
  switch (t) {
    case XType::Character:
      return "character";
    case XType::Memo:
      return "memo";
    case XType::Numeric:
      return "numeric";
    case XType::Date:
      return "date";
    case XType::Logical:
      return "logical";
    default:
      return "unknown";
  }
}

// Widths are capped at 2^24 so that summing many concatenations cannot overflow int. A width of -1
// means unbounded and absorbs every sum and maximum.
constexpr int kWidthCap = 1 << 24;

// AddWidth(10, 5) is 15, AddWidth(10, -1) is -1, and AddWidth(2^24, 1) stays 2^24.
int AddWidth(int a, int b) { return a < 0 || b < 0 ? -1 : std::min(a + b, kWidthCap); }
int MaxWidth(int a, int b) { return a < 0 || b < 0 ? -1 : std::max(a, b); }
// CapWidth gives 0 for NaN and for values up to 0, truncates the rest (3.7 gives 3) and caps at
// kWidthCap.
int CapWidth(double v) { return v <= 0 || !(v == v) ? 0 : v >= kWidthCap ? kWidthCap : int(v); }

// Turns the parse tree into typed Nodes, checks each operator and function for types and argument
// counts, and works out widths, exactness and case-insensitivity bottom up. It appends the fields
// it meets to the vector the caller passes in.
class Binder {
 public:
  Binder(std::u16string_view text, const Schema& schema, std::vector<String>& fields)
      : text_(text), schema_(schema), fields_(fields) {}

  std::unique_ptr<Node> Bind(const PNode& p) {
    auto n = std::make_unique<Node>();
    n->pos = p.pos;
    switch (p.k) {
      case PNode::kName:
        BindField(p, *n);
        break;
      case PNode::kString:
        n->kind = Kind::kLitChar;
        n->type = XType::Character;
        n->str = p.text;
        n->width = CapWidth(double(p.text.size()));
        // A string literal is exact unless its length was capped.
        n->exact = n->width == int(p.text.size());
        break;
      case PNode::kNumber:
        n->kind = Kind::kLitNum;
        n->type = XType::Numeric;
        n->num = p.num;
        break;
      case PNode::kDate:
        n->kind = Kind::kLitDate;
        n->type = XType::Date;
        n->num = p.num;
        break;
      case PNode::kLogical:
        n->kind = Kind::kLitLogical;
        n->type = XType::Logical;
        n->log = p.num != 0;
        break;
      case PNode::kUnary:
        BindUnary(p, *n);
        break;
      case PNode::kBinary:
        BindBinary(p, *n);
        break;
      case PNode::kCall:
        BindCall(p, *n);
        break;
    }
    return n;
  }

 private:
  [[noreturn]] void Fail(int pos, std::string_view what) { RaiseExpr(engine::kErrExprSemantic, text_, pos, what); }

  void Expect(const Node& a, bool ok, std::string_view what) {
    if (!ok) Fail(a.pos, std::string(what) + " expected, found " + TypeName(a.type));
  }

  // The name arrives uppercased from the lexer and Find ignores case. The column is copied into
  // the node, so binding keeps no pointer into the schema.
  void BindField(const PNode& p, Node& n) {
    const ColumnInfo* c = schema_.Find(p.text);
    if (!c) Fail(p.pos, "unknown field '" + StringToUtf8(p.text) + "'");
    if (c->type == XType::Other) Fail(p.pos, "field '" + StringToUtf8(c->name) + "' has a type expressions cannot use");
    n.kind = Kind::kField;
    n.col = *c;
    n.type = c->type;
    // Only character fields carry case-insensitivity; memo fields never do.
    n.ci = c->case_insensitive && c->type == XType::Character;
    // Character fields take their declared width (a negative one counts as 0), memo is unbounded
    // (-1), and other types have no width.
    n.width = c->type == XType::Character ? std::max(c->width, 0) : c->type == XType::Memo ? -1 : 0;
    n.exact = c->type == XType::Character;
    // Field names are kept uppercased from the schema's spelling, once each, in order of first
    // use.
    String upper = AnsiUpperCase(c->name);
    if (std::find(fields_.begin(), fields_.end(), upper) == fields_.end()) fields_.push_back(upper);
  }

  void BindUnary(const PNode& p, Node& n) {
    auto a = Bind(*p.args[0]);
    if (p.op == Tok::kNot) {
      Expect(*a, a->type == XType::Logical, "logical operand");
      n.kind = Kind::kNot;
      n.type = XType::Logical;
    } else {
      Expect(*a, a->type == XType::Numeric, "numeric operand");
      n.type = XType::Numeric;
      // A unary plus leaves no node: the operand takes its place with the sign's position, so "+2"
      // is still a numeric literal for Literal below.
      if (p.op == Tok::kPlus) {
        a->pos = p.pos;
        n = std::move(*a);
        return;
      }
      n.kind = Kind::kNeg;
    }
    n.args.push_back(std::move(a));
  }

  // Both operands are bound before any type check, so an error inside an operand is reported
  // before a mismatch at this operator.
  void BindBinary(const PNode& p, Node& n) {
    auto a = Bind(*p.args[0]);
    auto b = Bind(*p.args[1]);
    XType ta = a->type, tb = b->type;
    bool text = a->IsText() && b->IsText();
    auto mismatch = [&](const char* op) {
      Fail(p.pos, std::string("type mismatch: ") + TypeName(ta) + " " + op + " " + TypeName(tb));
    };
    // Concatenation is memo if either side is memo. Its width is the sum of the two widths, and it
    // is exact only when both sides are exact and the sum stayed below the cap.
    auto text_result = [&](Kind k) {
      n.kind = k;
      n.type = ta == XType::Memo || tb == XType::Memo ? XType::Memo : XType::Character;
      n.width = AddWidth(a->width, b->width);
      n.exact = a->exact && b->exact && n.width >= 0 && n.width < kWidthCap;
      n.ci = a->ci || b->ci;
    };
    switch (p.op) {
      case Tok::kAnd:
      case Tok::kOr:
        if (ta != XType::Logical || tb != XType::Logical) mismatch(p.op == Tok::kAnd ? ".AND." : ".OR.");
        n.kind = p.op == Tok::kAnd ? Kind::kAnd : Kind::kOr;
        n.type = XType::Logical;
        break;
      case Tok::kPlus:
        if (ta == XType::Numeric && tb == XType::Numeric)
          n.kind = Kind::kAdd, n.type = XType::Numeric;
        else if (text)
          text_result(Kind::kConcat);
        else if (ta == XType::Date && tb == XType::Numeric)
          n.kind = Kind::kDateAdd, n.type = XType::Date;
        else if (ta == XType::Numeric && tb == XType::Date) {
          n.kind = Kind::kDateAdd, n.type = XType::Date;
          // N+D is stored as D+N, so kDateAdd always has the date as its first argument.
          std::swap(a, b);
        } else
          mismatch("+");
        break;
      case Tok::kMinus:
        if (ta == XType::Numeric && tb == XType::Numeric)
          n.kind = Kind::kSub, n.type = XType::Numeric;
        else if (text)
          text_result(Kind::kConcatTrim);
        else if (ta == XType::Date && tb == XType::Numeric)
          n.kind = Kind::kDateSub, n.type = XType::Date;
        else if (ta == XType::Date && tb == XType::Date)
          n.kind = Kind::kDateDiff, n.type = XType::Numeric;
        else
          mismatch("-");
        break;
      case Tok::kStar:
      case Tok::kSlash:
        if (ta != XType::Numeric || tb != XType::Numeric) mismatch(p.op == Tok::kStar ? "*" : "/");
        n.kind = p.op == Tok::kStar ? Kind::kMul : Kind::kDiv;
        n.type = XType::Numeric;
        break;
      case Tok::kDollar:
        if (!text) mismatch("$");
        n.kind = Kind::kContains;
        n.type = XType::Logical;
        n.ci = a->ci || b->ci;
        break;
      default: {  // comparisons
        static const std::pair<Tok, CmpOp> kMap[] = {
            {Tok::kEq, CmpOp::kEq}, {Tok::kExact, CmpOp::kExact}, {Tok::kNe, CmpOp::kNe}, {Tok::kLt, CmpOp::kLt},
            {Tok::kLe, CmpOp::kLe}, {Tok::kGt, CmpOp::kGt},       {Tok::kGe, CmpOp::kGe},
        };
        for (auto& [t, c] : kMap)
          if (t == p.op) n.cmp = c;
        // Character may be compared with memo, since both are text. Any other pair must have one
        // and the same type.
        bool same = text || (ta == tb && ta != XType::Memo && ta != XType::Character);
        if (!same) mismatch("compared with");
        bool ordering = n.cmp != CmpOp::kEq && n.cmp != CmpOp::kExact && n.cmp != CmpOp::kNe;
        if (ta == XType::Logical && ordering) Fail(p.pos, "logical values can only be compared for equality");
        n.kind = Kind::kCompare;
        n.type = XType::Logical;
        // Case-insensitivity applies only to text comparisons, taken from either operand.
        n.ci = text && (a->ci || b->ci);
        break;
      }
    }
    n.args.push_back(std::move(a));
    n.args.push_back(std::move(b));
  }

  // Only a bare numeric literal counts: "-2" is a kNeg node and does not count, while "+2" does
  // after the collapse in BindUnary.
  static bool Literal(const Node& a, double& v) {
    if (a.kind != Kind::kLitNum) return false;
    v = a.num;
    return true;
  }

  void BindCall(const PNode& p, Node& n) {
    const FnInfo* fn = nullptr;
    for (const FnInfo& f : kFunctions)
      if (p.text == f.name) fn = &f;
    if (!fn) Fail(p.pos, "unknown function '" + StringToUtf8(p.text) + "'");
    int argc = int(p.args.size());
    // The argument count is checked before any argument is bound, so SUBSTR("A") fails on the
    // count even when its argument is also wrong.
    if (argc < fn->min_args || argc > fn->max_args) {
      std::string want = std::to_string(fn->min_args);
      if (fn->max_args != fn->min_args) want += " to " + std::to_string(fn->max_args);
      Fail(p.pos, StringToUtf8(fn->name) + " takes " + want + " argument(s), not " + std::to_string(argc));
    }
    for (auto& a : p.args) n.args.push_back(Bind(*a));
    n.kind = fn->kind;
    auto& args = n.args;
    auto text_arg = [&](size_t i) { Expect(*args[i], args[i]->IsText(), "character argument"); };
    auto num_arg = [&](size_t i) { Expect(*args[i], args[i]->type == XType::Numeric, "numeric argument"); };
    auto date_arg = [&](size_t i) { Expect(*args[i], args[i]->type == XType::Date, "date argument"); };
    // The result takes the first argument's type (Character or Memo), width and
    // case-insensitivity. It is exact only where a case below sets that.
    auto keep_text = [&] {
      n.type = args[0]->type;
      n.width = args[0]->width;
      n.ci = args[0]->ci;
    };
    // A cut with literal bounds inside a source of exact width has an exact width too.
    auto exact_cut = [&](double start, double len) {
      const Node& src = *args[0];
      return src.exact && start >= 1 && len >= 0 && start + len - 1 <= src.width;
    };
    double v = 0, w = 0;
    switch (fn->kind) {
      case Kind::kUpper:
      case Kind::kLower:
        text_arg(0);
        keep_text();
        n.exact = args[0]->exact;
        // The case flag stops at UPPER and LOWER: comparisons of their result are case-sensitive.
        n.ci = false;
        break;
      case Kind::kRTrim:
      case Kind::kLTrim:
      case Kind::kAllTrim:
        text_arg(0);
        keep_text();
        break;
      case Kind::kSubstr: {
        text_arg(0);
        num_arg(1);
        if (argc == 3) num_arg(2);
        keep_text();
        // With a literal start of 1 or more, the width shrinks by the skipped units: width 10 and
        // start 3 give 8, and start 12 gives 0.
        if (Literal(*args[1], v) && v >= 1 && n.width >= 0) n.width = std::max(0, n.width - CapWidth(v) + 1);
        // A literal length caps the width: SUBSTR(f, 3, 4) on width 10 gives min(8, 4) = 4. On a
        // memo, which is unbounded, the width becomes the length itself.
        if (argc == 3 && Literal(*args[2], w)) n.width = n.width < 0 ? CapWidth(w) : std::min(n.width, CapWidth(w));
        if (Literal(*args[1], v)) {
          // Without a third argument the cut runs to the end, so width 10 and start 3 give a
          // length of 8. A non-literal length gives -1, and exact_cut then fails.
          double len = argc == 3 ? (Literal(*args[2], w) ? std::trunc(w) : -1) : args[0]->width - std::trunc(v) + 1;
          n.exact = exact_cut(std::trunc(v), len);
        }
        break;
      }
      case Kind::kLeft:
      case Kind::kRight:
        text_arg(0);
        num_arg(1);
        keep_text();
        // LEFT and RIGHT both keep at most n units, so the width is min(width, n). An exact source
        // of width 10 with n = 4 gives exactly 4 either way.
        if (Literal(*args[1], w)) n.width = n.width < 0 ? CapWidth(w) : std::min(n.width, CapWidth(w));
        if (Literal(*args[1], w)) n.exact = exact_cut(1, std::trunc(w));
        break;
      case Kind::kStr: {
        num_arg(0);
        if (argc > 1) num_arg(1);
        if (argc > 2) num_arg(2);
        n.type = XType::Character;
        int fw, fd;
        NumericFormat(*args[0], fw, fd);
        n.exact = true;
        // With one argument the width is the numeric node's default STR width. With a literal
        // width it is the length of the text Str makes for that width, which follows Str's own
        // handling of the width value. A computed width is bounded by 255 and is not exact.
        if (argc == 1)
          n.width = fw;
        else if (Literal(*args[1], w))
          n.width = int(core::Str(0, w, 0).size());
        else
          n.width = 255, n.exact = false;
        break;
      }
      case Kind::kVal:
        text_arg(0);
        n.type = XType::Numeric;
        break;
      case Kind::kDtos:
        date_arg(0);
        n.type = XType::Character;
        n.width = 8;
        n.exact = true;
        break;
      case Kind::kCtod:
        text_arg(0);
        n.type = XType::Date;
        break;
      case Kind::kYear:
      case Kind::kMonth:
      case Kind::kDay:
        date_arg(0);
        n.type = XType::Numeric;
        break;
      case Kind::kIif: {
        Expect(*args[0], args[0]->type == XType::Logical, "logical condition");
        const Node& a = *args[1];
        const Node& b = *args[2];
        // Character and memo branches may be mixed. Other types must match exactly.
        bool ok = (a.IsText() && b.IsText()) || (a.type == b.type);
        if (!ok)
          Fail(b.pos, std::string("IIF branches differ in type: ") + TypeName(a.type) + " and " + TypeName(b.type));
        n.type = a.IsText() && (a.type == XType::Memo || b.type == XType::Memo) ? XType::Memo : a.type;
        n.width = a.IsText() ? MaxWidth(a.width, b.width) : 0;
        // The result is exact only when both branches are exact and of the same width, since
        // either one may be chosen.
        n.exact = a.exact && b.exact && a.width == b.width;
        n.ci = a.ci || b.ci;
        break;
      }
      // EMPTY takes an argument of any type, so there is no type check.
      case Kind::kEmpty:
        n.type = XType::Logical;
        break;
      case Kind::kLen:
        text_arg(0);
        n.type = XType::Numeric;
        break;
      case Kind::kDeleted:
        n.type = XType::Logical;
        break;
      case Kind::kRecNo:
        n.type = XType::Numeric;
        // The record number's SQL name is stored in col, so the node carries it without the
        // schema.
        n.col.sql_ref = schema_.RowIdRef();
        break;
      default:
        break;
    }
  }

  std::u16string_view text_;
  const Schema& schema_;
  std::vector<String>& fields_;
};

}  // namespace

// Parses without binding, so unknown names, argument counts and types pass unchecked.
void CheckSyntax(std::u16string_view text) { Parser(text).ParseAll(); }

// Parsing runs first, so syntax errors come before semantic ones. The binder fills fields_ as it
// goes.
Expression::Expression(std::u16string_view text, const Schema& schema) : text_(text) {
  auto tree = Parser(text).ParseAll();
  root_ = Binder(text, schema, fields_).Bind(*tree);
}

XType Expression::Type() const { return root_->type; }
// Width is 0 for any result that is not text.
int Expression::Width() const { return root_->IsText() ? root_->width : 0; }
bool Expression::CaseInsensitive() const { return root_->ci; }

// The key width follows from the root type: exact character width, 8 for DTOS form, 1 for "T"/"F",
// and the fixed NumericKey length for numbers.
int Expression::KeyWidth() const {
  switch (root_->type) {
    case XType::Character:
      if (root_->width > kMaxKeyWidth)
        RaiseExpr(engine::kErrExprUnsupported, text_, 0,
                  "index key of " + std::to_string(root_->width) + " characters, at most 4082 allowed");
      return root_->width;
    case XType::Date:
      return 8;
    case XType::Logical:
      return 1;
    case XType::Numeric:
      return kNumericKeyWidth;
    default:
      RaiseExpr(engine::kErrExprUnsupported, text_, 0, "a memo cannot be an index key");
  }
}

VectorSchema::VectorSchema(std::vector<ColumnInfo> columns, std::string rowid_ref)
    : columns_(std::move(columns)), rowid_ref_(std::move(rowid_ref)) {}

// A linear search that uppercases both names. With duplicate names the first column wins.
const ColumnInfo* VectorSchema::Find(std::u16string_view name) const {
  String key = AnsiUpperCase(name);
  for (const ColumnInfo& c : columns_)
    if (AnsiUpperCase(c.name) == key) return &c;
  return nullptr;
}

}  // namespace qb::xbase

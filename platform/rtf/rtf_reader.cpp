#include "platform/rtf/rtf_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtf/code_page_decoder.h"
#include "platform/rtf/rtf_tokenizer.h"
#include "platform/rtl/codepage.h"

namespace {

enum class Dest : std::uint8_t { kBody, kSkip, kFontTable };

enum class Word : std::uint8_t {
  kUnknown,
  kSkipDestination,
  kFontTable,
  kUpr,
  kUd,
  kBodyDestination,  // \* destinations whose content is text (\nesttableprops holds \nestrow)
  kPar,
  kLine,
  kTab,
  kCell,
  kRow,
  kChar,  // a word that stands for one character
  kU,
  kUc,
  kF,
  kDeff,
  kFcharset,
  kCpg,
  kAnsi,
  kMac,
  kPc,
  kPca,
  kAnsicpg,
  kPlain,
  kHidden,
  kFootnote,
  kNoteMark,       // \chftn, the automatic number of a footnote
  kNoteFormat,     // a numbering format of footnotes or endnotes
};

struct WordInfo {
  Word word;
  char16_t ch = 0;  // kChar: the character; kNoteFormat: NoteNumbering in the low bits, and
                    // kEndnoteFormat for endnotes
};

enum NoteNumbering : char16_t { kArabic, kLowerAlpha, kUpperAlpha, kLowerRoman, kUpperRoman };
constexpr char16_t kEndnoteFormat = 0x100;

// Control words we act on, in an open-addressing table: the lookup runs once per control word,
// the reader's most frequent step.
class WordTable {
 public:
  template <typename Map>
  explicit WordTable(const Map& words) {
    for (const auto& [name, info] : words) {
      const std::uint64_t head = Head(name);
      std::size_t i = Hash(head, name.size());
      while (slots_[i].size != 0) i = (i + 1) & kMask;
      slots_[i] = {head, static_cast<std::uint8_t>(name.size()), info};
      names_[i] = name;
    }
  }
  WordInfo Find(std::string_view name) const {
    // words compare by their first eight letters and length first, the rest only then
    const std::uint64_t head = Head(name);
    for (std::size_t i = Hash(head, name.size());; i = (i + 1) & kMask) {
      const Slot& s = slots_[i];
      if (s.size == 0) return {Word::kUnknown};
      if (s.head == head && s.size == name.size() &&
          (name.size() <= 8 || names_[i].substr(8) == name.substr(8)))
        return s.info;
    }
  }

 private:
  static constexpr std::size_t kSize = 512;  // over four times the words, so probes stay short
  static constexpr std::size_t kMask = kSize - 1;
  // The first eight bytes, zero-padded.
  static std::uint64_t Head(std::string_view name) {
    std::uint64_t head = 0;
    if (name.size() >= 8) {
      std::memcpy(&head, name.data(), 8);
    } else {
      for (std::size_t i = 0; i < name.size(); ++i)
        head |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    }
    return head;
  }
  static std::size_t Hash(std::uint64_t head, std::size_t size) {
    return static_cast<std::size_t>(((head ^ size) * 0x9E3779B97F4A7C15ull) >> 55) & kMask;
  }
  struct Slot {  // small, so that the table stays in the first-level cache
    std::uint64_t head = 0;
    std::uint8_t size = 0;  // 0: free (names are never empty; longer ones do not matter here)
    WordInfo info{Word::kUnknown};
  };
  Slot slots_[kSize];
  std::string_view names_[kSize];
};

const WordTable& Words() {
  static const WordTable words = [] {
    std::unordered_map<std::string_view, WordInfo> w;
    for (std::string_view name :
         {"colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr",
          "headerf", "footer", "footerl", "footerr", "footerf", "fldinst", "listtable",
          "listoverridetable", "revtbl", "rsidtbl", "filetbl", "xmlnstbl", "pgdsctbl",
          "themedata", "colorschememapping", "datastore", "latentstyles", "generator",
          "bkmkstart", "bkmkend", "xe", "tc", "tcn", "annotation", "atnid", "atnauthor",
          "atndate", "atnref", "template", "userprops", "docvar", "nonesttables", "nonshppict",
          "pn", "listpicture", "objdata", "fchars", "lchars", "ftnsep", "ftnsepc",
          "ftncn", "aftnsep", "aftnsepc", "aftncn", "datafield", "formfield", "mmathPr",
          "wgrffmtfilter", "passwordhash", "protusertbl", "falt", "panose", "fontemb", "fontfile",
          "keycode", "comment", "title", "subject", "author", "operator", "keywords", "doccomm",
          "hlinkbase", "company", "category", "manager", "listtext", "pntext", "sp", "shprslt"})
      w[name] = {Word::kSkipDestination};
    w["fonttbl"] = {Word::kFontTable};
    w["upr"] = {Word::kUpr};
    w["ud"] = {Word::kUd};
    w["nesttableprops"] = {Word::kBodyDestination};
    w["fldrslt"] = {Word::kBodyDestination};
    w["shpinst"] = {Word::kBodyDestination};  // its \shptxt is a text box's text
    w["shptxt"] = {Word::kBodyDestination};
    w["footnote"] = {Word::kFootnote};
    w["chftn"] = {Word::kNoteMark};
    w["ftnnar"] = {Word::kNoteFormat, kArabic};
    w["ftnnalc"] = {Word::kNoteFormat, kLowerAlpha};
    w["ftnnauc"] = {Word::kNoteFormat, kUpperAlpha};
    w["ftnnrlc"] = {Word::kNoteFormat, kLowerRoman};
    w["ftnnruc"] = {Word::kNoteFormat, kUpperRoman};
    w["aftnnar"] = {Word::kNoteFormat, kEndnoteFormat | kArabic};
    w["aftnnalc"] = {Word::kNoteFormat, kEndnoteFormat | kLowerAlpha};
    w["aftnnauc"] = {Word::kNoteFormat, kEndnoteFormat | kUpperAlpha};
    w["aftnnrlc"] = {Word::kNoteFormat, kEndnoteFormat | kLowerRoman};
    w["aftnnruc"] = {Word::kNoteFormat, kEndnoteFormat | kUpperRoman};
    w["par"] = w["sect"] = w["page"] = {Word::kPar};
    w["line"] = w["lbr"] = {Word::kLine};
    w["tab"] = {Word::kTab};
    w["cell"] = w["nestcell"] = {Word::kCell};
    w["row"] = w["nestrow"] = {Word::kRow};
    w["emdash"] = {Word::kChar, u'\u2014'};
    w["endash"] = {Word::kChar, u'\u2013'};
    w["emspace"] = {Word::kChar, u'\u2003'};
    w["enspace"] = {Word::kChar, u'\u2002'};
    w["qmspace"] = {Word::kChar, u'\u2005'};
    w["bullet"] = {Word::kChar, u'\u2022'};
    w["lquote"] = {Word::kChar, u'\u2018'};
    w["rquote"] = {Word::kChar, u'\u2019'};
    w["ldblquote"] = {Word::kChar, u'\u201C'};
    w["rdblquote"] = {Word::kChar, u'\u201D'};
    w["u"] = {Word::kU};
    w["uc"] = {Word::kUc};
    w["f"] = {Word::kF};
    w["deff"] = {Word::kDeff};
    w["fcharset"] = {Word::kFcharset};
    w["cpg"] = {Word::kCpg};
    w["ansi"] = {Word::kAnsi};
    w["mac"] = {Word::kMac};
    w["pc"] = {Word::kPc};
    w["pca"] = {Word::kPca};
    w["ansicpg"] = {Word::kAnsicpg};
    w["plain"] = {Word::kPlain};
    w["v"] = {Word::kHidden};
    return WordTable(w);
  }();
  return words;
}

int CharsetCodePage(int charset, int document_code_page) {
  switch (charset) {
    case 0: return document_code_page;  // ANSI: the writer's own code page
    case 1: return document_code_page;  // DEFAULT
    case 2: return kCodePageSymbol;
    case 77: return 10000;
    case 78: return 10001;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return document_code_page;
  }
}

// The automatic mark of the n-th note (n >= 1).
String NoteMark(int n, char16_t numbering) {
  String out;
  if ((numbering == kLowerAlpha || numbering == kUpperAlpha) && n <= 26 * 10) {
    // a..z, then aa..zz, and so on
    const char16_t base = numbering == kLowerAlpha ? u'a' : u'A';
    out.assign(static_cast<std::size_t>((n - 1) / 26 + 1), char16_t(base + (n - 1) % 26));
    return out;
  }
  if ((numbering == kLowerRoman || numbering == kUpperRoman) && n < 4000) {
    static constexpr std::pair<int, const char*> kRoman[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    for (const auto& [value, letters] : kRoman)
      for (; n >= value; n -= value)
        for (const char* c = letters; *c; ++c)
          out += numbering == kUpperRoman ? char16_t(*c - 32) : char16_t(*c);
    return out;
  }
  for (const char c : std::to_string(n)) out += static_cast<char16_t>(c);
  return out;
}

// Inserts s at pos and moves the cell ends behind it.
void InsertAt(String& text, std::vector<std::size_t>& cells, std::size_t pos,
              std::u16string_view s) {
  pos = std::min(pos, text.size());
  text.insert(pos, s);
  for (auto it = std::lower_bound(cells.begin(), cells.end(), pos); it != cells.end(); ++it)
    *it += s.size();
}

struct Font {
  int charset = -1;
  int code_page = 0;  // \cpg, 0 = none
  std::string name;
  const CodePageDecoder* decoder = nullptr;  // resolved on first use
};

struct GroupState {
  Dest dest = Dest::kBody;
  bool note = false;  // inside a footnote or endnote
  Dest upr_outer = Dest::kBody;  // destination an \ud inside \upr returns to
  bool hidden = false;
  bool at_start = true;      // no token read in this group yet
  bool starred = false;      // the group began with \*
  std::int32_t uc = 1;
  std::int32_t font = -1;
  const CodePageDecoder* decoder = nullptr;  // of font, resolved on first use
};

// The byte a character of the input stands for: bytes are themselves; the characters of a String
// are Windows-1252 bytes widened, and one that is none stands for '?'.
inline unsigned char ByteOf(char c) { return static_cast<unsigned char>(c); }
inline unsigned char ByteOf(char16_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  const int b = AnsiByteOf(c);
  return b >= 0 ? static_cast<unsigned char>(b) : static_cast<unsigned char>(kAnsiReplacement);
}

WordInfo FindWord(std::string_view name) { return Words().Find(name); }

// How many characters from p on are ASCII.
template <typename Char>
std::size_t AsciiPrefix(const Char* p, std::size_t n) {
  using U = std::make_unsigned_t<Char>;
  constexpr std::size_t kBlock = 16 / sizeof(Char);  // sixteen bytes at a time
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; n - i >= kBlock; i += kBlock) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // bytes: the high bit; characters: anything above 0x7F
    const __m128i high = sizeof(Char) == 1 ? v : _mm_subs_epu16(v, _mm_set1_epi16(0x7F));
    const unsigned mask = static_cast<unsigned>(
        sizeof(Char) == 1 ? _mm_movemask_epi8(high)
                          : _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) ^ 0xFFFF);
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask)) / sizeof(Char);
  }
#else
  for (; n - i >= kBlock; i += kBlock) {
    U any = 0;
    for (std::size_t k = 0; k < kBlock; ++k) any |= static_cast<U>(p[i + k]);
    if (any >= 0x80) break;
  }
#endif
  while (i < n && static_cast<U>(p[i]) < 0x80) ++i;
  return i;
}
WordInfo FindWord(std::u16string_view name) {
  char buf[32];  // longer than any word we know
  if (name.size() > sizeof buf) return {Word::kUnknown};
  for (std::size_t i = 0; i < name.size(); ++i) buf[i] = static_cast<char>(name[i]);  // letters
  return Words().Find(std::string_view(buf, name.size()));
}

template <typename Char>
bool NameIs(std::basic_string_view<Char> name, std::string_view word) {
  return name.size() == word.size() && std::equal(word.begin(), word.end(), name.begin());
}

template <typename Char>
class Reader {
 public:
  using View = std::basic_string_view<Char>;
  using Tokenizer = BasicRtfTokenizer<Char>;
  using Token = BasicRtfToken<Char>;

  explicit Reader(WpDocument& doc) : doc_(doc), out_(&doc.text), cells_(&doc.cell_ends) {}

  void Run(View rtf) {
    // no byte yields more than one character; pages never written are never touched
    doc_.text.reserve(doc_.text.size() + rtf.size());
    Tokenizer tokens(rtf);
    tokens_ = &tokens;
    for (Token t = tokens.Next(); t.kind != RtfTokenKind::kEnd; t = tokens.Next()) {
      if (t.kind == RtfTokenKind::kText) {
        OnText(t.bytes);
        continue;
      }
      if (t.kind == RtfTokenKind::kHexByte) {
        OnHex(t.byte);
        continue;
      }
      Flush();
      switch (t.kind) {
        case RtfTokenKind::kGroupOpen: OpenGroup(); break;
        case RtfTokenKind::kGroupClose: CloseGroup(); break;
        case RtfTokenKind::kControlWord: OnWord(t); break;
        case RtfTokenKind::kControlSymbol: OnSymbol(t.symbol); break;
        case RtfTokenKind::kBinary: Consume(); break;
        default: break;
      }
    }
    Flush();
    if (S().note) EndNote();  // unbalanced braces
    AppendNotes();
    if (saw_surrogate_) FixSurrogates();
  }

 private:
  GroupState& S() { return stack_.back(); }

  // Each token of a \u fallback counts as one character to skip; returns true if skipped.
  bool Consume() {
    S().at_start = false;
    if (skip_ == 0) return false;
    --skip_;
    return true;
  }

  bool Emitting() const { return stack_.back().dest == Dest::kBody && !stack_.back().hidden; }

  const CodePageDecoder& Decoder() {
    GroupState& s = S();
    if (!s.decoder) s.decoder = &ResolveDecoder(s.font);
    return *s.decoder;
  }

  const CodePageDecoder& ResolveDecoder(std::int32_t font) {
    if (font >= 0) {
      auto it = fonts_.find(font);
      if (it != fonts_.end()) {
        Font& f = it->second;
        if (!f.decoder) f.decoder = &CodePageDecoder::For(FontCodePage(f));
        return *f.decoder;
      }
    }
    if (!doc_decoder_ || doc_decoder_->CodePage() != doc_code_page_)
      doc_decoder_ = &CodePageDecoder::For(doc_code_page_);
    return *doc_decoder_;
  }

  int FontCodePage(const Font& f) const {
    if (f.code_page > 0) return f.code_page;
    if (f.charset == 2) return f.name == "Symbol" ? kCodePageSymbol : kCodePageSymbolPrivateUse;
    return CharsetCodePage(f.charset, doc_code_page_);
  }

  void OnText(View bytes) {
    GroupState& s = S();
    s.at_start = false;
    if (skip_ > 0) {
      const std::size_t n = std::min<std::size_t>(skip_, bytes.size());
      skip_ -= static_cast<std::int32_t>(n);
      bytes.remove_prefix(n);
      if (bytes.empty()) return;
    }
    if (s.dest == Dest::kFontTable) {
      for (const Char c : bytes) FontNameByte(static_cast<char>(ByteOf(c)));
      return;
    }
    if (!Emitting()) return;
    const CodePageDecoder& d = Decoder();
    if (!d.IsSingleByte()) {
      for (const Char c : bytes) pending_ += static_cast<char>(ByteOf(c));
      pending_decoder_ = &d;
      return;
    }
    String& text = *out_;
    const Char* in = bytes.data();
    const std::size_t n = bytes.size();
    if constexpr (sizeof(Char) == sizeof(char16_t)) {
      // a String's ASCII is already the text
      if (d.AsciiUnchanged()) {
        for (std::size_t i = 0; i < n;) {
          const std::size_t ascii = AsciiPrefix(in + i, n - i);
          text.append(in + i, ascii);
          i += ascii;
          if (i < n) text += d.Byte(ByteOf(in[i++]));
        }
        return;
      }
    }
    const std::size_t old = text.size();
    text.resize(old + n);
    char16_t* out = text.data() + old;
    std::size_t i = 0;
    if (d.AsciiUnchanged()) {
      while (i < n) {
        const std::size_t ascii = i + AsciiPrefix(in + i, n - i);
        for (; i < ascii; ++i) out[i] = static_cast<unsigned char>(in[i]);
        if (i < n) {
          out[i] = d.Byte(ByteOf(in[i]));
          ++i;
        }
      }
      return;
    }
    for (; i < n; ++i) out[i] = d.Byte(ByteOf(in[i]));
  }

  void OnHex(std::uint8_t byte) {
    if (Consume()) return;
    if (S().dest == Dest::kFontTable) {
      FontNameByte(static_cast<char>(byte));
      return;
    }
    if (!Emitting()) return;
    const CodePageDecoder& d = Decoder();
    if (d.IsSingleByte()) {
      *out_ += d.Byte(byte);
    } else {
      pending_ += static_cast<char>(byte);
      pending_decoder_ = &d;
    }
  }

  void Flush() {
    if (pending_.empty()) return;
    pending_decoder_->Decode(pending_, *out_);
    pending_.clear();
  }

  void FontNameByte(char c) {
    if (font_def_ < 0) return;
    Font& f = fonts_[font_def_];
    if (c == ';') {
      font_def_ = -1;  // later text up to the next \f is not part of a name
      return;
    }
    if (f.name.size() < 256) f.name += c;
  }

  void Emit(char16_t ch) {
    if (Emitting()) *out_ += ch;
  }

  void OpenGroup() {
    skip_ = 0;
    if (stack_.size() >= kRtfMaxDepth) {
      ++overflow_;
      return;
    }
    GroupState next = S();
    next.at_start = true;
    next.starred = false;
    stack_.push_back(next);
  }

  void CloseGroup() {
    skip_ = 0;
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    if (stack_.size() <= 1) return;  // a stray '}' closes nothing
    const bool in_note = S().note;
    stack_.pop_back();
    if (in_note && !S().note) EndNote();
  }

  void OnSymbol(char c) {
    GroupState& s = S();
    if (c == '*') {
      if (s.at_start) s.starred = true;  // elsewhere it marks nothing
      return;
    }
    if (Consume()) return;
    switch (c) {
      case '\\':
      case '{':
      case '}': EmitText(static_cast<char16_t>(c)); break;
      case '~': Emit(u'\u00A0'); break;
      case '-': Emit(u'\u00AD'); break;
      case '_': Emit(u'\u2011'); break;
      case '\t': Emit(kTab); break;
      default: break;  // \: \| and unknown symbols carry no text
    }
  }

  // A literal character: in the font table it belongs to the font's name.
  void EmitText(char16_t c) {
    if (S().dest == Dest::kFontTable)
      FontNameByte(static_cast<char>(c));
    else
      Emit(c);
  }

  void OnWord(const Token& t) {
    GroupState& s = S();
    const bool first = s.at_start;
    const bool starred = s.starred;
    s.starred = false;
    const WordInfo info = FindWord(t.name);
    switch (info.word) {
      case Word::kSkipDestination: s.dest = Dest::kSkip; Consume(); return;
      case Word::kFontTable: s.dest = Dest::kFontTable; font_def_ = -1; Consume(); return;
      case Word::kUpr: s.upr_outer = s.dest; s.dest = Dest::kSkip; Consume(); return;
      case Word::kUd: s.dest = s.upr_outer; Consume(); return;
      case Word::kBodyDestination: Consume(); return;
      case Word::kFootnote:
        Consume();
        if (s.dest == Dest::kBody && !s.note) StartNote(s);  // a note in a note stays in it
        return;
      default: break;
    }
    if (starred && first) {  // an ignorable destination we do not know
      s.dest = Dest::kSkip;
      Consume();
      return;
    }
    if (Consume()) return;
    const std::int32_t p = t.param;
    switch (info.word) {
      case Word::kPar: Emit(kParagraphEnd); break;
      case Word::kLine: Emit(kLineBreak); break;
      case Word::kTab: Emit(kTab); break;
      case Word::kCell:
        if (Emitting()) {
          cells_->push_back(out_->size());
          *out_ += kTab;
        }
        break;
      case Word::kRow:
        if (Emitting()) {
          // the last cell's TAB separates nothing
          if (!cells_->empty() && cells_->back() + 1 == out_->size()) {
            cells_->pop_back();
            out_->pop_back();
          }
          *out_ += kParagraphEnd;
        }
        break;
      case Word::kChar: Emit(info.ch); break;
      case Word::kU:
        if (t.has_param) OnUnicode(p);
        break;
      case Word::kUc:
        if (t.has_param) s.uc = std::clamp<std::int32_t>(p, 0, 1 << 16);
        break;
      case Word::kF:
        if (s.dest == Dest::kFontTable) {
          font_def_ = p;
          if (fonts_.size() < kMaxFonts || fonts_.count(p)) fonts_[p];
          else font_def_ = -1;
        } else {
          SetFont(p);
        }
        break;
      case Word::kDeff: deff_ = p; SetFont(p); break;
      case Word::kFcharset:
        if (s.dest == Dest::kFontTable && font_def_ >= 0) fonts_[font_def_].charset = p;
        break;
      case Word::kCpg:
        if (s.dest == Dest::kFontTable && font_def_ >= 0) fonts_[font_def_].code_page = p;
        break;
      case Word::kAnsi: SetDocCodePage(1252); break;
      case Word::kMac: SetDocCodePage(10000); break;
      case Word::kPc: SetDocCodePage(437); break;
      case Word::kPca: SetDocCodePage(850); break;
      case Word::kAnsicpg: SetDocCodePage(p); break;
      case Word::kPlain:
        s.hidden = false;
        SetFont(deff_);
        break;
      case Word::kHidden: s.hidden = !t.has_param || p != 0; break;
      case Word::kNoteMark:
        if (!Emitting()) break;
        if (s.note) {
          out_->append(note_.mark);
          if (!note_.mark_written) note_.mark_end = out_->size();
          note_.mark_written = true;
        } else {
          anchor_pending_ = true;  // the note that follows gives the number
          anchor_pos_ = doc_.text.size();
        }
        break;
      case Word::kNoteFormat:
        numbering_[(info.ch & kEndnoteFormat) ? 1 : 0] = info.ch & ~kEndnoteFormat;
        break;
      default: break;
    }
  }

  void SetFont(std::int32_t font) {
    S().font = font;
    S().decoder = nullptr;
  }

  // Comes in the header; groups opened before keep what they resolved.
  void SetDocCodePage(int code_page) {
    doc_code_page_ = code_page;
    S().decoder = nullptr;
  }

  void OnUnicode(std::int32_t p) {
    std::int32_t code = p < 0 ? p + 65536 : p;
    char16_t ch = code >= 0 && code <= 0xFFFF ? static_cast<char16_t>(code) : u'\uFFFD';
    // only \u can leave a surrogate unpaired: decoders write whole characters
    saw_surrogate_ |= ch >= 0xD800 && ch <= 0xDFFF;
    // Word writes Symbol-font characters in the private use area
    if (ch >= 0xF020 && ch <= 0xF0FF && Decoder().CodePage() == kCodePageSymbol)
      ch = Decoder().Byte(static_cast<unsigned char>(ch - 0xF000));
    EmitText(ch);
    skip_ = S().uc;
  }

  void FixSurrogates() {
    String& text = doc_.text;
    const std::size_t n = text.size();
    for (std::size_t i = start_; i < n; ++i) {
      const char16_t c = text[i];
      if (c < 0xD800 || c > 0xDFFF) continue;
      if (c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        ++i;
        continue;
      }
      text[i] = u'\uFFFD';
    }
  }

  static constexpr std::size_t kMaxFonts = 4096;

  // Footnotes and endnotes: each note's text is kept apart and follows the body, on a line of its
  // own that starts with its mark; an automatic mark also stays at the note's anchor.
  struct Note {
    std::size_t start = 0;      // in notes_, before the separator
    std::size_t text_start = 0;  // in notes_
    String mark;
    bool auto_mark = false;  // its anchor was \chftn
    bool mark_written = false;
    std::size_t mark_end = 0;  // in notes_, after the first mark its text holds
  };

  // A note whose group begins with \ftnalt is an endnote.
  bool PeekEndnote() const {
    Tokenizer ahead = *tokens_;
    for (int i = 0; i < 8; ++i) {
      const Token t = ahead.Next();
      if (t.kind != RtfTokenKind::kControlWord) return false;
      if (NameIs(t.name, "ftnalt")) return true;
    }
    return false;
  }

  void StartNote(GroupState& s) {
    const int kind = PeekEndnote() ? 1 : 0;
    note_ = Note{};
    note_.mark = NoteMark(++note_count_[kind], numbering_[kind]);
    if (anchor_pending_) {
      InsertAt(doc_.text, doc_.cell_ends, anchor_pos_, note_.mark);
      anchor_pending_ = false;
      note_.auto_mark = true;
    }
    note_.start = notes_.size();
    if (!notes_.empty()) notes_ += kParagraphEnd;
    note_.text_start = notes_.size();
    s.note = true;
    out_ = &notes_;
    cells_ = &note_cells_;
  }

  void EndNote() {
    out_ = &doc_.text;
    cells_ = &doc_.cell_ends;
    // paragraph ends and blanks at its end separate nothing
    std::size_t end = notes_.size();
    while (end > note_.text_start &&
           (notes_[end - 1] == kParagraphEnd || notes_[end - 1] == kLineBreak || notes_[end - 1] == u' '))
      --end;
    notes_.resize(end);
    if (end == note_.text_start) {
      notes_.resize(note_.start);  // an empty note leaves its mark at the anchor only
      return;
    }
    // the mark and the text are two words
    if (note_.mark_written) {
      if (note_.mark_end < notes_.size() && notes_[note_.mark_end] > u' ')
        InsertAt(notes_, note_cells_, note_.mark_end, u" ");
    } else if (note_.auto_mark) {
      // its text did not repeat the mark
      if (notes_[note_.text_start] != u' ') InsertAt(notes_, note_cells_, note_.text_start, u" ");
      InsertAt(notes_, note_cells_, note_.text_start, note_.mark);
    }
  }

  void AppendNotes() {
    if (notes_.empty()) return;
    String& text = doc_.text;
    if (text.size() > start_ && text.back() != kParagraphEnd) text += kParagraphEnd;
    const std::size_t offset = text.size();
    text += notes_;
    for (const std::size_t cell : note_cells_) doc_.cell_ends.push_back(offset + cell);
  }

  WpDocument& doc_;
  String* out_;                     // the body's text or notes_
  std::vector<std::size_t>* cells_;  // their cell ends
  std::size_t start_ = doc_.text.size();
  const Tokenizer* tokens_ = nullptr;
  String notes_;
  std::vector<std::size_t> note_cells_;
  Note note_;
  int note_count_[2] = {0, 0};  // footnotes, endnotes
  char16_t numbering_[2] = {kArabic, kArabic};
  bool anchor_pending_ = false;
  std::size_t anchor_pos_ = 0;
  std::vector<GroupState> stack_{GroupState{}};
  std::size_t overflow_ = 0;
  std::int32_t skip_ = 0;
  bool saw_surrogate_ = false;
  int doc_code_page_ = 1252;
  std::int32_t deff_ = -1;
  std::int32_t font_def_ = -1;
  std::unordered_map<std::int32_t, Font> fonts_;
  const CodePageDecoder* doc_decoder_ = nullptr;
  std::string pending_;
  const CodePageDecoder* pending_decoder_ = nullptr;
};

}  // namespace

void AppendRtf(std::string_view rtf, WpDocument& doc) { Reader<char>(doc).Run(rtf); }

void AppendRtf(std::u16string_view rtf, WpDocument& doc) { Reader<char16_t>(doc).Run(rtf); }

WpDocument ReadRtf(std::string_view rtf) {
  WpDocument doc;
  AppendRtf(rtf, doc);
  return doc;
}

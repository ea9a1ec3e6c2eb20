#include "platform/rtf/rtf_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtf/code_page_decoder.h"
#include "platform/rtf/plain_text_writer.h"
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
  kListText,         // a list item's bullet or number as the document shows it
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
  // head: the first eight letters of name, as the tokenizer gives them.
  template <typename Char>
  WordInfo Find(std::uint64_t head, std::basic_string_view<Char> name) const {
    // words compare by their first eight letters and length first, the rest only then
    for (std::size_t i = Hash(head, name.size());; i = (i + 1) & kMask) {
      const Slot& s = slots_[i];
      if (s.size == 0) return {Word::kUnknown};
      if (s.head == head && s.size == name.size() &&
          (name.size() <= 8 || std::equal(names_[i].begin() + 8, names_[i].end(), name.begin() + 8)))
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
          "hlinkbase", "company", "category", "manager", "sp", "shprslt"})
      w[name] = {Word::kSkipDestination};
    w["fonttbl"] = {Word::kFontTable};
    w["upr"] = {Word::kUpr};
    w["ud"] = {Word::kUd};
    w["nesttableprops"] = {Word::kBodyDestination};
    w["fldrslt"] = {Word::kBodyDestination};
    w["shpinst"] = {Word::kBodyDestination};  // its \shptxt is a text box's text
    w["shptxt"] = {Word::kBodyDestination};
    w["listtext"] = w["pntext"] = {Word::kListText};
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

// Removes n characters at pos and moves the cell ends behind them.
void EraseAt(String& text, std::vector<std::size_t>& cells, std::size_t pos, std::size_t n) {
  text.erase(pos, n);
  for (auto it = std::lower_bound(cells.begin(), cells.end(), pos + n); it != cells.end(); ++it) *it -= n;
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
  bool list_text = false;    // a list item's bullet or number (\listtext, \pntext)
  std::int32_t uc = 1;
  std::int32_t font = -1;
  const CodePageDecoder* decoder = nullptr;  // of font, resolved on first use
};

// The byte a character of the input stands for: bytes are themselves; the characters of a String
// are Windows-1252 bytes widened, and one that is none stands for '?'.
inline unsigned char ByteOf(char c) { return static_cast<unsigned char>(c); }
inline unsigned char ByteOf(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  const int b = AnsiByteOf(c);
  return b >= 0 ? static_cast<unsigned char>(b) : static_cast<unsigned char>(kAnsiReplacement);
}


// Appends to a String through a pointer. The String is kept longer than the text written so far,
// the characters past it being room to write into: appends then need no bookkeeping of the
// String's own, and a block copy may write past the end of what it appends. Close() cuts the
// String to the text, for changes made to it directly; Open() takes them over.
class TextOut {
 public:
  explicit TextOut(String& s) : s_(&s) { Open(); }
  ~TextOut() {
    if (open_) Close();
  }
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  std::size_t size() const { return static_cast<std::size_t>(end_ - s_->data()); }
  // Room for n characters after the text.
  [[gnu::always_inline]] char16_t* Room(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - end_) < n) Grow(n);
    return end_;
  }
  void Advance(std::size_t n) { end_ += n; }
  void Push(char16_t c) { *Room(1) = c, ++end_; }
  void Append(std::u16string_view t) { end_ = std::copy(t.begin(), t.end(), Room(t.size())); }
  void PopBack() { --end_; }
  String& Close() {
    s_->resize(size());
    open_ = false;
    return *s_;
  }
  void Open() {
    end_ = limit_ = s_->data() + s_->size();
    open_ = true;
  }

 private:
  [[gnu::noinline]] void Grow(std::size_t n) {
    // a chunk at a time: zeroing it costs little, the writes that follow find it in the cache;
    // within the capacity reserved, so that the last chunk does not reallocate
    constexpr std::size_t kChunk = 1 << 13;
    const std::size_t len = size();
    const std::size_t want = std::min(len + kChunk, std::max(s_->capacity(), len + n));
    s_->resize(std::max(want, len + n));
    end_ = s_->data() + len;
    limit_ = s_->data() + s_->size();
  }
  String* s_;
  char16_t* end_;    // of the text
  char16_t* limit_;  // of the room
  bool open_ = true;
};

// Thrown by a reader of the plain text at what only the document can hold.
struct NotPlain {};

// The character of byte b in d: in the plain text, as the plain text holds it.
template <bool kPlain>
char16_t Decoded(const CodePageDecoder& d, unsigned char b) {
  return kPlain ? d.PlainByte(b) : d.Byte(b);
}

template <typename Char>
bool NameIs(std::basic_string_view<Char> name, std::string_view word) {
  return name.size() == word.size() && std::equal(word.begin(), word.end(), name.begin());
}

// Reads RTF into a document's text. A reader of the plain text (kPlain) writes, in its place,
// what WritePlainAnsiWide would give of the whole text with cells apart by TABs, and throws
// NotPlain at what that needs the document for: footnotes, combining marks, surrogates and
// multi-byte code pages.
template <typename Char, bool kPlain = false>
class Reader {
 public:
  using View = std::basic_string_view<Char>;
  using Tokenizer = BasicRtfTokenizer<Char>;
  using Token = BasicRtfToken<Char>;

  explicit Reader(WpDocument& doc) : doc_(doc), body_(doc.text), out_(&body_), cells_(&doc.cell_ends) {
    saved_.reserve(64);
  }

  void Run(View rtf) {
    // no byte yields more than one character (and a block copy eight more); pages never written
    // are never touched
    doc_.text.reserve(doc_.text.size() + rtf.size() + 8);
    body_.Open();  // the String may have moved
    Tokenizer tokens(rtf);
    tokens_ = &tokens;
    const Char* const in = rtf.data();
    const std::size_t n = rtf.size();
    for (;;) {
      // text runs and groups, the most frequent tokens, are read here; the tokenizer reads the
      // control words and symbols
      std::size_t pos = tokens.Position();
      if (pos >= n) break;
      switch (in[pos]) {
        case '}':
          Flush();
          CloseGroup();
          tokens.SkipTo(pos + 1);
          continue;
        case '{':
          Flush();
          OpenGroup();
          tokens.SkipTo(++pos);
          // a group opens with a control word as a rule: read it without going round the switch
          if (pos == n || in[pos] != '\\') continue;
          [[fallthrough]];
        case '\\':
          // \'hh, the most frequent escape, is read here too: a token for it would be built in
          // memory and read back
          if (n - pos >= 4 && in[pos + 1] == '\'') {
            if (const int byte = Tokenizer::HexPair(in + pos + 2); byte >= 0) {
              OnHex(static_cast<std::uint8_t>(byte));
              tokens.SkipTo(pos + 4);
              continue;
            }
          }
          break;
        case '\r':
        case '\n':
          tokens.SkipTo(pos + 1);
          continue;
        default:
          tokens.SkipTo(ReadText(in, pos, n));
          continue;
      }
      // a control word or symbol: its token is filled in place and read field by field
      Token t;
      if (!tokens.ReadControl(t)) continue;
      if (t.kind == RtfTokenKind::kHexByte) {
        OnHex(t.byte);
        continue;
      }
      Flush();
      switch (t.kind) {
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
  // The state of the innermost group; those around it wait in saved_.
  GroupState& S() { return cur_; }

  // The group's first token has been read. Written only when it changes: a group's state is
  // copied whole when another opens, and a load that spans a byte just stored would wait for it.
  void Started() {
    if (cur_.at_start) cur_.at_start = false;
  }

  // Each token of a \u fallback counts as one character to skip; returns true if skipped.
  [[gnu::always_inline]] bool Consume() {
    Started();
    if (skip_ == 0) return false;
    --skip_;
    return true;
  }

  bool Emitting() const { return cur_.dest == Dest::kBody && !cur_.hidden; }

  [[gnu::always_inline]] const CodePageDecoder& Decoder() {
    GroupState& s = S();
    if (!s.decoder) s.decoder = &ResolveDecoder(s.font);
    return *s.decoder;
  }

  const CodePageDecoder& ResolveDecoder(std::int32_t font) {
    // fonts switch back and forth with every group: answers for the first fonts are kept until
    // a font is defined or the document's code page changes
    const std::size_t slot = static_cast<std::size_t>(font) + 1;  // the default font -1 too
    if (slot >= kCachedFonts) return FindDecoder(font);
    if (!font_decoders_[slot]) font_decoders_[slot] = &FindDecoder(font);
    return *font_decoders_[slot];
  }

  void ForgetFontDecoders() { font_decoders_.fill(nullptr); }

  [[gnu::noinline]] const CodePageDecoder& FindDecoder(std::int32_t font) {
    const CodePageDecoder& d = FindDecoderOf(font);
    if (kPlain && !d.PlainSafe()) throw NotPlain{};
    return d;
  }

  const CodePageDecoder& FindDecoderOf(std::int32_t font) {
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

  // The text run at in[i], which is not a stop; returns its end.
  [[gnu::always_inline]] std::size_t ReadText(const Char* in, std::size_t i, std::size_t n) {
    Started();
    for (; skip_ > 0; --skip_)
      if (++i == n || Tokenizer::IsStop(in[i])) {
        --skip_;
        return i;
      }
    if (Emitting()) {
      const CodePageDecoder& d = Decoder();
      if (d.AsciiUnchanged()) return CopyText(in, i, n, d);  // single-byte pages only
    }
    const std::size_t end = Tokenizer::FindStop(in, i + 1, n);
    OnText(View(in + i, end - i));
    return end;
  }

  // Writes the text run at in[i] through d, which keeps ASCII as it is, and returns its end: one
  // pass finds the run's end and copies it, sixteen characters at a time.
  [[gnu::always_inline]] std::size_t CopyText(const Char* in, std::size_t i, std::size_t n,
                                              const CodePageDecoder& d) {
    TextOut& out = *out_;
#if defined(__SSE2__)
    while (n - i >= 16) {
      __m128i lo;
      __m128i hi;
      __m128i bytes;
      unsigned beyond_ascii;  // one bit per character
      if constexpr (sizeof(Char) == 1) {
        bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        lo = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
        hi = _mm_unpackhi_epi8(bytes, _mm_setzero_si128());
        beyond_ascii = static_cast<unsigned>(_mm_movemask_epi8(bytes));
      } else {
        lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
        // As bytes, characters above 0xFF saturate to 0xFF and those from 0x8000 on to 0x00:
        // neither is a stop. Packed with sign, the latter become 0x80: beyond ASCII either way.
        bytes = _mm_packus_epi16(lo, hi);
        beyond_ascii = static_cast<unsigned>(_mm_movemask_epi8(bytes) | _mm_movemask_epi8(_mm_packs_epi16(lo, hi)));
      }
      const auto eq = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
      const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
          _mm_or_si128(_mm_or_si128(eq('\\'), eq('{')), _mm_or_si128(eq('}'), eq('\r'))), eq('\n'))));
      char16_t* o = out.Room(16);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), lo);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), hi);
      const std::size_t len = static_cast<std::size_t>(__builtin_ctz(stops | 0x10000u));  // 16: no stop
      for (beyond_ascii &= (1u << len) - 1; beyond_ascii != 0; beyond_ascii &= beyond_ascii - 1) {
        const std::size_t k = static_cast<std::size_t>(__builtin_ctz(beyond_ascii));
        o[k] = Decoded<kPlain>(d, ByteOf(in[i + k]));
      }
      out.Advance(len);
      i += len;
      if (stops != 0) return i;
    }
#endif
    for (; i < n && !Tokenizer::IsStop(in[i]); ++i) out.Push(Decoded<kPlain>(d, ByteOf(in[i])));
    return i;
  }

  [[gnu::always_inline]] void OnText(View bytes) {
    GroupState& s = S();
    Started();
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
    // a page that keeps ASCII as it is had its run copied by CopyText
    const std::size_t n = bytes.size();
    char16_t* o = out_->Room(n);
    for (std::size_t i = 0; i < n; ++i) o[i] = Decoded<kPlain>(d, ByteOf(bytes[i]));
    out_->Advance(n);
  }

  [[gnu::always_inline]] void OnHex(std::uint8_t byte) {
    if (Consume()) return;
    if (S().dest == Dest::kFontTable) {
      FontNameByte(static_cast<char>(byte));
      return;
    }
    if (!Emitting()) return;
    const CodePageDecoder& d = Decoder();
    if (d.IsSingleByte()) {
      PutDecoded(Decoded<kPlain>(d, byte));
    } else {
      pending_ += static_cast<char>(byte);
      pending_decoder_ = &d;
    }
  }

  [[gnu::always_inline]] void Flush() {
    if (pending_.empty()) return;
    pending_decoder_->Decode(pending_, out_->Close());
    out_->Open();
    pending_.clear();
  }

  [[gnu::noinline]] void FontNameByte(char c) {
    if (font_def_ < 0) return;
    Font& f = fonts_[font_def_];
    if (c == ';') {
      font_def_ = -1;  // later text up to the next \f is not part of a name
      return;
    }
    if (f.name.size() < 256) f.name += c;
  }

  [[gnu::always_inline]] void Emit(char16_t ch) {
    if (Emitting()) Put(ch);
  }

  // A character of the text, or a paragraph or line mark.
  void Put(char16_t c) { PutDecoded(kPlain && c >= 0x80 ? PlainOf(c) : c); }

  // The same, already as the plain text holds it in a reader of the plain text.
  void PutDecoded(char16_t c) {
    if (kPlain && (c == kParagraphEnd || c == kLineBreak)) return PutLineEnd();
    out_->Push(c);
  }

  void PutLineEnd() {
    char16_t* o = out_->Room(2);
    o[0] = u'\r';
    o[1] = u'\n';
    out_->Advance(2);
  }

  [[gnu::noinline]] static char16_t PlainOf(char16_t c) {
    if (!StandsAloneInPlainText(c)) throw NotPlain{};
    return PlainAnsiWideChar(c);
  }

  [[gnu::always_inline]] void OpenGroup() {
    skip_ = 0;
    if (saved_.size() + 1 >= kRtfMaxDepth) {
      ++overflow_;
      return;
    }
    saved_.push_back(cur_);
    cur_.at_start = true;
    cur_.starred = false;
  }

  [[gnu::always_inline]] void CloseGroup() {
    skip_ = 0;
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    if (saved_.empty()) return;  // a stray '}' closes nothing
    const bool in_note = cur_.note;
    const bool in_list_text = cur_.list_text;
    cur_ = saved_.back();
    saved_.pop_back();
    if (in_list_text && !cur_.list_text) EndListText();
    if (in_note && !cur_.note) EndNote();
  }

  // A list item's text starts with its bullet or number: the blanks and TABs before it in the
  // group (Cocoa puts a TAB there) are no part of it; the separator behind it is kept as written.
  void StartListText(GroupState& s) {
    s.list_text = true;
    list_out_ = out_;
    list_start_ = out_->size();
  }

  [[gnu::noinline]] void EndListText() {
    if (out_ != list_out_) return;  // a note began inside: leave both as they are
    String& text = out_->Close();
    std::size_t first = list_start_;
    while (first < text.size() && (text[first] == u' ' || text[first] == kTab) &&
           !std::binary_search(cells_->begin(), cells_->end(), first))
      ++first;
    if (first > list_start_) {
      EraseAt(text, *cells_, list_start_, first - list_start_);
      if (anchor_pending_ && out_ == &body_ && anchor_pos_ > list_start_)
        anchor_pos_ = std::max(list_start_, anchor_pos_ - (first - list_start_));
    }
    out_->Open();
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

  [[gnu::always_inline]] void OnWord(const Token& t) {
    GroupState& s = S();
    const bool first = s.at_start;
    const bool starred = s.starred;
    if (starred) s.starred = false;
    const WordInfo info = words_.Find(t.head, t.name);
    if (info.word == Word::kUnknown) {  // most words: formatting that is not kept
      if (starred && first) s.dest = Dest::kSkip;  // an ignorable destination we do not know
      Consume();
      return;
    }
    switch (info.word) {
      case Word::kSkipDestination: s.dest = Dest::kSkip; Consume(); return;
      case Word::kFontTable: s.dest = Dest::kFontTable; font_def_ = -1; Consume(); return;
      case Word::kUpr: s.upr_outer = s.dest; s.dest = Dest::kSkip; Consume(); return;
      case Word::kUd: s.dest = s.upr_outer; Consume(); return;
      case Word::kBodyDestination: Consume(); return;
      case Word::kListText:
        if (Emitting() && !s.list_text) StartListText(s);
        Consume();
        return;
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
          out_->Push(kTab);
        }
        break;
      case Word::kRow:
        if (Emitting()) {
          // the last cell's TAB separates nothing
          if (!cells_->empty() && cells_->back() + 1 == out_->size()) {
            cells_->pop_back();
            out_->PopBack();
          }
          Put(kParagraphEnd);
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
          ForgetFontDecoders();  // the font may be new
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
          out_->Append(note_.mark);
          if (!note_.mark_written) note_.mark_end = out_->size();
          note_.mark_written = true;
        } else {
          anchor_pending_ = true;  // the note that follows gives the number
          anchor_pos_ = body_.size();
        }
        break;
      case Word::kNoteFormat:
        numbering_[(info.ch & kEndnoteFormat) ? 1 : 0] = info.ch & ~kEndnoteFormat;
        break;
      default: break;
    }
  }

  [[gnu::always_inline]] void SetFont(std::int32_t font) {
    S().font = font;
    S().decoder = nullptr;
  }

  // Comes in the header; groups opened before keep what they resolved.
  void SetDocCodePage(int code_page) {
    doc_code_page_ = code_page;
    S().decoder = nullptr;
    ForgetFontDecoders();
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

  [[gnu::noinline]] void StartNote(GroupState& s) {
    if constexpr (kPlain) throw NotPlain{};
    const int kind = PeekEndnote() ? 1 : 0;
    note_ = Note{};
    note_.mark = NoteMark(++note_count_[kind], numbering_[kind]);
    if (anchor_pending_) {
      InsertAt(body_.Close(), doc_.cell_ends, anchor_pos_, note_.mark);
      body_.Open();
      anchor_pending_ = false;
      note_.auto_mark = true;
    }
    String& notes = notes_out_.Close();
    note_.start = notes.size();
    if (!notes.empty()) notes += kParagraphEnd;
    note_.text_start = notes.size();
    notes_out_.Open();
    s.note = true;
    out_ = &notes_out_;
    cells_ = &note_cells_;
  }

  [[gnu::noinline]] void EndNote() {
    out_ = &body_;
    cells_ = &doc_.cell_ends;
    notes_out_.Close();
    EditNote();
    notes_out_.Open();
  }

  void EditNote() {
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
    String& text = body_.Close();
    notes_out_.Close();
    if (notes_.empty()) return;
    if (text.size() > start_ && text.back() != kParagraphEnd) text += kParagraphEnd;
    const std::size_t offset = text.size();
    text += notes_;
    for (const std::size_t cell : note_cells_) doc_.cell_ends.push_back(offset + cell);
  }

  WpDocument& doc_;
  TextOut body_;                     // doc_.text
  String notes_;
  TextOut notes_out_{notes_};
  TextOut* out_;                     // body_ or notes_out_
  std::vector<std::size_t>* cells_;  // their cell ends
  std::size_t start_ = doc_.text.size();
  const Tokenizer* tokens_ = nullptr;
  const WordTable& words_ = Words();
  std::vector<std::size_t> note_cells_;
  Note note_;
  int note_count_[2] = {0, 0};  // footnotes, endnotes
  char16_t numbering_[2] = {kArabic, kArabic};
  bool anchor_pending_ = false;
  std::size_t anchor_pos_ = 0;
  const TextOut* list_out_ = nullptr;  // where the list text in reading goes
  std::size_t list_start_ = 0;         // and where it begins
  GroupState cur_;
  std::vector<GroupState> saved_;
  std::size_t overflow_ = 0;
  std::int32_t skip_ = 0;
  bool saw_surrogate_ = false;
  int doc_code_page_ = 1252;
  std::int32_t deff_ = -1;
  std::int32_t font_def_ = -1;
  std::unordered_map<std::int32_t, Font> fonts_;
  const CodePageDecoder* doc_decoder_ = nullptr;
  static constexpr std::size_t kCachedFonts = 64;
  std::array<const CodePageDecoder*, kCachedFonts> font_decoders_{};  // of fonts -1 ... 62
  std::string pending_;
  const CodePageDecoder* pending_decoder_ = nullptr;
};

}  // namespace

void AppendRtf(std::string_view rtf, WpDocument& doc) { Reader<char>(doc).Run(rtf); }

void AppendRtf(std::u16string_view rtf, WpDocument& doc) { Reader<char16_t>(doc).Run(rtf); }

std::optional<String> ReadPlainAnsiWide(std::string_view rtf) {
  WpDocument plain;
  try {
    Reader<char, true>(plain).Run(rtf);
  } catch (const NotPlain&) {
    return std::nullopt;
  }
  return std::move(plain.text);
}

WpDocument ReadRtf(std::string_view rtf) {
  WpDocument doc;
  AppendRtf(rtf, doc);
  return doc;
}

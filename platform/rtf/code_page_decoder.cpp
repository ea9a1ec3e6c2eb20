/*
 * Converts 8-bit text of a code page to UTF-16 through tables built once per page and cached for
 * the process behind a mutex. Build fills the tables. Symbol pages get fixed tables. UTF-8 gets no
 * table and goes through Utf8ToString. Pages iconv cannot open become Windows-1252. For other
 * pages, each byte is probed alone; bytes that iconv reports as incomplete are lead bytes, and
 * every lead/trail pair is then probed into a 65536-entry table. The constructor then derives the
 * ASCII and plain-text flags and the plain_ table from single_.
 */
#include "platform/rtf/code_page_decoder.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "platform/rtf/plain_text_writer.h"
#include "platform/rtl/codepage.h"

namespace {

constexpr char16_t kBad = u'\uFFFD';

// Adobe's Symbol encoding from 0x20; 0xFFFD where the font has no character.
constexpr char16_t kSymbolTable[224] = {
    u' ', u'!', u'\u2200', u'#', u'\u2203', u'%', u'&', u'\u220B',  // 0x20
    u'(', u')', u'\u2217', u'+', u',', u'\u2212', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7',  // 0x30
    u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'\u2245', u'\u0391', u'\u0392', u'\u03A7', u'\u0394', u'\u0395', u'\u03A6', u'\u0393',  // 0x40
    u'\u0397', u'\u0399', u'\u03D1', u'\u039A', u'\u039B', u'\u039C', u'\u039D', u'\u039F',
    u'\u03A0', u'\u0398', u'\u03A1', u'\u03A3', u'\u03A4', u'\u03A5', u'\u03C2', u'\u03A9',  // 0x50
    u'\u039E', u'\u03A8', u'\u0396', u'[', u'\u2234', u']', u'\u22A5', u'_',
    u'\u203E', u'\u03B1', u'\u03B2', u'\u03C7', u'\u03B4', u'\u03B5', u'\u03C6', u'\u03B3',  // 0x60
    u'\u03B7', u'\u03B9', u'\u03D5', u'\u03BA', u'\u03BB', u'\u03BC', u'\u03BD', u'\u03BF',
    u'\u03C0', u'\u03B8', u'\u03C1', u'\u03C3', u'\u03C4', u'\u03C5', u'\u03D6', u'\u03C9',  // 0x70
    u'\u03BE', u'\u03C8', u'\u03B6', u'{', u'|', u'}', u'\u223C', kBad,
    kBad, kBad, kBad, kBad, kBad, kBad, kBad, kBad,  // 0x80
    kBad, kBad, kBad, kBad, kBad, kBad, kBad, kBad,
    kBad, kBad, kBad, kBad, kBad, kBad, kBad, kBad,  // 0x90
    kBad, kBad, kBad, kBad, kBad, kBad, kBad, kBad,
    u'\u20AC', u'\u03D2', u'\u2032', u'\u2264', u'\u2044', u'\u221E', u'\u0192', u'\u2663',  // 0xA0
    u'\u2666', u'\u2665', u'\u2660', u'\u2194', u'\u2190', u'\u2191', u'\u2192', u'\u2193',
    u'\u00B0', u'\u00B1', u'\u2033', u'\u2265', u'\u00D7', u'\u221D', u'\u2202', u'\u2022',  // 0xB0
    u'\u00F7', u'\u2260', u'\u2261', u'\u2248', u'\u2026', u'\u23D0', u'\u23AF', u'\u21B5',
    u'\u2135', u'\u2111', u'\u211C', u'\u2118', u'\u2297', u'\u2295', u'\u2205', u'\u2229',  // 0xC0
    u'\u222A', u'\u2283', u'\u2287', u'\u2284', u'\u2282', u'\u2286', u'\u2208', u'\u2209',
    u'\u2220', u'\u2207', u'\u00AE', u'\u00A9', u'\u2122', u'\u220F', u'\u221A', u'\u22C5',  // 0xD0
    u'\u00AC', u'\u2227', u'\u2228', u'\u21D4', u'\u21D0', u'\u21D1', u'\u21D2', u'\u21D3',
    u'\u25CA', u'\u2329', u'\u00AE', u'\u00A9', u'\u2122', u'\u2211', u'\u239B', u'\u239C',  // 0xE0
    u'\u239D', u'\u23A1', u'\u23A2', u'\u23A3', u'\u23A7', u'\u23A8', u'\u23A9', u'\u23AA',
    kBad, u'\u232A', u'\u222B', u'\u2320', u'\u23AE', u'\u2321', u'\u239E', u'\u239F',  // 0xF0
    u'\u23A0', u'\u23A4', u'\u23A5', u'\u23A6', u'\u23AB', u'\u23AC', u'\u23AD', kBad,
};

// Only pages whose iconv name is not "CP" followed by the number are listed; nullptr makes Build
// use that form, e.g. 1251 becomes "CP1251".
const char* IconvName(int code_page) {
  switch (code_page) {
    case 10000: return "MACINTOSH";
    case 10001: return "SHIFT_JIS";
    case 10007: return "MAC-CYRILLIC";
    case 10029: return "MAC-CENTRALEUROPE";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    default: return nullptr;
  }
}

// Owns one converter into UTF-16LE; it is not copyable because the destructor closes the
// descriptor.
class Iconv {
 public:
  explicit Iconv(const std::string& from) : cd_(iconv_open("UTF-16LE", from.c_str())) {}
  ~Iconv() {
    if (Ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  // iconv_open signals failure with (iconv_t)-1, so the destructor closes only a descriptor that
  // opened.
  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  enum class Result { kOne, kIncomplete, kInvalid };
  // Converts a whole byte sequence that must make exactly one UTF-16 code unit.
  Result One(const unsigned char* bytes, std::size_t n, char16_t& out) {
    // Resets the shift state so that one probe cannot affect the next; n must be at most 4, the
    // size of in.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char in[4];
    for (std::size_t i = 0; i < n; ++i) in[i] = static_cast<char>(bytes[i]);
    char buf[8];
    char* ip = in;
    char* op = buf;
    std::size_t il = n;
    std::size_t ol = sizeof buf;
    // EINVAL means the input ended inside a sequence, which marks a lead byte when n is 1; any
    // other failure counts as invalid.
    if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1))
      return errno == EINVAL ? Result::kIncomplete : Result::kInvalid;
    // Exactly one code unit is two output bytes; a character that needs a surrogate pair (four
    // bytes) counts as invalid.
    if (op - buf != 2) return Result::kInvalid;
    out = static_cast<char16_t>(static_cast<unsigned char>(buf[0]) |
                                static_cast<unsigned char>(buf[1]) << 8);
    return Result::kOne;
  }

 private:
  iconv_t cd_;
};

}  // namespace

CodePageDecoder::CodePageDecoder(int code_page) : code_page_(code_page) {
  Build();
  ascii_unchanged_ = IsSingleByte();
  // True only for a single-byte page that maps each byte 0x00..0x7F to itself.
  for (int b = 0; b < 0x80; ++b) ascii_unchanged_ = ascii_unchanged_ && single_[b] == b;
  plain_safe_ = IsSingleByte();
  for (int b = 0; b < 256; ++b) {
    const char16_t c = single_[b];
    const bool line_end = c == u'\r' || c == u'\n';
    // A page that decoded byte 0x85 to LF would fail here: CR and LF must come from bytes 0x0D and
    // 0x0A.
    plain_safe_ = plain_safe_ && StandsAloneInPlainText(c) && (!line_end || c == b);
    // Filled for every page, including double-byte pages and UTF-8, where single_ may hold zeros
    // or U+FFFD.
    plain_[b] = PlainAnsiWideChar(c);
  }
}

void CodePageDecoder::Build() {
  const int code_page = code_page_;
  // Bytes below 0x20 keep their value; above that, the private-use page maps e.g. 0x41 to U+F041.
  if (code_page == kCodePageSymbol || code_page == kCodePageSymbolPrivateUse) {
    for (int b = 0; b < 256; ++b) {
      if (code_page == kCodePageSymbolPrivateUse)
        single_[b] = b < 0x20 ? static_cast<char16_t>(b) : static_cast<char16_t>(0xF000 + b);
      else
        single_[b] = b < 0x20 ? static_cast<char16_t>(b) : kSymbolTable[b - 0x20];
    }
    return;
  }
  // The tables stay zero; Decode handles UTF-8 before it reads them.
  if (code_page == kCodePageUtf8) return;
  std::string name = IconvName(code_page) ? IconvName(code_page) : "CP" + std::to_string(code_page);
  Iconv cv(name);
  // Rewriting code_page_ makes For file the decoder under 1252.
  if (code_page == 1252 || !cv.Ok()) {
    code_page_ = 1252;
    for (int b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b);
      single_[b] = AnsiToString(std::string_view(&c, 1))[0];
    }
    return;
  }
  bool any_lead = false;
  for (int b = 0; b < 256; ++b) {
    const unsigned char byte = static_cast<unsigned char>(b);
    char16_t ch = kBad;
    switch (cv.One(&byte, 1, ch)) {
      case Iconv::Result::kOne: single_[b] = ch; break;
      // Lead bytes decode to U+FFFD when read alone through Byte.
      case Iconv::Result::kIncomplete: lead_[b] = any_lead = true; single_[b] = kBad; break;
      case Iconv::Result::kInvalid:
        // 0xA0 outside a page's table is the no-break space HTML-born documents carry
        single_[b] = b < 0x80 ? static_cast<char16_t>(b) : b == 0xA0 ? u'\u00A0' : kBad;
        break;
    }
  }
  // With no lead bytes, pairs_ stays empty and IsSingleByte holds.
  if (!any_lead) return;
  pairs_.assign(65536, kBad);
  for (int lead = 0; lead < 256; ++lead) {
    if (!lead_[lead]) continue;
    for (int trail = 0; trail < 256; ++trail) {
      const unsigned char seq[2] = {static_cast<unsigned char>(lead),
                                    static_cast<unsigned char>(trail)};
      char16_t ch = kBad;
      // Indexed lead << 8 | trail, so lead 0x81 with trail 0x40 is entry 0x8140; pairs that fail
      // keep U+FFFD.
      if (cv.One(seq, 2, ch) == Iconv::Result::kOne) pairs_[lead << 8 | trail] = ch;
    }
  }
}

const CodePageDecoder& CodePageDecoder::For(int code_page) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<CodePageDecoder>> decoders;
  std::lock_guard lock(mutex);
  // A number that fell back to 1252 has no entry of its own, so each request for it builds a
  // decoder again before reaching the 1252 slot.
  if (auto it = decoders.find(code_page); it != decoders.end()) return *it->second;
  auto decoder = std::make_unique<CodePageDecoder>(code_page);
  // Pages that fell back to 1252 share its entry, so that arbitrary numbers in a document
  // cannot grow the cache.
  const int key = decoder->CodePage();
  auto& slot = decoders[key];
  // The first decoder stored for a key stays; a later one is destroyed. Entries are never erased,
  // so returned references stay valid.
  if (!slot) slot = std::move(decoder);
  return *slot;
}

void CodePageDecoder::Decode(std::string_view bytes, String& out) const {
  if (code_page_ == kCodePageUtf8) {
    out += Utf8ToString(bytes);
    return;
  }
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // On single-byte pages no byte is a lead, so every byte takes this branch.
    if (!lead_[b]) {
      out += single_[b];
    } else if (i + 1 < n) {
      // Any trail byte is consumed with its lead, even where the pair is undefined.
      out += pairs_[b << 8 | static_cast<unsigned char>(bytes[i + 1])];
      ++i;
    } else {
      // A lead byte at the end of the input has no trail byte to pair with.
      out += kBad;
    }
  }
}

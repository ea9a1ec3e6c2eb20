// Business methods this build does not carry yet. Each reports itself as missing, and the
// call frame turns that into an error row the client can read.
#include "host/dm.h"
#include "platform/rtl/sysutils.h"

namespace {
[[noreturn]] void Missing(const char16_t* method) {
  throw EMethodMissing(Format(u"%s ist in dieser Version von Quillbex noch nicht verfügbar", {String(method)}));
}
}  // namespace

int Tdm1::MakeKumulierteListe(const String&) { Missing(u"MakeKumulierteListe"); }

/*
 * Enforces one settings object per process with a process-wide flag: the constructor claims it
 * atomically and the destructor releases it. Setting the date format also rewrites the process's
 * format settings.
 */
#include "platform/data/ads_settings.h"

#include <atomic>

#include "platform/engine/errors.h"
#include "platform/engine/handle_table.h"
#include "platform/rtl/date_time.h"

namespace {
std::atomic<bool> g_settings_alive{false};
}

TAdsSettings::TAdsSettings(TComponent* owner) : TComponent(owner) {
  bool expected = false;
  if (!g_settings_alive.compare_exchange_strong(expected, true))
    qb::engine::Raise(qb::engine::kErrMisuse, "Es ist nur ein TAdsSettings-Objekt je Prozess erlaubt");
}

TAdsSettings::~TAdsSettings() { g_settings_alive = false; }

bool TAdsSettings::Exists() { return g_settings_alive; }

void TAdsSettings::SetDateFormat(const String& format) {
  date_format_ = format;
  FormatSettingsData s = FormatSettings::Get();
  s.ShortDateFormat = format;
  // The first '.', '/' or '-' in the format becomes the separator, so "dd.MM.yyyy" gives '.'; a
  // format with none keeps the current separator.
  for (char16_t c : format)
    if (c == u'.' || c == u'/' || c == u'-') {
      s.DateSeparator = c;
      break;
    }
  FormatSettings::Set(s);
}

uint32_t AdsSetDateFormat(uint64_t hConnection, const char* pucFormat) {
  auto conn = qb::engine::ResolveConnection(hConnection);
  if (!conn) return qb::engine::kErrMisuse;
  conn->SetDateFormat(pucFormat ? pucFormat : "");
  return 0;
}

// TAdsSettings: the driver's process-wide settings object. The driver allows one live object
// per process: making a second one raises.
#pragma once

#include "platform/data/ads_connection.h"

class TAdsSettings : public TComponent {
 public:
  /// Raises EADSDatabaseError 5121 while another settings object lives.
  explicit TAdsSettings(TComponent* owner = nullptr);
  ~TAdsSettings() override;

  TAdsServerTypes AdsServerTypes{stADS_REMOTE, stADS_LOCAL};
  /// Also sets the process-wide short date format and the date separator it implies.
  void SetDateFormat(const String& format);
  const String& DateFormat() const { return date_format_; }

  /// Whether a settings object lives in the process.
  static bool Exists();

 private:
  String date_format_ = u"MM/dd/yyyy";
};

/// The client engine's date format of one connection; answers 0 (success) or 5121 for an
/// unknown handle.
uint32_t AdsSetDateFormat(uint64_t hConnection, const char* pucFormat);

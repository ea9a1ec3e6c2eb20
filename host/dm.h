// Tdm1: the per-connection data module. Startup makes one for each client connection; every
// procedure call of that connection works through its DataConn, tblInput and tblOutput.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/data/ads_connection.h"
#include "platform/data/ads_settings.h"
#include "platform/data/ads_table.h"
#include "platform/data/data_module.h"

class Tdm1 : public TDataModule {
 public:
  // Components in the order the module makes them; tables refer to DataConn.
  std::unique_ptr<TAdsConnection> DataConn;
  std::unique_ptr<TAdsTable> tblInput;
  std::unique_ptr<TAdsTable> tblOutput;

  void DataModuleCreate(TObject* Sender);
  void DataModuleDestroy(TObject* Sender);

  // Business methods of the procedures.
  int GetOPData(const String& AOPTyp, const String& ANummerVon, const String& ANummerBis,
                const String& AKontoVon, const String& AKontoBis, const String& AFaelligVon,
                const String& AFaelligBis, const String& ABelegVon, const String& ABelegBis);
  int MakeKumulierteListe(const String& sDokName);
  String GetLangTextFromVariant(TAdsTable* aTable);
  void GetBlobFromText(TAdsTable* aTable, const String& Text, const String& Feld);
  /// The RTF GetBlobFromText made of a text, kept for another field of the same text.
  struct TextRtf {
    String font_name;
    int32_t font_size = 0;
    std::optional<std::string> rtf;
    bool hand_over = false;  // the next field takes the RTF itself: no further field needs it
  };
  /// GetBlobFromText for one more field of the text `converted` was made of (or of a text not
  /// converted yet): the text is converted again only when the configured font or size differ.
  void GetBlobFromText(TAdsTable* aTable, const String& Text, const String& Feld, TextRtf& converted);
  /// The default interest of every dunned open item up to `Mahndatum` at `Zinssatz` percent a
  /// year, one row per item into __output (buchid, belegnr, Zinsen). 0 when done, -1 on a failure;
  /// rows posted before it stay. No procedure export calls it.
  int OPTest(double Mahndatum, double Zinssatz);

  /// The installation's identifier from the per-user store; '' when none can be had. Never raises.
  String GetTraceKey();

  /// Set while a procedure call of this module's connection runs. The module takes no lock:
  /// calls of one connection come one after the other, never nested or overlapping on two
  /// threads (debug builds assert it).
  std::atomic<bool> CallRunning{false};

  /// Whether this module holds the process's settings object.
  bool HoldsAdsSettings() const { return AdsSettings != nullptr; }

 protected:
  friend class TDataModule;
  Tdm1();
  void DoCreate() override { DataModuleCreate(this); }
  void DoDestroy() override { DataModuleDestroy(this); }

 private:
  std::unique_ptr<TAdsSettings> AdsSettings;
};

using Tdm1Ptr = TDataModule::Ptr<Tdm1>;

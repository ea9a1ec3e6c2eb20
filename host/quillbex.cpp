#include "host/quillbex.h"

#include <tuple>

#include "host/call_frame.h"
#include "host/procedure_inputs.h"
#include "platform/data/ads_settings.h"
#include "platform/engine/errors.h"
#include "platform/engine/connection.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

using namespace call_frame;

namespace {

// Holds the registry without a static destructor: the unload step is the one place that frees
// it, also when the process exits with the library still loaded (a static destructor would run
// first and free it a second time).
union RegistrySlot {
  constexpr RegistrySlot() : registry() {}
  ~RegistrySlot() {}
  std::unique_ptr<TAdsAEPSessionMgr> registry;
};
constinit RegistrySlot g_registry_slot;

}  // namespace

constinit std::unique_ptr<TAdsAEPSessionMgr>& AEPSessionMgr = g_registry_slot.registry;

void quillbex::LibraryAttach() {
  // The C++ run time is multi-threaded from the start; nothing to switch.
  AEPSessionMgr = std::make_unique<TAdsAEPSessionMgr>(nullptr);
}

void DllMain(int reason) {
  if (reason == 0) AEPSessionMgr.reset();
}

uint32_t Startup(uint32_t ulConnectionID, uint64_t hConnection) {
  Tdm1Ptr owned;
  Tdm1* module = nullptr;
  try {
    FormatSettings::Set({u'.', u"DD.MM.YYYY"});
    owned = TDataModule::Create<Tdm1>();
    module = owned.get();
    CurrentModuleScope scope(module);
    module->DataConn->SetHandle(hConnection, true);
    AdsSetDateFormat(hConnection, "DD.MM.YYYY");
    if (!AEPSessionMgr) throw EADSDatabaseError(qb::engine::kErrMisuse, kSSessionNotFound);
    AEPSessionMgr->AddDM(int32_t(ulConnectionID), std::move(owned));
    module->DataConn->Execute(quillbex::kCreateLangtextSql);
    module->DataConn->Execute(quillbex::kCreateTxdataSql);
    return 0;
  } catch (...) {
    if (!module) {
      try {
        throw;
      } catch (const EADSDatabaseError& e) {
        return e.ACEErrorCode;
      } catch (...) {
        return qb::engine::kErrGeneral;
      }
    }
    // A module that could not be bound or registered is still held by `owned` and goes with it.
    return WriteErrorRowForCurrentException(*module);
  }
}

uint32_t Shutdown(uint32_t ulConnectionID, uint64_t) {
  try {
    if (AEPSessionMgr) AEPSessionMgr->FreeDM(int32_t(ulConnectionID));
    return 0;
  } catch (const EADSDatabaseError& e) {
    return e.ACEErrorCode;
  } catch (...) {
    return qb::engine::kErrGeneral;
  }
}

namespace {

// "insert into #langtext Values (" + QuotedStr(text) + ")", with the text bound instead of
// quoted: a document is neither quoted nor read back out of a statement. A text holding a NUL
// goes as the statement, which ends at the NUL and fails as before.
void InsertLangtext(Tdm1& dm, const String& text) {
  if (text.find(u'\0') != String::npos) {
    std::string insert = "insert into #langtext Values (";
    AppendQuotedUtf8(insert, text);
    insert += ')';
    dm.DataConn->Engine().ExecuteUtf8(insert);
    return;
  }
  const std::string utf8 = StringToUtf8(text);
  auto insert = dm.DataConn->Engine().Prepare(u"insert into #langtext Values (?)");
  insert.BindTextInPlace(1, utf8);
  insert.Run();
}

}  // namespace

uint32_t GetInterfaceVersion() { return 3; }

uint32_t GetOpData(uint32_t ulConnectionID, uint64_t, uint32_t* pulNumRowsAffected) {
  return RunProcedure(ulConnectionID, pulNumRowsAffected, RowCount::kFromSteps, [](Tdm1& dm) {
    auto inputs = procedure_inputs::ReadInputs(*dm.tblInput, procedure_inputs::kGetOpDataInputs);
    return uint32_t(std::apply([&dm](const auto&... p) { return dm.GetOPData(p...); }, inputs));
  });
}

uint32_t GetAufmassData(uint32_t ulConnectionID, uint64_t, uint32_t* pulNumRowsAffected) {
  return RunProcedure(ulConnectionID, pulNumRowsAffected, RowCount::kFromSteps, [](Tdm1& dm) {
    auto inputs = procedure_inputs::ReadInputs(*dm.tblInput, procedure_inputs::kGetAufmassDataInputs);
    return uint32_t(std::apply([&dm](const auto&... p) { return dm.MakeKumulierteListe(p...); }, inputs));
  });
}

uint32_t GetLangText(uint32_t ulConnectionID, uint64_t, uint32_t* pulNumRowsAffected) {
  return RunProcedure(ulConnectionID, pulNumRowsAffected, RowCount::kOneAfterLookup, [](Tdm1& dm) {
    dm.DataConn->Execute(u"delete from #Langtext");
    AnswerFrame(
        [&] {
          dm.tblInput->Open();
          String text = dm.GetLangTextFromVariant(dm.tblInput.get());
          dm.tblInput->Close();
          WriteSingleValue(dm, quillbex::kLangTextMarker);
          InsertLangtext(dm, text);
        },
        [&] { WriteSingleValue(dm, u""); });
    return 1u;
  });
}

uint32_t SetLangText(uint32_t ulConnectionID, uint64_t, uint32_t* pulNumRowsAffected) {
  return RunProcedure(ulConnectionID, pulNumRowsAffected, RowCount::kOneAfterLookup, [](Tdm1& dm) {
    dm.DataConn->Execute(u"delete from #txdata");
    AnswerFrame(
        [&] {
          dm.tblInput->Open();
          String text = dm.tblInput->Fields(0).AsString();
          dm.tblInput->Close();
          dm.tblOutput->Open();
          dm.tblOutput->Append();
          Tdm1::TextRtf converted;  // both fields take the same RTF: the text is converted once
          dm.GetBlobFromText(dm.tblOutput.get(), text, u"Res", converted);
          {
            auto txtable = std::make_unique<TAdsTable>();
            txtable->AdsConnection = dm.DataConn.get();
            txtable->TableName = u"#txdata";
            txtable->Open();
            txtable->Append();
            converted.hand_over = true;
            dm.GetBlobFromText(txtable.get(), text, u"Text", converted);
            txtable->Post();
            txtable->Close();
          }
          dm.tblOutput->Post();
          dm.tblOutput->Close();
        },
        [&] { WriteErrorRow(dm, qb::engine::kErrStoreFailed, quillbex::kSetLangTextFailed); });
    return 1u;
  });
}

uint32_t GetServerID(uint32_t ulConnectionID, uint64_t, uint32_t* pulNumRowsAffected) {
  return RunProcedure(ulConnectionID, pulNumRowsAffected, RowCount::kOneAfterLookup, [](Tdm1& dm) {
    AnswerFrame([&] { WriteSingleValue(dm, dm.GetTraceKey()); }, [&] { WriteSingleValue(dm, u""); });
    return 1u;
  });
}

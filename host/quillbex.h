// The library's entry points: the load and unload steps, the session registry of the process,
// and the eight exports the database server calls by name.
#pragma once

#include <cstdint>
#include <memory>

#include "host/session_mgr.h"

#define QB_EXPORT extern "C" __attribute__((visibility("default")))

/// The one session registry of the process; exists from load to unload. Only the load and
/// unload steps make and free it.
extern std::unique_ptr<TAdsAEPSessionMgr>& AEPSessionMgr;

namespace quillbex {
/// The library's load step (its main block).
void LibraryAttach();
}  // namespace quillbex
/// The library's notification handler: reason 0 (the process detaches the library) frees the
/// session registry; other reasons are ignored.
void DllMain(int reason);

QB_EXPORT uint32_t Startup(uint32_t ulConnectionID, uint64_t hConnection);
QB_EXPORT uint32_t Shutdown(uint32_t ulConnectionID, uint64_t hConnection);
QB_EXPORT uint32_t GetInterfaceVersion();
QB_EXPORT uint32_t GetOpData(uint32_t ulConnectionID, uint64_t hConnection, uint32_t* pulNumRowsAffected);
QB_EXPORT uint32_t GetAufmassData(uint32_t ulConnectionID, uint64_t hConnection, uint32_t* pulNumRowsAffected);
QB_EXPORT uint32_t GetLangText(uint32_t ulConnectionID, uint64_t hConnection, uint32_t* pulNumRowsAffected);
QB_EXPORT uint32_t SetLangText(uint32_t ulConnectionID, uint64_t hConnection, uint32_t* pulNumRowsAffected);
QB_EXPORT uint32_t GetServerID(uint32_t ulConnectionID, uint64_t hConnection, uint32_t* pulNumRowsAffected);

namespace quillbex {

/// The 44-character statement Startup makes #Langtext with.
inline constexpr char16_t kCreateLangtextSql[] = u"CREATE TABLE #Langtext (text Char(  8000\t ))";
inline constexpr char16_t kCreateTxdataSql[] = u"CREATE TABLE #txdata (text blob)";
/// The word GetLangText answers once the plain text is in #Langtext.
inline constexpr char16_t kLangTextMarker[] = u"LANGTEXTOK";
inline constexpr char16_t kSetLangTextFailed[] = u"Fehler bei Ausführen der AEP auf ORV-Seite";

}  // namespace quillbex

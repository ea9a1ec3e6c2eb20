// The library's procedures as a client declares them once per database. The inputs of GetOpData
// and GetAufmassData are VarChar, so that a text reaches the procedure with its blanks exactly
// as the client wrote it.
#pragma once

#include <string>

namespace qb::schema {

inline constexpr char kGetServerIdDeclaration[] =
    "CREATE PROCEDURE GetServerID (ServerID Char(38) OUTPUT) FUNCTION GetServerID IN LIBRARY Quillbex;\n";
inline constexpr char kGetOpDataDeclaration[] =
    "CREATE PROCEDURE GetOpData (OPTYP VarChar(20), NummerVon VarChar(20), NummerBis VarChar(20), "
    "KontoVon VarChar(20), KontoBis VarChar(20), FaelligVon VarChar(10), FaelligBis VarChar(10), "
    "BelegVon VarChar(10), BelegBis VarChar(10), Anzahl Integer OUTPUT) FUNCTION GetOpData IN LIBRARY Quillbex;\n";
inline constexpr char kGetAufmassDataDeclaration[] =
    "CREATE PROCEDURE GetAufmassData (DOKNAME VarChar(60), Anzahl Integer OUTPUT) FUNCTION GetAufmassData IN "
    "LIBRARY Quillbex;\n";
inline constexpr char kGetLangTextDeclaration[] =
    "CREATE PROCEDURE GetLangText (RTFData Blob, Res Char(10) OUTPUT) FUNCTION GetLangText IN LIBRARY Quillbex;\n";
inline constexpr char kSetLangTextDeclaration[] =
    "CREATE PROCEDURE SetLangText (Text Memo, Res Memo OUTPUT) FUNCTION SetLangText IN LIBRARY Quillbex;\n";

/// All five.
inline std::string DeclarationsSql() {
  return std::string(kGetServerIdDeclaration) + kGetOpDataDeclaration + kGetAufmassDataDeclaration +
         kGetLangTextDeclaration + kSetLangTextDeclaration;
}

}  // namespace qb::schema

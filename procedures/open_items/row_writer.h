// Append2OP: fills the columns every item row and booking row of the open-items report shares,
// from the current open item and the values the walk hands in. It neither inserts nor posts.
//
// #OP2REP, as the client makes it, holds these 42 columns (found by name, any letter case):
//   OPID, LFDNR, LFDNR_SORT, OPBELEGNR, FAELLIG, MAHNSTUFE, BRUTTO, NETTO, STEUER, OFFEN, SKONTO,
//   MINDERUNG, BEZAHLT, ERLEDIGT, BELEGDAT, ERFASSD, ISNETTO, USER, KONTO, NUMMER,
//   OPTEXT, PROJEKT, DOKNUMMER, DOKBETREFF, DOKSTATUS, RABUCHEXP, HABEN, SOLL, BELEGNR,
//   BUCHTEXT, USTSCHL, BUCHDAT, WERTDATE, BETRAG, DATEVEXP, OPBUCHID, UPTYP, OPTYP,
//   SEBBRUTTO, SEBNETTO, SEBSTEUER, GUTHABEN
// with an index SBELEGNR on OPBELEGNR+NUMMER (Char(20) and Char(5)), the merge key.
#pragma once

#include <cstdint>

#include "platform/rtl/date_time.h"
#include "platform/rtl/string.h"

class TAdsOrvTable;

namespace open_items {

void Append2OP(TAdsOrvTable& ATemp, const TAdsOrvTable& AOP, const String& AIDOP, const String& ABeleg,
               TDateTime AFaellig, TDateTime ABelegdatum, const String& AKonto, const String& AKundeLieferant,
               const String& AProjekt, const String& ADokNummer, const String& ADokBetreff, int32_t ADokStatus);

/// The dunning level of the current open item: its MAHNST once it has a next dunning date or
/// has been dunned; otherwise -1 while today is before the due date plus the configured days
/// (TAGEBISMAHNUNG, read anew), else 0.
int32_t Mahnstufe(const TAdsOrvTable& AOP);
/// `ALfdNr` with "0" in front up to 10 characters; longer texts unchanged.
String LfdNrSort(const String& ALfdNr);
/// Every pair of blanks, left to right without overlap, made one blank in a single pass.
String ReduceBlankPairs(const String& AText);

}  // namespace open_items

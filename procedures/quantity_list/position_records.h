// The records the two position lists of the cumulated quantity list hold: one position of the
// survey being written (TAufmRec) and one position of the reference survey (TPosRec).
#pragma once

#include <cstdint>

#include "platform/rtl/string.h"

struct TAufmRec {
  String PosNr;              // "DOCPOSNR"
  char16_t PosType = 0;      // first character of the padded "POSTYPE"; 0 when that is empty
  int32_t DocLineID = 0;     // "NDOCLINEID" when positive, else "DOCLINEID"
  int32_t SortID = 0;        // place in the source document's position table, see the fill
  double BMenge = 0;         // "Menge" of the matching source record; 0 without one
  String Bezeich;            // "BESCHR"
  String KPosNr;             // "DOCPOSNR", replaced by "PosNr" of the matching source record
  String ID;                 // "POSTYPE" as read, not padded
  String ME;
  String XFlags;
};

struct TPosRec {
  int32_t DocLineID = 0;  // "NDOCLINEID" when positive, else "DOCLINEID"
  String PosNR;           // "DOCPOSNR"
};

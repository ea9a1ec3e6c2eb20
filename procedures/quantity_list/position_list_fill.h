// Filling the two position lists from the survey positions in "AUFMPOS" (tag "OLD_AUFMID").
#pragma once

#include "platform/data/ads_connection.h"
#include "procedures/quantity_list/reference_positions.h"
#include "procedures/quantity_list/survey_positions.h"
#include "tables/ads_orv_table.h"

/// Replaces the list's content with the positions `gtaAufmPos` holds under the scope `Aufmass`
/// (as passed), then numbers them by the records of `gtaDokObj` (when open) from record 11 on:
/// a record with a position number and a positive "LINEID" gives the first position of that
/// document line its sort number (record number - 10), quantity and position number.
/// Leaves `gtaAufmPos` scoped on `Aufmass` at its end.
void FillPositionsnummerListe(quantity_list::SurveyPositions& ListeDoclineID, TAdsOrvTable& gtaAufmPos,
                              TAdsOrvTable& gtaDokObj, const String& Aufmass);

/// Replaces the list's content with the positions of survey `Aufmass` (cut or padded to the
/// key's 8 characters), read through a table of its own on `conn`.
void fillListePosNR(quantity_list::ReferencePositions& ListePosNR, TAdsConnection* conn, const String& Aufmass);

// The rows of "#KAUFMASS": one for a measurement line of "AUFMPOSX", one for a time position
// of "AUFMPOS". Each fills the new row of `gtaKAufmass` (in insert state) column by column;
// the caller posts it.
#pragma once

#include "procedures/quantity_list/reference_positions.h"
#include "procedures/quantity_list/survey_positions.h"
#include "tables/ads_orv_table.h"

namespace quantity_list {

struct KAufmassLists {
  const SurveyPositions& ListeDoclineID;
  const ReferencePositions& ListePosNR;
};

void WriteMeasurementRow(TAdsOrvTable& gtaKAufmass, const TAdsOrvTable& gtaAufmPosX, const String& sNummer,
                         const KAufmassLists& lists);
/// The minutes in "ZEIT" become hours when the configuration says so, read anew for every row.
void WriteTimeRow(TAdsOrvTable& gtaKAufmass, const TAdsOrvTable& gtaAufmPos, const String& sNummer,
                  const KAufmassLists& lists);

}  // namespace quantity_list

// The __input fields of the procedure exports that take named parameters, each table in the order
// of its business method's parameters. An export reads its row through its table and hands the
// values on in that order, so the mapping from field to parameter lives here alone.
#pragma once

#include <array>
#include <cstddef>

#include "platform/data/ads_table.h"

namespace procedure_inputs {

inline constexpr std::array<const char16_t*, 9> kGetOpDataInputs = {
    u"OPTYP",      u"NummerVon", u"NummerBis", u"KontoVon", u"KontoBis",
    u"FaelligVon", u"FaelligBis", u"BelegVon", u"BelegBis"};
inline constexpr std::array<const char16_t*, 1> kGetAufmassDataInputs = {u"DOKNAME"};

/// The named fields of the input row as text, blanks kept as the column holds them, in the
/// order of `names`. Opens the table; the call frame closes it however the call ends.
template <std::size_t N>
std::array<String, N> ReadInputs(TAdsTable& input, const std::array<const char16_t*, N>& names) {
  input.Open();
  std::array<String, N> values;
  for (std::size_t i = 0; i < N; ++i) values[i] = input.FieldByName(names[i]).AsString();
  input.Close();
  return values;
}

}  // namespace procedure_inputs

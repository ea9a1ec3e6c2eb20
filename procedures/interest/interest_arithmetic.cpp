#include "procedures/interest/interest_arithmetic.h"

#include <cmath>

int32_t DaysBetween(TDateTime ANow, TDateTime AThen) {
  const double span = AThen > ANow ? AThen - ANow : ANow - AThen;
  return int32_t(std::trunc(span));
}

double RoundCurrency(double Wert) {
  const double addFactor = Wert > 0 ? FLTADD : -FLTADD;
  return std::trunc(Wert * 100 + addFactor) / 100;
}

double interest::PeriodInterest(double balance, int32_t days, double rate) {
  // The order of the operations is part of the result: the application's figures depend on it.
  const double share = double(days) / 360;
  const double base = balance * share;
  const double percent = rate / 100;
  return RoundCurrency(base * percent);
}

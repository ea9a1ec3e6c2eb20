// The arithmetic of the default interest: whole days between two dates, cent rounding with
// halves away from zero, and the interest of one period on a 360-day year.
#pragma once

#include <cstdint>

#include "platform/rtl/date_time.h"

/// Added before cutting to cents; a hair above one half so that 1.005, held as 1.00499999...,
/// still rounds up.
inline constexpr double FLTADD = 0.500000001;

/// The whole days between two date-time values, in either order (the fraction cut off).
int32_t DaysBetween(TDateTime ANow, TDateTime AThen);
/// `Wert` rounded to two decimals, halves away from zero.
double RoundCurrency(double Wert);
namespace interest {
/// The rounded interest on `balance` for `days` at `rate` percent a year of 360 days.
double PeriodInterest(double balance, int32_t days, double rate);
}  // namespace interest

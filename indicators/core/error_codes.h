// The class's own error codes (KodErr of the packed code). Run-time errors are packed with
// their error number instead, with Kol and Lag 0.
#pragma once

#include <cstdint>

namespace tavex::codes {

inline constexpr std::int32_t PeriodBelow1 = 38001;           // Kol 1, Lag the period
inline constexpr std::int32_t FewerPointsThanPeriod = 38002;  // Kol points, Lag the period
inline constexpr std::int32_t PeriodBelow2 = 38003;           // Kol 2, Lag the period
inline constexpr std::int32_t FewerThanLagPlusLagROC = 38004;
inline constexpr std::int32_t FewerThanLagPlusLagExp = 38006;
inline constexpr std::int32_t FewerThanLagPlusLagMv = 38007;
inline constexpr std::int32_t FewerThanLagPlusLagLin = 38008;
inline constexpr std::int32_t FewerThanLagPlusLagMvMinus1 = 38009;
inline constexpr std::int32_t CountsDiffer = 38011;  // Kol 0, Lag 0
inline constexpr std::int32_t BadSeriesMethodLetter = 38012;
inline constexpr std::int32_t PeriodAboveHalf = 38013;  // Kol (points + 1) \ 2
inline constexpr std::int32_t PercentOutOfRange = 38014;
inline constexpr std::int32_t FewerThan11Rainbow = 38016;
inline constexpr std::int32_t FewerThanStochastic = 38019;
inline constexpr std::int32_t FewerThanLargerExpPeriod = 38022;
inline constexpr std::int32_t RsiPeriodBelow2 = 38023;
inline constexpr std::int32_t FewerThan2Volume = 38024;
inline constexpr std::int32_t FewerThan15 = 38102;
inline constexpr std::int32_t BadWindowMethodLetter = 38112;
inline constexpr std::int32_t FewerThanTrix = 38202;
inline constexpr std::int32_t FewerThanPeriodPlus1 = 38302;
inline constexpr std::int32_t FewerThan39 = 38402;
inline constexpr std::int32_t FewerThan13 = 38502;
inline constexpr std::int32_t FewerThan11 = 38602;
inline constexpr std::int32_t FewerThanTema = 38702;
inline constexpr std::int32_t FewerThanFixedMinimum = 38802;
inline constexpr std::int32_t FewerThan76 = 38902;
inline constexpr std::int32_t FewerThanLargerPeriodPr1 = 39002;
inline constexpr std::int32_t FewerThanLargerPeriod = 39102;

// Every class code, in increasing order.
inline constexpr std::int32_t kAll[] = {38001, 38002, 38003, 38004, 38006, 38007, 38008, 38009, 38011, 38012,
                                        38013, 38014, 38016, 38019, 38022, 38023, 38024, 38102, 38112, 38202,
                                        38302, 38402, 38502, 38602, 38702, 38802, 38902, 39002, 39102};

// The run-time error numbers that packed codes carry.
inline constexpr std::int32_t kRunTime[] = {6, 9, 11, 13, 94};

}  // namespace tavex::codes

// Class1: the automation class of the indicator library (ProgID "Tavex6.Class1").
//
// Every method takes its arguments by reference, as the host passes them: series as Variants
// holding one-dimensional arrays of any lower bound, periods as 32-bit integers, selectors as
// Variants, `Out` as a Double and `OutMas` as a Variant holding an array dimensioned by the
// caller. A method returns its packed error code,
//     KodErr x 1,000,000 + Kol + Lag / 100,000,
// 0 on success. Class codes are 38001 to 39102; a run-time error inside a method comes back as
// its error number x 1,000,000 with `Out` = 0 or every element of `OutMas` Null, and does not
// reach the caller. Elements are combined with the automation Variant arithmetic.
//
// The object keeps the bounds of the last checked arrays and the last codes (`State`); inner
// calls of one method to another share and overwrite them, so calls on one object must not
// overlap.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/automation/class_registry.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace tavex {

using platform::automation::Variant;

inline constexpr const char* kClass1ProgId = "Tavex6.Class1";
inline constexpr const char* kClass1Clsid = "{592BD100-FB53-4DB3-8339-C1109A7E4A13}";
inline constexpr const char* kClass1Iid = "{5E588FB8-8621-4DE7-A8D3-E17C5F41D135}";

class Class1 : public platform::automation::Object {
 public:
  // The instance fields; all 0 on creation.
  struct State {
    std::int32_t InpLBound = 0;
    std::int32_t InpUBound = 0;
    std::int32_t InpKol = 0;
    std::int32_t OutLBound = 0;
    std::int32_t OutUBound = 0;
    double OutKol = 0;
    double ResultCode = 0;
    double CheckCode = 0;
  };

  const State& InstanceState() const noexcept { return state_; }
  const platform::automation::ClassInfo* GetClassInfo() const override;

  // Packed error codes.
  double PreobrError(std::int32_t& KodErr, std::int32_t& Kol, std::int32_t& Lag);
  // Splits a packed code; error 6 when its code part does not fit 32 bits.
  Variant DecoderError(double& MyInput, std::int32_t& KodErr, std::int32_t& Kol, std::int32_t& Lag);

  // Argument checks: record the bounds, then test the period and the number of points.
  double MyProvErrorF_(Variant& InpArray, std::int32_t& Lag);   // period >= 2
  double MyProvErrorF1_(Variant& InpArray, std::int32_t& Lag);  // period >= 1
  double MyProvError_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);

  // Array utilities.
  Variant NullMas_(Variant& OutMas);
  double InverstMas_(Variant& OutMas);
  Variant LagPlus_(Variant& InpArray, std::int32_t& Lag);
  // Running sums in place; the array is left as it was when an element cannot be added.
  Variant SummaIndex_(Variant& InpArray);

  // Simple and linear-weighted moving averages.
  double MvAvg_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double LinWgtMvAvg_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double MvAvgSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double LinWgtMvAvgSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double SumSingle_(Variant& OutMas, std::int32_t& Lag);

  // Exponential moving averages.
  double ExpMvAvgSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double ExpMvAvgPrSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double ExpMvAvgDrob_(Variant& InpArray, Variant& OutMas, Variant& Lag);

  // Lagged values and lagged moving averages.
  double LagValue_(Variant& InpArray, std::int32_t& Lag, Variant& MyUpDown, double& Out);
  double LagValueSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double LagExpMvAvgSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, std::int32_t& LagExp);
  double LagMvAvgSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, std::int32_t& LagMv);
  double LagLinWgtMvAvgSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, std::int32_t& LagLin);

  // Moving-average differences.
  double MvAvgDiff_(Variant& InpArray, std::int32_t& Lag1, std::int32_t& Lag2, double& Out);
  double LinWgtMvAvgDiff_(Variant& InpArray, std::int32_t& Lag1, std::int32_t& Lag2, double& Out);
  double LagMvAvgDiff_(Variant& InpArray, std::int32_t& Lag, std::int32_t& LagMv, double& Out);
  double LagLinWgtMvAvgDiff_(Variant& InpArray, std::int32_t& Lag, std::int32_t& LagLin, double& Out);
  double MvAvgDiffSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag1, std::int32_t& Lag2);
  double ExpMvAvgDiffSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag1, std::int32_t& Lag2);
  double ExpMvAvgPrDiffSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag1, std::int32_t& Lag2);
  double LinWgtMvAvgDiffSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag1, std::int32_t& Lag2);
  double LagMvAvgDiffSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, std::int32_t& LagMv);
  double LagLinWgtMvAvgDiffSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag,
                                   std::int32_t& LagLin);
  double LagExpMvAvgDiffSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, std::int32_t& LagExp);

  // Changes, velocity and acceleration.
  double Change_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double PercentChange_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double Velocity_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double Acceleration_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double ChangeSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double PercentChangeSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double VelocitySingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double AccelerationSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);

  // Gain and loss statistics.
  double mPosChanges_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double mNegChanges_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double mPosChangesSum_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double mNegChangesSum_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double PosChangesMinusNegChanges_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double AvgChange_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double AvgNegChange_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double AvgPosChange_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double NegChangesSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double PosChangesSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double NegChangesSumSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double PosChangesSumSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double PosChangesMinusNegChangesSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double AvgChangeSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double AvgNegChangeSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double AvgPosChangeSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);

  // Window extremes, range and standard deviation.
  double HighVal_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double LowVal_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double RangeDiff_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double StdDev_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double HighValSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double LowValSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double RangeDiffSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double StdDevSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  // Standard deviation of the values up to each point (divisor: their number).
  double StandardDeviationSingle_(Variant& CloseRange, Variant& OutMas);

  // Performance and crossings.
  double PerformanceSingle_(Variant& InpArray, Variant& OutMas);
  double CrossSingle_(Variant& InpArray1, Variant& InpArray2, Variant& OutMas);

  // Linear regression over the first Lag values.
  double LinearRegressionIndicator_(Variant& InpRange, std::int32_t& Lag, double& Out);
  double LinearRegressionSlope_(Variant& InpRange, std::int32_t& Lag, double& Out);
  double LinearRegressionSqd_(Variant& InpRange, std::int32_t& Lag, double& Out);

  // Convergence-divergence of exponential averages (12 and 26 take the fractions 0.15 and
  // 0.075), TRIX, and the double and triple exponential averages.
  double MACDSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& LagExp2, std::int32_t& LagExp3);
  // The Lag-point exponential average of the MACD line of LagExp2 and LagExp3.
  double MACDDemaSmoothedSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, std::int32_t& LagExp2,
                                 std::int32_t& LagExp3);
  double TRIXSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double Dema26_(Variant& CloseRange, Variant& OutMas);
  double Tema_(Variant& CloseRange, Variant& OutMas, std::int32_t& Lag);
  double Dema26_MACD_(Variant& CloseRange, Variant& OutMas);
  double Tema26_MACD_(Variant& CloseRange, Variant& OutMas);

  // Rainbow (Pr 1 to 5) and the vertical-horizontal filter (Pr 1: relative changes). The
  // series filter gives 0 for a window without any change.
  double RainbowAll1_(Variant& InpArray, Variant& Pr, double& Out);
  double RainbowAll1Single_(Variant& InpArray, Variant& OutMas, Variant& Pr);
  double VHFAll1_(Variant& CloseRange, std::int32_t& Lag, Variant& Pr, double& Out);
  double VHFAll1Single_(Variant& CloseRange, Variant& OutMas, std::int32_t& Lag, Variant& Pr);

  // Median price, weighted close and price action of a bar. Window methods read the first
  // element of an array, or a single value.
  double MedianPrice_(Variant& HighRange, Variant& LowRange, double& Out);
  double MedianPriceSingle_(Variant& HighRange, Variant& LowRange, Variant& OutMas);
  double WeightedClose_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, double& Out);
  double WeightedCloseSingle_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& OutMas);
  double PAIN_(Variant& OpenRange, Variant& HighRange, Variant& LowRange, Variant& CloseRange, double& Out);

  // The high-low-close selector: bar values (Pr 1 to 13, Pr 1 the typical price of the bar) or,
  // in the series form, one set of pivot levels of the whole input (Pr 14 to 17). Running
  // extremes start from the first value that is not Null.
  double HiLoClAll1_(Variant& HighRange, Variant& LowRange, Variant& CloseRange, Variant& Pr, double& Out);
  double HiLoClAll1Single_(Variant& HighRange, Variant& LowRange, Variant& CloseRange, Variant& OutMas,
                           Variant& Pr, Variant& MyNameFunc);
  // DeMark's expected high, pivot and expected low of the whole input.
  double DeMarksPivotPointsSingle_(Variant& OpenRange, Variant& HighRange, Variant& LowRange,
                                   Variant& CloseRange, Variant& OutMas);
  // Pr 1: average range in percent of the close; otherwise the average true range.
  double ClHiLoAll2Single_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& OutMas,
                           std::int32_t& Lag, Variant& Pr);
  // Levels of the whole input's range from its lowest low.
  double FibonacciRetracementSingle_(Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                                     Variant& OutMas);
  double FibonacciExtensionsSingle_(Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                                    Variant& OutMas);
  double FiftyPercentPrincipleSingle_(Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                                      Variant& OutMas);

  // Envelopes ("M", "L" and, in the series form, "E", either case) and Bollinger bands; the
  // width and percent take the lower band as many deviations below the average as the upper
  // one lies above it.
  double Envelope_(Variant& Method, Variant& InpArray, std::int32_t& Lag, Variant& Percent, double& Out);
  double EnvelopeSingle_(Variant& Metod, Variant& InpArray, Variant& OutMas, std::int32_t& Lag,
                         Variant& Procent);
  double BollingerBand_(Variant& InpArray, std::int32_t& Lag, Variant& Deviations, double& Out);
  double BollingerBandWidth_(Variant& InpArray, std::int32_t& Lag, Variant& Deviations, double& Out);
  double BollingerBandPercent_(Variant& InpArray, std::int32_t& Lag, Variant& Deviations, double& Out);
  double BollingerBandSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, Variant& Deviations);
  double BollingerBandWidthSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag,
                                   Variant& Deviations);
  double BollingerBandPercentSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag,
                                     Variant& Deviations);

  // Volatility: percentage change over Lag, Chaikin's volatility, historical volatility (365-day
  // year) and its 10-day against 100-day indicator.
  double Volatility_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double VolatilitySingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double VolatilityChaikinSingle_(Variant& HighRange, Variant& LowRange, Variant& OutMas, std::int32_t& Lag,
                                  std::int32_t& LagROC);
  double HistoricalVolatility_(Variant& CloseRange, std::int32_t& Lag, double& Out);
  double HistoricalVolatilityIndicator_(Variant& CloseRange, std::int32_t& Lag, double& Out);
  double HistoricalVolatilitySingle_(Variant& CloseRange, Variant& OutMas, std::int32_t& Lag);
  double HistoricalVolatilityIndicatorSingle_(Variant& CloseRange, Variant& OutMas, std::int32_t& Lag);

  // The two-range selector (window: Pr 1 and 2; series: Pr 1 to 7).
  double ColesAll1_(Variant& HighRange, Variant& LowRange, Variant& Pr, double& Out);
  double ColesAll1Single_(Variant& HighRange, Variant& LowRange, Variant& OutMas, Variant& Pr);

  // The ulcer index of the closes so far.
  double UlcerIndexSingle_(Variant& CloseRange, Variant& OutMas);

  // Parabolic stop and reverse from point 6 on: stop levels, or "Close" / "Hold" with Expert.
  // Through the member table AccFactor, MaxFactor and Expert default to 0.02, 0.2 and False.
  double ParabolicSARIndicatorSingle_(Variant& HighPrices, Variant& LowPrices, Variant& OutMas,
                                      Variant AccFactor, Variant MaxFactor, bool& Expert);

  // Accumulation, distribution and money flow (close, volume, high, low; the accumulator and
  // the money flow index take close, high, low, volume).
  double ChaikinMoneyFlow_(Variant& CloseRange, Variant& VolumeRange, Variant& HighRange, Variant& LowRange,
                           std::int32_t& Lag, double& Out);
  double ChaikinMoneyFlowSingle_(Variant& CloseRange, Variant& VolumeRange, Variant& HighRange,
                                 Variant& LowRange, Variant& OutMas, std::int32_t& Lag);
  double AccumDistSingle_(Variant& CloseRange, Variant& VolumeRange, Variant& HighRange, Variant& LowRange,
                          Variant& OutMas);
  double ChaikinADOscillatorSingle_(Variant& CloseRange, Variant& VolumeRange, Variant& HighRange,
                                    Variant& LowRange, Variant& OutMas, std::int32_t& LagExp1,
                                    std::int32_t& LagExp2);
  double VolumeAccumulatorChaikin_(Variant& CloseRange, Variant& HighRange, Variant& LowRange,
                                   Variant& VolumeRange, std::int32_t& Lag, double& Out);
  double MoneyFlowIndexSingle_(Variant& CloseRange, Variant& HighRange, Variant& LowRange,
                               Variant& VolumeRange, Variant& OutMas);

  // On-balance volume, its oscillator, the volume-excess line and the price-volume trend.
  double OnBalanceVolumeSingle_(Variant& CloseRange, Variant& VolumeRange, Variant& OutMas);
  double OBVOscillatorSingle_(Variant& CloseRange, Variant& VolumeRange, Variant& OutMas, std::int32_t& Lag);
  double OBVwithAverageVolumeSingle_(Variant& CloseRange, Variant& VolumeRange, Variant& OutMas,
                                     std::int32_t& Lag);
  double PriceVolumeTrendSingle_(Variant& CloseRange, Variant& VolumeRange, Variant& OutMas);

  // Ease of movement ("M", "L" and, in the series form, "E"), the squat test and the bar
  // classification of the market facilitation index ("+", "-", "!", "?").
  double EaseOfMovement_(Variant& Method, Variant& HighRange, Variant& LowRange, Variant& VolumeRange,
                         std::int32_t& Lag, double& Out);
  double EaseOfMovementSingle_(Variant& Metod, Variant& HighRange, Variant& LowRange, Variant& VolumeRange,
                               Variant& OutMas, std::int32_t& Lag);
  double SquatBarVariables_(Variant& VolumeRange, Variant& HighRange, Variant& LowRange, double& Out);
  double SquatBarVariablesSingle_(Variant& VolumeRange, Variant& HighRange, Variant& LowRange,
                                  Variant& OutMas);
  double BillWilliamsProfitunitySingle_(Variant& HighRange, Variant& LowRange, Variant& VolumeRange,
                                        Variant& OutMas);

  // Daily volume index of one bar, the averaged signed volume and the averaged pressure ratio.
  double DailyVolumeIndex_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& VolumeRange,
                           double& Out);
  double WhippleVolumeAverageSingle_(Variant& CloseRange, Variant& VolumeRange, Variant& OutMas,
                                     std::int32_t& LagExp1);
  double MorrisDailyPressureSingle_(Variant& OpenRange, Variant& HighRange, Variant& LowRange,
                                    Variant& CloseRange, Variant& OutMas, std::int32_t& Lag);

  // Market breadth: advancing issues as OpenRange, declining as HighRange, unchanged as
  // LowRange, net advances as CloseRange. A Nicoski point whose declines average is 0 is Null.
  double FosbackUnchangedIssues_(Variant& OpenRange, Variant& HighRange, Variant& LowRange, double& Out);
  double FosbackUnchangedIssuesSingle_(Variant& OpenRange, Variant& HighRange, Variant& LowRange,
                                       Variant& OutMas);
  double HughesBreadthIndex_(Variant& OpenRange, Variant& HighRange, Variant& LowRange, double& Out);
  double HughesBreadthIndexSingle_(Variant& OpenRange, Variant& HighRange, Variant& LowRange,
                                   Variant& OutMas);
  double McClellanOscilatorSingle_(Variant& CloseRange, Variant& OutMas);
  double McClellanSummationIndexSingle_(Variant& CloseRange, Variant& OutMas);
  double AdvanceDeclineLineSingle_(Variant& CloseRange, Variant& OutMas);
  double BreadthAdvanceDeclineSingle_(Variant& OpenRange, Variant& HighRange, Variant& OutMas,
                                      std::int32_t& Lag);
  double NicoskiSingle_(Variant& OpenRange, Variant& HighRange, Variant& OutMas, std::int32_t& Lag);

  // Volume oscillators and the volume rate of change.
  double VolumeOscillatorPoints_(Variant& Method, Variant& InpArray, std::int32_t& Lag, std::int32_t& Lag2,
                                 double& Out);
  double VolumeOscillatorPercent_(Variant& Method, Variant& InpArray, std::int32_t& Lag, std::int32_t& Lag2,
                                  double& Out);
  double VolumeOscillatorSinglePoints_(Variant& Metod, Variant& InpArray, Variant& OutMas, std::int32_t& Lag,
                                       std::int32_t& Lag2);
  double VolumeOscillatorPercentSingle_(Variant& Metod, Variant& InpArray, Variant& OutMas, std::int32_t& Lag,
                                        std::int32_t& Lag2);
  double VolumeOscillator2_(Variant& VolumeRange, std::int32_t& Lag1, std::int32_t& Lag2, double& Out);
  double AverageOfVolumeROCSingle_(Variant& VolumeRange, Variant& OutMas, std::int32_t& Lag);
  double VolumeReversalAlerts_(Variant& HighRange, Variant& LowRange, Variant& VolumeRange, double& Out);

  // Selectable volume indicators (Pr compared as a number). Every ClVolAll1Single_ selector
  // other than 1 is the up-volume to down-volume ratio and needs Lag + 1 points.
  double VolumeAll1_(Variant& VolumeRange, std::int32_t& Lag, Variant& Pr, double& Out);
  double VolumeAll1Single_(Variant& VolumeRange, Variant& OutMas, std::int32_t& Lag, Variant& Pr);
  double VolumeAll4Single_(Variant& VolumeRange, Variant& OutMas, std::int32_t& Lag1, std::int32_t& Lag2,
                           Variant& Pr);
  double VolumeAll2_(Variant& CloseRange, Variant& VolumeRange, Variant& Pr, double& Out);
  double VolumeAll6Single_(Variant& CloseRange, Variant& VolumeRange, Variant& OutMas, Variant& Pr);
  double ClVolAll1Single_(Variant& CloseRange, Variant& VolumeRange, Variant& OutMas, std::int32_t& Lag,
                          Variant& Pr);
  double VolumeAll2Single_(Variant& HighRange, Variant& LowRange, Variant& VolumeRange, Variant& OutMas,
                           Variant& Pr);

  // Selectable indicators of the close and of open and high.
  double CloseAll1_(Variant& CloseRange, std::int32_t& Lag, Variant& Pr, double& Out);
  double VolumeAll7Single_(Variant& CloseRange, Variant& OutMas, std::int32_t& Lag, Variant& Pr);
  double OpHiAll2_(Variant& OpenRange, Variant& HighRange, std::int32_t& Lag, Variant& Pr, double& Out);
  double TotalVolatilityUpDownSingle_(Variant& OpenRange, Variant& HighRange, Variant& LowRange,
                                      Variant& OutMas, std::int32_t& Lag, Variant& Pr);

  // Selectable indicators of close, high, low and volume.
  double VolumeAll3Single_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& VolumeRange,
                           Variant& OutMas, std::int32_t& Lag, Variant& Pr);
  double VolumeAll5Single_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& VolumeRange,
                           Variant& OutMas, Variant& Pr);
  // Momentum (100 x the price against the price Lag points earlier), Williams %R (-100 at the
  // lowest low, 0 at the highest high, -50 for a window without range) and Qstick (the close
  // average minus the open average; "M", "L" and, in the series form, "E").
  double Momentum_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double MomentumSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double WilliamsR_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, std::int32_t& Lag,
                    double& Out);
  double WilliamsRSingle_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& OutMas,
                          std::int32_t& Lag);
  double QstickIndicator_(Variant& Method, Variant& CloseRange, Variant& OpenRange, std::int32_t& Lag,
                          double& Out);
  double QstickIndicatorSingle_(Variant& Metod, Variant& CloseRange, Variant& OpenRange, Variant& OutMas,
                                std::int32_t& Lag);

  // The slowed stochastic %K and the price oscillators in points and in percent.
  double StochasticOscillator_(Variant& HighRange, Variant& LowRange, Variant& CloseRange, std::int32_t& Lag,
                               std::int32_t& Slowing, double& Out);
  double StochasticOscillatorSingle_(Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                                     Variant& OutMas, std::int32_t& Lag, std::int32_t& Slowing);
  double PriceOscillatorPointsDiff_(Variant& Method, Variant& InpArray, std::int32_t& Lag, std::int32_t& Lag2,
                                    double& Out);
  double PriceOscillatorPercentDiff_(Variant& Method, Variant& InpArray, std::int32_t& Lag,
                                     std::int32_t& Lag2, double& Out);
  double PriceOscillatorPointsDiffSingle_(Variant& Metod, Variant& Range, Variant& OutMas, std::int32_t& Lag,
                                          std::int32_t& Lag2);
  double PriceOscillatorPercentDiffSingle_(Variant& Metod, Variant& InpArray, Variant& OutMas,
                                           std::int32_t& Lag, std::int32_t& Lag2);

  // The relative strength index: 100 where a window has gains and no losses, 50 where it has
  // neither. Wilder's smoothed form, Cutler's sliding window, and the signals built on them.
  double WilderRSISingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double CutlerRSI_(Variant& InpArray, std::int32_t& Lag, double& Out);
  double CutlerRSISingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag);
  double RSI3070CrossoverSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, Variant& MyMin,
                                 Variant& MyMax);
  double MartinPringStFilteringSystem_(Variant& CloseRange, Variant& OutMas, std::int32_t& Lag,
                                       std::int32_t& LagRsi, Variant& MyMin, Variant& MyMax);
  // "Buy" / "Sell" where the stochastic and the 14-point Cutler RSI are both extreme; "Hold"
  // elsewhere, also where the RSI has no value yet.
  double ALERT_D8020_And_RSISingle_(Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                                    Variant& RSIRange, Variant& OutMas, std::int32_t& Lag,
                                    std::int32_t& Slowing);

  // The ultimate oscillator (periods 7, 14 and 28) from point 29 on; Null where a period's true
  // ranges sum to 0. The alert turns each value into "Sell", "Buy" or "Hold".
  double UltimateOscillatorSingle_(Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                                   Variant& OutMas);
  double UltimateOscillatorAlert6040Single_(Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                                            Variant& OutMas, std::int32_t& aboveMin, std::int32_t& aboveMax);

  // DeMark's expected high and low of the next bar.
  double DMRKmax_(Variant& OpenRange, Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                  double& Out);
  double DMRKmin_(Variant& OpenRange, Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                  double& Out);
  double DMRKmaxSingle_(Variant& OpenRange, Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                        Variant& OutMas);
  double DMRKminSingle_(Variant& OpenRange, Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                        Variant& OutMas);

  // Aroon over 15 bars (windows read at indices 1 to 15).
  double AroonUp_(Variant& HighRange, double& Out);
  double AroonDown_(Variant& LowRange, double& Out);
  double AroonOscillator_(Variant& HighRange, Variant& LowRange, double& Out);
  double AroonUpSingle_(Variant& HighRange, Variant& OutMas);
  double AroonDownSingle_(Variant& LowRange, Variant& OutMas);

  // Directional movement: the signed index of smoothed plus and minus movement (plus: the rise
  // of the high when it exceeds the fall of the low; minus: the other way round), and 100 x the
  // absolute ratio of the smoothed high and low changes, each smoothed over all bars so far.
  double DXSingle_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& OutMas,
                   std::int32_t& Lag);
  double DMIADX20Single_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& OutMas);

  // The commodity channel index; 0 where the mean deviation is 0.
  double CCI_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, std::int32_t& Lag, double& Out);
  double CCISingle_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& OutMas,
                    std::int32_t& Lag);
  double CCI20Single_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& OutMas);

  // Swing lows (Pr 1) and highs (Pr 2) of strength Lag.
  double Swing_(Variant& InpArray, std::int32_t& Lag, Variant& Pr, double& Out);
  double SwingSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, Variant& Pr);

 private:
  enum class HighLow { High, Low, Range };
  enum class StepStat { PosCount, NegCount, PosSum, NegSum, PosMinusNeg };
  enum class RegressionOut { Indicator, Slope, Correlation };
  enum class ChangeKind { Change, Percent, Velocity };

  double SeriesExtremes(Variant& InpArray, Variant& OutMas, std::int32_t Lag, HighLow kind);
  double WindowExtreme(Variant& InpArray, std::int32_t& Lag, double& Out, bool highest);
  double WindowSteps(Variant& InpArray, std::int32_t& Lag, double& Out, StepStat stat);
  double SeriesSteps(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, StepStat stat);
  double Regression(Variant& InpRange, std::int32_t Lag, double& Out, RegressionOut what);
  double WindowChange(Variant& InpArray, std::int32_t& Lag, double& Out, ChangeKind kind);
  double SeriesChange(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, ChangeKind kind);

  // The frames of the two kinds of methods: run `body`, and on a run-time error pack its number
  // into ResultCode, reset Out (window) or Null every element of OutMas (series).
  template <class F>
  double WindowFrame(double& Out, F&& body);
  template <class F>
  double SeriesFrame(Variant& OutMas, F&& body);
  double Fail(std::int32_t number);

  // The instance fields as MyProvError_ leaves them after a passed check of these bounds, for
  // plain paths that stand in for inner calls.
  void NoteCheck(std::int64_t inL, std::int64_t inU, std::int64_t outL, std::int64_t outU);
  // Exponential stages of period lag into work arrays s[0 .. stages).
  double Stages(Variant& in, std::int64_t n, std::int32_t lag, int stages, Variant* s);

  // The three Fibonacci methods: set 0 retracement, 1 extensions, 2 fifty percent.
  double FibonacciLevels(Variant& HighRange, Variant& LowRange, Variant& CloseRange, Variant& OutMas,
                         int set);

  // The four operations of the stop and reverse, and its walk over the points.
  static double SarStep_(double sar, std::int16_t d, std::int16_t d0, double increment, double low,
                         double high, double ep);
  static double SarAccFactor_(double af, std::int16_t d, std::int16_t d0, double ep, double ep0, double step,
                              double maximum);
  static std::int16_t SarTrend_(std::int16_t d, double sar, double high, double low);
  static double SarExtreme_(std::int16_t d, double ep, double high, double low);
  template <class HighOf, class LowOf>
  static void SarWalk(std::int64_t n, double sar, double ep, double step, double maximum, const HighOf& H,
                      const LowOf& L, std::vector<double>& stops);

  State state_;
};

// Registers Class1 under its ProgID and CLSID.
void RegisterClasses(
    platform::automation::ClassRegistry& registry = platform::automation::ClassRegistry::Instance());

}  // namespace tavex

// The ranges of the settings that the setup dialogs check, without any
// window: one rule per ranged field. A dialog refuses a typed value outside
// its range with "Illegal value entered!"; the same rules tell which values of
// a setup file lie outside them, and the run does not start while one does.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zelvane {

struct Model;

// An interval of accepted values, in the unit the dialog shows. Both ends are
// included unless `lowerExcluded`; NaN lies in no range.
struct ValueRange {
  double lower = -std::numeric_limits<double>::infinity();
  double upper = std::numeric_limits<double>::infinity();
  bool lowerExcluded = false;
  bool Holds(double v) const { return (lowerExcluded ? v > lower : v >= lower) && v <= upper; }
  // "0.01 to 0.99", "0 or more", "above 0", "up to 2500".
  std::string Text() const;
};

// The miscellaneous settings, boxes 0 to 17 (boxes 6, 7, 8 and 16 take
// every number, box 17 every number the run can count its passes to), and
// the caption of each box's field.
ValueRange MiscBoxRange(int index);
std::string MiscBoxName(int index);
// The caption of compaction box 0 to 6.
std::string CompactBoxName(int index);
// What compaction box 0 to 6 accepts: the two liquid fractions (boxes 0 and
// 1) 0 or more; the grain radius, the two viscosities, the permeability
// constant and the density difference (boxes 2 to 6) above 0, since the
// compaction scales divide by them or take roots of their ratios, and a
// solid viscosity of 0 gives a compaction length of 0 that the time step
// divides by.
ValueRange CompactBoxRange(int index);

struct CompactFormFields;

// "Grain radius (mm) 0.30, Solid 'compaction' viscosity (Pa s) 5.00E+14, ..."
// for boxes 2 to 6 as their texts stand.
std::string CompactScaleBoxesText(const CompactFormFields& form);

// Why the compaction boxes cannot give a run its compaction scales, naming
// the setting; empty when they can. With `index` 0..6 box `index` is taken
// as holding `value` (a typed entry before it is stored), the others as
// their texts stand. A box 2..6 that is empty, not a number or not above 0
// is named with its range; otherwise the compaction length, time scale and
// velocity must be finite numbers above 0 (values so large or small that a
// scale overflows, or underflows to 0, are named with the scale).
std::optional<std::string> CompactionProblem(const CompactFormFields& form, int index = -1,
                                             double value = 0.0);

// The bulk composition dialog: the shown node's temperature (C), the top and
// bottom node temperatures (C), the column length (m), the top pressure (bar).
inline constexpr ValueRange kNodeTemperatureRange{273.15};
inline constexpr ValueRange kEndTemperatureRange{600.0, 2000.0};
inline constexpr ValueRange kColumnLengthRange{0.0, std::numeric_limits<double>::infinity(), true};
inline constexpr ValueRange kPressureTopRange{1.0};
// Oxides (wt%) and trace elements (ppm) of the nodes, the infiltrant and the
// inflation magma.
inline constexpr ValueRange kCompositionRange{0.0};
// Partition coefficients, the compaction boxes, the BigD TiO2 contents.
inline constexpr ValueRange kPartitionCoefRange{0.0, 100000.0};
inline constexpr ValueRange kBigDTiO2Range{0.0};
// The TiO2 of a pyroxene whose Sc, Y and REE BigD takes from it
// (TraceSwitches::TakesEnteredTiO2); MissingEnteredTiO2 asks it.
inline constexpr ValueRange kBigDEnteredTiO2Range{0.0, std::numeric_limits<double>::infinity(), true};
// Inflation: the duration (s) and the magma's temperature (K). The magma's
// temperature has this one range: the dialog's box, the setup file's check,
// and the check of Find Properties, Find Liquidus T and the run's check of
// the magma (MagmaNotReady) take it.
inline constexpr ValueRange kInflationTimeRange{1.0};
inline constexpr ValueRange kInflationTemperatureRange{600.0, 2500.0};

// A stored setting outside the range its dialog accepts.
struct SettingOutOfRange {
  std::string setting;  // the field's caption and its dialog
  std::string value;    // as the dialog would show it
  std::string range;    // what the dialog accepts
};

struct TraceSwitches;

// Pyroxene k's (1 orthopyroxene, 3 augite) TiO2 where BigD takes its Sc, Y
// and REE from it (TraceSwitches::TakesEnteredTiO2) and it is not above 0
// (kBigDEnteredTiO2Range): with 0 those coefficients fall to 0
// (orthopyroxene) or below it (augite). Empty where BigD does not take it,
// or takes one above 0. The one rule of the BigD dialog's OK and close, of
// Start and of the setup file's check: the options are stored as they are
// clicked, so a run may start with the dialog open or after BigD was
// enabled in the partition dialog, and Start asks it whatever was read.
std::optional<SettingOutOfRange> MissingEnteredTiO2(const TraceSwitches& t, int k);

// MissingEnteredTiO2 of the three pyroxenes, in order.
std::vector<SettingOutOfRange> MissingEnteredTiO2(const TraceSwitches& t);

// Every stored setting that its dialog would refuse if it were typed: the
// miscellaneous boxes, the node temperatures, column length and top pressure,
// the compositions of the nodes, the infiltrant and (while inflation is
// active) the inflation magma with its duration and temperature, the
// partition coefficients, the compaction boxes and the BigD TiO2 contents
// (MissingEnteredTiO2 where BigD takes one, else the range of its box;
// pigeonite's, which nothing reads and whose box takes no entry, is not
// judged). Ranges that depend on other settings (the node count, the
// inflation's height and source node) are left to the steps that read them.
std::vector<SettingOutOfRange> SettingsOutOfRange(const Model& m);

// One line per setting, "  F(liq) for drip (Setup Miscellaneous) is 1.01,
// accepted 0.01 to 0.99", lines joined by "\r\n"; at most eight, then a line
// telling how many more.
std::string SettingsOutOfRangeText(const std::vector<SettingOutOfRange>& settings);

// After a setup file was read, whole or in part: when a setting lies outside
// its range, an exclamation message names each one and tells that the values
// are kept (as read, after a whole read) and that a run starts only once
// they are corrected; ReadOutOfRange records whether one was. True when it
// told.
bool TellSettingsOutOfRange(Model& m);

}  // namespace zelvane

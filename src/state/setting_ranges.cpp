/*
 * Compares the model's settings with the ranges their dialogs accept and words what lies outside
 * for the user. SettingsOutOfRange walks the box texts and the model's arrays and gathers the
 * findings through a Collector; TellSettingsOutOfRange records in the run whether there were any
 * and shows them. The values themselves are reported, not corrected. CompactionProblem stands
 * apart: it tries one new value against the other compaction boxes and words the first obstacle.
 * Names and ranges are looked up by box index, so the tables must keep the order of the dialogs'
 * boxes.
 */
#include "state/setting_ranges.h"

#include <array>
#include <cmath>
#include <utility>

#include "database/database.h"
#include "files/text_forms.h"
#include "state/compaction_scales.h"
#include "state/field_store.h"
#include "state/model.h"
#include "state/sys_error.h"

namespace zelvane {

namespace {

// Marks an open end of a range; ValueRange::Text leaves such an end out of its wording.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Name and range share a row so that one index picks both. Row i belongs to MiscForm.tbInput(i),
// so a row moved or inserted would test a box against its neighbour's range.
struct MiscBox {
  const char* name;
  ValueRange range;
};

// The boxes of the miscellaneous dialog, by index, with the ranges its check
// accepts.
const std::array<MiscBox, 18> kMiscBoxes = {{
    {"Initial liquid fraction", {0.0, 0.99}},
    {"Diffusivity (cm2 sec-1)", {0.0, kInf}},
    {"Maximum T at top (C)", {-kInf, 2500.0}},
    {"Maximum T at bottom (C)", {-kInf, 2500.0}},
    {"Minimum T at top (C)", {0.0, kInf}},
    {"Minimum T at bottom (C)", {0.0, kInf}},
    {"T Step at top (C/day)", {}},
    {"T Step at bottom (C/day)", {}},
    {"Allowable equilibration entropy error", {}},
    {"Time step multiplier", {0.0, 1.0}},
    {"Min. F(liq) for equilbration", {0.01, 0.9}},
    {"Record save interval", {1.0, 100.0}},
    {"Vapor velocity parameter", {-10.0, 100.0}},
    {"F(liq) for drip", {0.01, 0.99}},
    {"Thermal farfield relative thickness", {0.0, 3.0}},
    {"Initial T of the top farfield (C)", {0.0, 2500.0}},
    {"Initial T of the bottom farfield (C)", {}},
    // Every pass takes it as a whole number of 32 bits.
    {"# iterations between equilibration", {kLongLowest, kLongHighest}},
}};

// Entries 2 to 6 follow the order in which CompactionProblem hands the box values to
// CompactionParametersOf.
constexpr const char* kCompactBoxNames[7] = {
    "Maximum liquid fraction",  "Minimum liquid fraction",
    "Grain radius (mm)",        "Solid 'compaction' viscosity (Pa s)",
    "Liquid viscosity (Pa s)",  "Permeability constant (Ko)",
    "Density difference (g/cc)"};

// Collects the values outside their ranges; the setting's name is built only
// for those.
class Collector {
 public:
  explicit Collector(std::vector<SettingOutOfRange>& out) : out_(out) {}
  // The name comes as a callable because a full column of 300 nodes, each with 15 oxides and 40
  // trace elements, would otherwise build 16500 strings even when every value is in range.
  template <class Name>
  void Check(const ValueRange& range, double v, Name&& name) {
    if (!range.Holds(v)) out_.push_back({std::string(name()), GeneralText(v), range.Text()});
  }

 private:
  // Refers to the caller's list, which must outlive the collector.
  std::vector<SettingOutOfRange>& out_;
};

}  // namespace

// Words the range by which of its ends are finite: 1 and 100 give "1 to 100", an upper end of 2500
// alone gives "up to 2500", and a lower end of 0 alone gives "0 or more", or "above 0" when the
// end itself is excluded.
std::string ValueRange::Text() const {
  const bool below = lower > -kInf, above = upper < kInf;
  if (below && above) return GeneralText(lower) + " to " + GeneralText(upper);
  if (below) return lowerExcluded ? "above " + GeneralText(lower) : GeneralText(lower) + " or more";
  if (above) return "up to " + GeneralText(upper);
  return "any number";
}

// The bounds are tested before the cast, since a negative index would turn into a huge unsigned
// one. An index outside the table gets a default range.
ValueRange MiscBoxRange(int index) {
  return index >= 0 && index < static_cast<int>(kMiscBoxes.size())
             ? kMiscBoxes[static_cast<std::size_t>(index)].range
             : ValueRange{};
}

std::string MiscBoxName(int index) {
  return index >= 0 && index < static_cast<int>(kMiscBoxes.size())
             ? kMiscBoxes[static_cast<std::size_t>(index)].name
             : std::string();
}

std::string CompactBoxName(int index) { return index >= 0 && index < 7 ? kCompactBoxNames[index] : ""; }

// The third value excludes 0 itself: boxes 2 to 6 are factors and divisors of the compaction
// scales, so a 0 there would give a zero scale or a division by zero.
ValueRange CompactBoxRange(int index) {
  return index >= 2 && index <= 6 ? ValueRange{0.0, kInf, true} : ValueRange{0.0};
}

// Tests boxes 2 to 6 as they would stand with `value` in box `index`, without touching the form,
// and returns the first problem or nullopt. An index outside 2 to 6 replaces nothing, so the form
// is judged by its own texts. Unlike SettingsOutOfRange, this refuses an empty box, because the
// scales need all five numbers.
std::optional<std::string> CompactionProblem(const CompactFormFields& form, int index, double value) {
  const auto where = [](int i) { return CompactBoxName(i) + " (Setup Compaction)"; };
  double v[7] = {};
  for (int i = 2; i <= 6; ++i) {
    const std::string& text = form.txtbxInput(i).Text();
    const std::optional<double> read = i == index ? std::optional<double>(value) : ParseNumber(text);
    if (!read || !std::isfinite(*read))
      return where(i) + " is " + (text.empty() ? std::string("empty") : "\"" + text + "\"") + ", accepted " +
             CompactBoxRange(i).Text();
    if (!CompactBoxRange(i).Holds(*read))
      return where(i) + " is " + GeneralText(*read) + ", accepted " + CompactBoxRange(i).Text();
    v[i] = *read;
  }
  // Each scale must be a finite number above 0.
  const CompactionParameters p = CompactionParametersOf(v[2], v[3], v[4], v[5], v[6]);
  // Five values above 0 can still give an unusable scale, for instance a product so small that it
  // rounds to 0. A SysError raised by the calculation counts as a failure, and so does NaN, which
  // compares false.
  const auto sound = [&](double (*scale)(const CompactionParameters&)) {
    try {
      return scale(p) > 0.0;
    } catch (const SysError&) {
      return false;
    }
  };
  // The scales are tried in turn and the first that fails is named; those after it are not
  // evaluated.
  const char* scale = !sound(CompactionLengthCm)      ? "compaction length"
                      : !sound(CompactionTimeS)       ? "compaction time scale"
                      : !sound(CompactionVelocityCmS) ? "compaction velocity"
                                                      : nullptr;
  if (!scale) return std::nullopt;
  std::string text =
      "The " + std::string(scale) + " of Setup Compaction is not a finite number above 0 with ";
  // A changed box is blamed by name with its new value; without one, the texts of all five boxes
  // are listed, as no single box can be singled out.
  text += index >= 2 && index <= 6 ? where(index) + " at " + GeneralText(v[index])
                                   : "these values (" + CompactScaleBoxesText(form) + ")";
  return text;
}

// Uses the texts as they stand in the boxes rather than parsed numbers, so the user sees what was
// typed.
std::string CompactScaleBoxesText(const CompactFormFields& form) {
  std::string text;
  for (int i = 2; i <= 6; ++i) {
    if (i > 2) text += ", ";
    text += CompactBoxName(i) + " " + form.txtbxInput(i).Text();
  }
  return text;
}

// Gathers every finding instead of stopping at the first. The order of the sections matters to the
// user, because SettingsOutOfRangeText shows just the first eight entries.
std::vector<SettingOutOfRange> SettingsOutOfRange(const Model& m) {
  std::vector<SettingOutOfRange> out;
  Collector check(out);
  const ColumnState& c = m.col;
  const Settings& s = m.settings;
  const FieldStore& f = m.fields;
  const auto& species = m.db.species;
  const auto& phases = m.db.phases;
  auto oxide = [&](int i) { return OxideText(species, i); };
  // Without loaded symbols the element is named by its number, as in "trace element 5".
  auto trace = [&](int e) {
    return phases.TraceSymbol.Empty() ? "trace element " + std::to_string(e)
                                      : UnpaddedText(phases.TraceSymbol(e));
  };
  // The oxides (wt%) and trace elements (ppm) of one composition, `where`
  // naming it.
  auto composition = [&](auto oxideAt, auto traceAt, const std::string& where) {
    // The two accessors hide how a composition is stored, so the node tables with two indexes and
    // the single lists of the infiltrant and the magma share these loops.
    for (int i = 1; i <= kNumOxides; ++i)
      check.Check(kCompositionRange, oxideAt(i), [&] { return oxide(i) + where; });
    for (int e = 1; e <= kNumTrace; ++e)
      check.Check(kCompositionRange, traceAt(e), [&] { return trace(e) + where; });
  };

  // Miscellaneous settings: the box texts are the settings.
  for (int i = 0; i < static_cast<int>(kMiscBoxes.size()); ++i) {
    const std::string& text = f.MiscForm.tbInput(i).Text();
    const std::string setting = MiscBoxName(i) + " (Setup Miscellaneous)";
    // A text that does not parse has no number to compare, so the text itself is reported in
    // quotes beside the accepted range.
    const std::optional<double> v = ParseNumber(text);
    if (!v)
      out.push_back({setting, "\"" + text + "\"", MiscBoxRange(i).Text()});
    else
      check.Check(MiscBoxRange(i), *v, [&] { return setting; });
  }

  // The column.
  check.Check(kPressureTopRange, s.boundary.PressureTop, [] { return "Pressure at top (bar) (Setup Bulk)"; });
  // A length that is not set is passed over. It is held in cm and compared in metres: 25000
  // becomes 250.
  if (c.ColumnLengthV)
    check.Check(kColumnLengthRange, *c.ColumnLengthV / 100.0,
                [] { return "Column length (m) (Setup Bulk)"; });
  // The node tables are indexed only if there is at least one node and none of the three is empty;
  // otherwise the loop below does not start.
  const int N = c.NumNodes;
  const bool nodes =
      N >= 1 && !c.InitialTemperature.Empty() && !c.InputBulkOxide.Empty() && !c.TraceBulkInit.Empty();
  for (int n = 1; nodes && n <= N; ++n) {
    const std::string node = " of node " + std::to_string(n) + " (Setup Bulk)";
    // Held in K but checked and reported in C: 1273.15 K is compared as 1000.
    check.Check(kNodeTemperatureRange, c.InitialTemperature(n) - kKelvin,
                [&] { return "Temperature (C)" + node; });
    composition([&](int i) { return c.InputBulkOxide(n, i); }, [&](int e) { return c.TraceBulkInit(n, e); },
                node);
  }

  // The infiltrant.
  const InfiltrationSettings& in = s.infiltration;
  composition([&](int i) { return in.InfiltrantOxide(i); }, [&](int e) { return in.InfiltrantTrace(e); },
              " of the infiltrant (Setup Infiltrant)");

  // The inflation magma, read only while inflation is active.
  if (f.InflationForm.chkInflate == kChecked) {
    const InflationSettings& infl = s.inflation;
    // Time and magma temperature are compared as stored, in s and K, without the conversion the
    // node temperatures get.
    check.Check(kInflationTimeRange, infl.InflTime, [] { return "Inflation time (s) (Setup Inflation)"; });
    check.Check(kInflationTemperatureRange, infl.TInflate,
                [] { return "Magma temperature (K) (Setup Inflation)"; });
    composition([&](int i) { return infl.InflationOxide(i); }, [&](int e) { return infl.InflationTrace(e); },
                " of the inflation magma (Setup Inflation)");
  }

  // Partition coefficients, compaction, BigD.
  const auto& D = m.db.trace.PartitionD;
  // The table is indexed by element first and phase second; an empty one is skipped.
  if (!D.Empty()) {
    for (int p = 1; p <= kNumPhases; ++p)
      for (int e = 1; e <= kNumTrace; ++e)
        check.Check(kPartitionCoefRange, D(e, p), [&] {
          return "D(" + trace(e) + ") of " +
                 (phases.PhaseName.Empty() ? "phase " + std::to_string(p)
                                           : UnpaddedText(phases.PhaseName(p))) +
                 " (Partition Coefficients)";
        });
  }
  for (int i = 0; i <= 6; ++i) {
    // An empty compaction box is accepted and stays empty.
    const std::optional<double> v = ParseNumber(f.CompactForm.txtbxInput(i).Text());
    if (v) check.Check(CompactBoxRange(i), *v, [&] { return CompactBoxName(i) + " (Setup Compaction)"; });
  }
  // The pyroxenes' TiO2: above 0 where BigD takes their Sc, Y and REE from
  // it, else what the box accepts. Pigeonite's box is disabled and nothing
  // reads its TiO2: a value there could be corrected nowhere.
  for (int k = 1; k <= 3; ++k) {
    // The stricter test is left to MissingEnteredTiO2, so its wording is the same here as for its
    // other callers. The exemption of pyroxene 2 holds only while its entered TiO2 is not in use.
    if (s.trace.TakesEnteredTiO2(k)) {
      if (std::optional<SettingOutOfRange> missing = MissingEnteredTiO2(s.trace, k))
        out.push_back(std::move(*missing));
    } else if (k != 2) {
      check.Check(kBigDTiO2Range, s.trace.BigDTiO2(k),
                  [&] { return "TiO2 of pyroxene " + std::to_string(k) + " (BigD options)"; });
    }
  }
  return out;
}

// Returns nullopt both when pyroxene k does not take its entered TiO2 and when the value is in
// range, so a result means that a needed value is unusable.
std::optional<SettingOutOfRange> MissingEnteredTiO2(const TraceSwitches& t, int k) {
  const double v = t.BigDTiO2(k);
  if (!t.TakesEnteredTiO2(k) || kBigDEnteredTiO2Range.Holds(v)) return std::nullopt;
  return SettingOutOfRange{
      "TiO2 of pyroxene " + std::to_string(k) + " (BigD options), its Sc, Y and REE = f(Ti)", GeneralText(v),
      kBigDEnteredTiO2Range.Text()};
}

// Runs the single check over the three pyroxenes, so the list holds at most three entries, in
// their order.
std::vector<SettingOutOfRange> MissingEnteredTiO2(const TraceSwitches& t) {
  std::vector<SettingOutOfRange> out;
  for (int k = 1; k <= 3; ++k)
    if (std::optional<SettingOutOfRange> missing = MissingEnteredTiO2(t, k))
      out.push_back(std::move(*missing));
  return out;
}

// Keeps the message box short: ten findings give eight lines and then "... and 2 more". Line
// breaks go between entries and not after the last, so the caller adds its own before further
// text; an empty list gives an empty text.
std::string SettingsOutOfRangeText(const std::vector<SettingOutOfRange>& settings) {
  constexpr std::size_t kShown = 8;
  std::string text;
  for (std::size_t i = 0; i < settings.size() && i < kShown; ++i) {
    if (i > 0) text += "\r\n";
    const SettingOutOfRange& s = settings[i];
    text += "  " + s.setting + " is " + s.value + ", accepted " + s.range;
  }
  if (settings.size() > kShown) text += "\r\n  ... and " + std::to_string(settings.size() - kShown) + " more";
  return text;
}

// Returns whether anything was told. The flag is written before the early return, so a read
// without findings also clears what an earlier one left. SetupReadInPart must already be set, as
// it selects the wording.
bool TellSettingsOutOfRange(Model& m) {
  const std::vector<SettingOutOfRange> out = SettingsOutOfRange(m);
  m.run.ReadOutOfRange = !out.empty();
  if (out.empty()) return false;
  // After a read that stopped, some of the settings are not the file's:
  // they are told as the model holds them.
  const char* head = m.run.SetupReadInPart
                         ? "Of the settings as the setup file left them (it was read in part), these lie "
                           "outside the ranges their dialogs accept:\r\n"
                         : "The setup file holds settings outside the ranges their dialogs accept:\r\n";
  // "as read" is dropped after a partial read, since some of the values then did not come from the
  // file.
  m.host().ShowMessage(std::string(head) + SettingsOutOfRangeText(out) + "\r\nThey are kept" +
                           (m.run.SetupReadInPart ? "" : " as read") +
                           ". Correct them in their dialogs: a run does not start until then.",
                       MessageIcon::Exclamation);
  return true;
}

}  // namespace zelvane

#include "ui/dialogs/settings_rules.h"

#include <array>
#include <cmath>

#include "files/text_forms.h"
#include "state/column_arrays.h"
#include "state/field_rules.h"
#include "state/setting_ranges.h"

namespace zelvane::ui {

namespace {

OptionalValue& CoolRate(Model& m, int index) {
  return index == 6 ? m.settings.boundary.TopCoolRate : m.settings.boundary.BottomCoolRate;
}

// The gas-velocity label and tooltips for the parameter v of box 12.
void GasVelocityLabel(Model& m, double v) {
  auto& main = m.fields.MainForm;
  std::string tip;
  if (main.optionInfiltrate && v > 0) {
    v = m.settings.infiltration.FluxRate * v;
    tip = "V(water) = fluxrate * Vwater parameter";
  } else if (main.optionCompact && v > 0) {
    v = CompactionVelocity(m.fields.CompactForm).value_or(0.0) * v;
    tip = "V(water) = characteristic velocity * Vwater parameter";
  } else {
    tip = "V(water) = " + FormatNumber(v, "fixed") + " nodes per iteration";
  }
  main.lblVwaterToolTip = tip;
  main.Label5ToolTip = tip;
  if (v > 0) {
    const double perDay = v * 86400.0;
    main.lblVwater =
        std::isfinite(perDay) ? FormatNumber(perDay, v > 1e-8 ? "###0.000000" : "scientific") : "";
  } else {
    main.lblVwater = FormatNumber(std::fabs(v), "fixed");
  }
}

int WholeNumber(const std::string& text) { return static_cast<int>(std::nearbyint(TextValue(text))); }

}  // namespace

NumericCheck MiscCheck(Model& m, int index, const std::string& typed) {
  auto& box = m.fields.MiscForm.tbInput(index);
  std::string text = typed.empty() ? std::string("0.00") : typed;
  const std::optional<double> value = ParseNumber(text);
  // A refused entry leaves the setting as it was.
  if (!value || !std::isfinite(*value) || !MiscBoxRange(index).Holds(*value)) return {false, box.Text()};
  const double v = *value;
  switch (index) {  // the box's pattern
    case 1:
      text = FormatNumber(v, "scientific");
      break;
    case 6:
    case 7:
      text = FormatNumber(v / 86400.0 * 86400.0, "0.00000");
      break;
    case 14:
      text = std::to_string(static_cast<int>(std::nearbyint(v)));
      break;
    case 9:
    case 11:
    case 12:
    case 17:
      break;  // kept as typed
    default:
      text = FormatNumber(v, "fixed");
      break;
  }
  // The value in force is the one the box keeps (and the setup file): judged
  // too, and the cooling rate taken from it.
  const std::optional<double> kept = ParseNumber(text);
  if (!kept || !MiscBoxRange(index).Holds(*kept)) return {false, box.Text()};
  if (index == 6 || index == 7) {
    OptionalValue& rate = CoolRate(m, index);
    rate = *kept / 86400.0;
    (index == 6 ? m.fields.MainForm.lblTopCoolRate : m.fields.MainForm.lblBottomCoolRate) =
        FormatNumber(*rate * 86400.0, "#0.00000");
  } else if (index == 12) {
    GasVelocityLabel(m, v);
  }
  box.Set(text);
  if (index == 6 || index == 7 || index == 12) m.host().RefreshRunLabels();
  return {true, text};
}

bool MiscFarfieldTemperaturesEnabled(const FieldStore& f) { return WholeNumber(f.MiscForm.tbInput(14)) != 0; }

std::string MiscFarfieldMessage(const FieldStore& f) {
  const int c = WholeNumber(f.MiscForm.tbInput(14));
  if (c == 0)
    return "Farfield thickness set to 0 ...\r\nInitial top and bottom node temperatures are set in 'Setup "
           "Bulk' "
           "window.";
  return "Farfield thickness set to " + std::to_string(c) +
         " ...\r\nSet initial farfield top and bottom T in "
         "fields below.";
}

bool MiscFarfieldChanged(const Model& m) {
  const ColumnState& col = m.col;
  const int N = col.NumNodes;
  if (N < 2 || col.InitialTemperature.Empty()) return false;
  const FarfieldFields ff = MiscFarfield(m.fields);
  const int wanted = FarfieldSlabs(ff.Thickness);
  const int lower = col.InitialTemperature.Lower();
  const int held = lower >= 1 ? 0 : -lower / N;
  if (wanted != held) return true;
  if (held == 0) return false;
  const double top = ParseNumber(ff.TTop).value_or(300.0) + 273.15;
  const double bottom = ParseNumber(ff.TBottom).value_or(300.0) + 273.15;
  const int upper = col.InitialTemperature.Upper();
  return std::fabs(col.InitialTemperature(lower) - bottom) > 1e-9 ||
         std::fabs(col.InitialTemperature(upper) - top) > 1e-9;
}

namespace {

// Whether every scale box (2..6) but `index` holds a number in its range, so
// that the scales depend on box `index` alone being sound.
bool OtherScaleBoxesHoldValues(const CompactFormFields& form, int index) {
  for (int i = 2; i <= 6; ++i) {
    if (i == index) continue;
    const std::optional<double> v = ParseNumber(form.txtbxInput(i).Text());
    if (!v || !std::isfinite(*v) || !CompactBoxRange(i).Holds(*v)) return false;
  }
  return true;
}
}  // namespace

NumericCheck CompactCheck(CompactFormFields& form, int index, const std::string& text) {
  auto& box = form.txtbxInput(index);
  // A refused entry leaves the setting as it was.
  const NumericCheck refused{false, box.Text()};
  const std::optional<double> typed = ParseNumber(text);
  if (!text.empty() && (!typed || !std::isfinite(*typed))) return refused;
  // The value in force is the one the box keeps, in its pattern: that is
  // the value judged.
  std::string shown;
  std::optional<double> value;
  if (typed) {
    const char* pattern = index == 1 ? "0.0000" : (index == 3 || index == 5) ? "scientific" : "fixed";
    shown = FormatNumber(*typed, pattern);
    value = ParseNumber(shown);
    if (!value || !std::isfinite(*value)) return refused;
  }
  const ValueRange range = CompactBoxRange(index);
  if (value && index < 2 && !range.Holds(*value)) return refused;
  // A scale box's value outside its range, or one that leaves the compaction
  // scales undefined, is refused with the setting named. An emptied box
  // 2..6 stays empty: the run refuses to start until it holds a number.
  std::optional<std::string> problem;
  if (value && index >= 2 && !range.Holds(*value)) {
    problem = CompactBoxName(index) + " (Setup Compaction) must be " + range.Text();
    *problem += range.Holds(*typed) ? ": " + text + " is kept as " + shown + " in this box." : ".";
  } else if (value && index >= 2 && OtherScaleBoxesHoldValues(form, index)) {
    problem = CompactionProblem(form, index, *value);
  }
  if (problem) {
    NumericCheck r = refused;
    r.note = *problem;
    return r;
  }
  box.Set(shown);
  CompactForm_SetScaledValues(form);
  return {true, shown};
}

void CompactUseParvell(CompactFormFields& form) {
  constexpr std::array<const char*, kCompactBoxes> kStudy = {"0.95", "0.001",  "0.3", "5e14",
                                                             "11.0", "0.0015", "0.3"};
  for (int i = 0; i < kCompactBoxes; ++i) form.txtbxInput(i).Set(kStudy[static_cast<std::size_t>(i)]);
  CompactForm_SetScaledValues(form);
}

}  // namespace zelvane::ui

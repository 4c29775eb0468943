/*
 * Holds the inflation dialog's box rules and commands as functions on the model, without a window.
 * An accepted entry or a command writes the inflation record; where other boxes may be affected,
 * UpdateInflation then corrects the record and formats it into the text fields that the boxes
 * show. The searches compute the pressure profile first when node 1 has none, and store a result
 * only when one was found. InflationOK goes the other way: it reads the oxide texts back into the
 * record, checks the magma if inflation is on, and then writes the setup file.
 */
#include "ui/dialogs/inflation_commands.h"

#include <cmath>

#include "driver/column_profile.h"
#include "files/setup_file.h"
#include "files/text_forms.h"
#include "state/field_rules.h"
#include "state/setting_ranges.h"
#include "state/sys_error.h"
#include "ui/dialogs/composition_commands.h"

namespace zelvane::ui {

namespace {

constexpr double kKelvin = 273.15;
// 365 days of 86400 s, without leap days; an entry of 2 years is stored as 63072000.
constexpr double kYear = 31536000.0;       // s
constexpr double kLiquidusStart = 1500.0;  // K

// Returns a reference, so the functions below change the model itself. InflationOK makes its copy
// explicitly.
InflationSettings& Record(Model& m) { return m.settings.inflation; }
InflationFormFields& Fields(Model& m) { return m.fields.InflationForm; }

double ColumnLengthEntered(const Model& m) { return ValueOf(m.col.ColumnLengthV); }

// The callback may be empty, and calling an empty std::function would throw.
void Show(const InflationStatusFn& status, const std::string& text) {
  if (status) status(text);
}

// The checks Find Properties and Find Liquidus T share: a magma with
// silica, a temperature and pressure the models cover.
bool MagmaReady(Model& m, double T, double P) {
  // An empty reason means the magma is ready.
  const std::string notReady = MagmaNotReady(Record(m).InflationOxide, T, P);
  if (!notReady.empty()) m.host().ShowMessage(notReady, MessageIcon::Exclamation);
  return notReady.empty();
}

// Tells why the magma's properties were not found: its status line and
// its box.
void TellNotFound(Model& m, const MagmaProperties& res, const InflationStatusFn& status) {
  // An empty text is skipped, so it neither wipes the status line nor opens a blank box. The
  // minimiser's own report is shown without an icon, other reasons with an exclamation mark.
  if (!res.status.empty()) Show(status, res.status);
  if (!res.message.empty())
    m.host().ShowMessage(res.message, res.minimiser ? MessageIcon::None : MessageIcon::Exclamation);
}

}  // namespace

// Corrects first and formats afterwards, so the texts show the corrected values. A maximum height
// below the column length becomes twice that length: with a length of 5000, a height of 4000
// becomes 10000 and is shown as 100. The node box, input 3, is not formatted here.
void UpdateInflation(Model& m) {
  InflationSettings& r = Record(m);
  InflationFormFields& f = Fields(m);
  const double length = ColumnLengthEntered(m);
  if (r.InflMaxHeight < length) r.InflMaxHeight = 2 * length;
  // Written as a negation so that NaN is replaced as well as zero and negative times.
  if (!(r.InflTime > 0)) r.InflTime = kYear;
  // (before the column is dimensioned there is no node to take it from)
  const int fill = InflationFillNode(m);
  // A temperature below the range counts as not set and takes that of the fill node; one above the
  // range is left alone here. The bounds are tested before the array is indexed.
  if (r.TInflate < kInflationTemperatureRange.lower && fill >= m.col.Temperature.Lower() &&
      fill <= m.col.Temperature.Upper())
    r.TInflate = m.col.Temperature(fill);
  // These conversions undo the ones in InflationInputSpec and must change together with them. A
  // time of 47304000 s, for example, is shown as 1.5000.
  f.tbInput(0).Set(FormatNumber(r.InflMaxHeight / 100.0, "fixed"));
  f.tbInput(1).Set(FormatNumber(r.InflTime / kYear, "##0.0000"));
  f.tbInput(2).Set(FormatNumber(r.TInflate - kKelvin, "fixed"));
  for (int i = 1; i <= kNumOxides; ++i) f.tbOxide(i) = FormatNumber(r.InflationOxide(i), "##0.0000");
  for (int k = 1; k <= kNumTrace; ++k) f.tbTrace(k) = FormatNumber(r.InflationTrace(k), "fixed");
  // The main window's label and the node box, as the switch's click does.
  InflationForm_chkInflate_Click(m);
}

std::string InflationTotalText(const Model& m) {
  double total = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) total += m.settings.inflation.InflationOxide(i);
  return FormatNumber(total, "fixed");
}
std::string InflationEntropyText(const Model& m) {
  return FormatNumber(m.settings.inflation.HInflate, "fixed");
}
// The record holds ten times the shown figure, so 27 is shown as 2.7. The Find functions store and
// compare the undivided value.
std::string InflationDensityText(const Model& m) {
  return FormatNumber(m.settings.inflation.RhoInflate / 10.0, "fixed");
}

// Inputs 0 to 3 are the maximum height, the time, the temperature and the node. Out-of-range
// numbers are handled in set, not by inRange: the user is told, a fallback is stored, and
// UpdateInflation rewrites the boxes. The lambdas hold the model by reference, so it must outlive
// the spec.
NumericFieldSpec InflationInputSpec(Model& m) {
  NumericFieldSpec s;  // no empty-text default: an empty box is refused
  s.set = [&m](int index, double v) {
    InflationSettings& r = Record(m);
    const ColumnState& c = m.col;
    switch (index) {
      case 0:
        r.InflMaxHeight = v * 100.0;
        // With 100 nodes of spacing 50 the least height is 5000; an entry of 40 gives 4000 and is
        // replaced by 10000. UpdateInflation then compares the result with the entered column
        // length and may raise it again.
        if (r.InflMaxHeight < c.NumNodes * c.NodeSpacing) {
          m.host().ShowMessage(kHeightTooSmall, MessageIcon::Exclamation);
          r.InflMaxHeight = 2 * c.NumNodes * c.NodeSpacing;
        }
        break;
      case 1:
        r.InflTime = v * kYear;
        // The range is in seconds, so the test follows the conversion.
        if (!kInflationTimeRange.Holds(r.InflTime)) {
          m.host().ShowMessage("Illegal value entered!", MessageIcon::Exclamation);
          r.InflTime = kYear;
        }
        break;
      case 2:
        r.TInflate = v + kKelvin;
        if (!kInflationTemperatureRange.Holds(r.TInflate)) {
          m.host().ShowMessage("Illegal value entered!", MessageIcon::Exclamation);
          // The fallback is 1200 C in kelvin.
          r.TInflate = 1473.15;
        }
        break;
      case 3: {
        // The comparison on the magnitude also refuses NaN. Under the default rounding mode halves
        // go to the even number: 0.6 counts as node 1, while 0.5 rounds to 0 and is refused. The
        // box keeps the number as entered, and InflationLoadBulkNode rounds it again.
        const bool inColumn = std::fabs(v) < 1e9 && std::nearbyint(v) >= 1 && std::nearbyint(v) <= c.NumNodes;
        if (inColumn) {
          Fields(m).tbInput(3).Set(GeneralText(v));
        } else {
          m.host().ShowMessage("Illegal value entered!", MessageIcon::Exclamation);
          Fields(m).tbInput(3).Set("0");
        }
        break;
      }
      default:
        return;
    }
    UpdateInflation(m);
  };
  s.text = [&m](int index, bool afterRefusal) -> std::string {
    // UpdateInflation has just written this field, so the box shows a corrected value in place of
    // the one typed.
    if (!afterRefusal) return Fields(m).tbInput(index).Text();
    switch (index) {
      case 0:
        return FormatNumber(2 * ColumnLengthEntered(m) / 100.0, "fixed");
      case 1:
        return "1.00";
      case 2:
        return FormatNumber(Record(m).TInflate - kKelvin, "fixed");
      default:
        return FillNodeBoxText(m);
    }
  };
  return s;
}

NumericFieldSpec InflationOxideSpec(Model& m) {
  NumericFieldSpec s;
  s.emptyText = "0.00";
  s.inRange = [](int, double v) { return kCompositionRange.Holds(v); };
  // Values outside the range are refused by inRange and do not get here.
  s.set = [&m](int i, double v) {
    Record(m).InflationOxide(i) = v;
    UpdateInflation(m);
  };
  // After acceptance the refill has rewritten the box in "##0.0000".
  s.text = [&m](int i, bool afterRefusal) {
    return afterRefusal ? FormatNumber(Record(m).InflationOxide(i), "fixed") : Fields(m).tbOxide(i);
  };
  return s;
}

NumericFieldSpec InflationTraceSpec(Model& m) {
  NumericFieldSpec s;
  s.emptyText = "0.00";
  s.inRange = [](int, double v) { return kCompositionRange.Holds(v); };
  s.get = [&m](int k) { return Record(m).InflationTrace(k); };
  // None of the corrections in UpdateInflation depends on a trace element, so the entry writes
  // only its own text and leaves the other boxes alone.
  s.set = [&m](int k, double v) {
    Record(m).InflationTrace(k) = v;
    Fields(m).tbTrace(k) = FormatNumber(v, "fixed");
  };
  return s;
}

bool InflationFindProperties(Model& m, const InflationStatusFn& status) {
  InflationSettings& r = Record(m);
  // A pressure below 1.0 at node 1 means that no profile has been computed yet; it has to exist
  // before the magma's pressure is asked for.
  if (m.col.Pressure(1) < 1.0) PGradient(m);
  const MagmaProperties res =
      FindMagmaProperties(m, r.InflationOxide, r.TInflate, MagmaPressure(m), InflationFillNode(m), status);
  if (!res.found) {
    TellNotFound(m, res, status);
    return false;
  }
  // Entropy and density are stored together and only on success, so a failure keeps the earlier
  // pair.
  r.HInflate = res.entropy;
  r.RhoInflate = res.density;
  Show(status, " Calculating liquid properties... Done!");
  return true;
}

bool InflationFindLiquidus(Model& m, const InflationSearchFn& search, const InflationStatusFn& status) {
  InflationSettings& r = Record(m);
  if (m.col.Pressure(1) < 1.0) PGradient(m);
  const double P = MagmaPressure(m);
  // A flag left over from an earlier halt or failure would stop the new search.
  m.flags.ErrorFlag = false;
  if (!MagmaReady(m, r.TInflate, P)) return false;
  const std::string head = " Calculating liquidus temperature... ";
  Show(status, head);
  // The search starts from the fixed temperature, not from the record's, although MagmaReady has
  // tested the record's.
  const LiquidusResult result = search(r.InflationOxide, kLiquidusStart, P);
  // Only a found liquidus replaces the temperature; the search has told
  // the user why it found none, and the status line says so.
  const std::string done = LiquidusStatus(head, " Calculating liquid properties... Done!", result);
  if (!result.Found()) {
    Show(status, done);
    return false;
  }
  // Entropy and density still belong to the old temperature; InflationOK replaces them if
  // inflation is switched on.
  r.TInflate = result.T;
  UpdateInflation(m);
  Show(status, done);
  return true;
}

bool InflationLoadBulkNode(Model& m) {
  const std::optional<double> v = ParseNumber(Fields(m).tbInput(3).Text());
  const ColumnState& c = m.col;
  // The magnitude test comes before the conversion to int below, which would be undefined for a
  // number too large for int; the negated form refuses NaN too. Nothing in the record has changed
  // at this point.
  if (!v || !(std::fabs(*v) < 1e9) || std::nearbyint(*v) < 1 || std::nearbyint(*v) > c.NumNodes) {
    m.host().ShowMessage(kIllegalNode, MessageIcon::Exclamation);
    return false;
  }
  const int node = static_cast<int>(std::nearbyint(*v));
  InflationSettings& r = Record(m);
  for (int i = 1; i <= kNumOxides; ++i) r.InflationOxide(i) = c.BulkOxide(node, i);
  for (int k = 1; k <= kNumTrace; ++k) r.InflationTrace(k) = c.TraceBulk(node, k);
  // A node temperature below the allowed range does not stay: UpdateInflation replaces it with the
  // fill node's.
  r.TInflate = c.Temperature(node);
  UpdateInflation(m);
  return true;
}

void InflationNormalize(Model& m) {
  if (NormalizeOrTell(m, Record(m).InflationOxide)) UpdateInflation(m);
}

bool InflationOK(Model& m, const std::filesystem::path& folder, const InflationStatusFn& status) {
  InflationSettings& r = Record(m);
  // Copied before the oxides are read back, so that a refusal can undo the rounding as well.
  const InflationSettings before = r;
  // The texts carry four decimals, so an oxide stored as 49.123456 becomes 49.1235, and that value
  // is both evaluated and saved. A text that is not a number leaves the stored value.
  for (int i = 1; i <= kNumOxides; ++i)
    r.InflationOxide(i) = ParseNumber(Fields(m).tbOxide(i)).value_or(r.InflationOxide(i));
  // The run lays in the magma with the properties found for its oxides at
  // its temperature: OK saves those, or nothing.
  if (Fields(m).chkInflate == kChecked) {
    if (m.col.Pressure(1) < 1.0) PGradient(m);
    const MagmaProperties found = MagmaToInject(m);
    if (!found.found) {
      r = before;
      // The status line Find Properties would end on.
      Show(status, found.halted            ? " Calculating bulk assembalge... halted!"
                   : !found.status.empty() ? found.status
                                           : " Calculating bulk assembalge... failed!");
      // A halt is reported on the status line only; other refusals also open a box with the
      // reason.
      if (!found.halted)
        m.host().ShowMessage(std::string(kMagmaNotSaved) + "\r\n" + found.why, MessageIcon::Exclamation);
      return false;
    }
    // Properties that already belong to the magma are kept; otherwise the pair just found replaces
    // them, for example after an oxide was edited.
    if (!PropertiesBelong(r.HInflate, r.RhoInflate, found.entropy, found.density)) {
      r.HInflate = found.entropy;
      r.RhoInflate = found.density;
      Show(status, " Calculating liquid properties... Done!");
    }
  }
  // A failed write returns before the run labels are refreshed. The record then keeps the rounded
  // oxides and any properties replaced above, since the copy is restored only when the magma is
  // refused.
  if (!WriteSetupFileOrTell(m, folder)) return false;
  m.fields.MainForm.lblInflation = Fields(m).chkInflate == kChecked ? "Active" : "Inactive";
  m.host().RefreshRunLabels();
  return true;
}

}  // namespace zelvane::ui

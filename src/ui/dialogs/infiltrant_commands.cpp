#include "ui/dialogs/infiltrant_commands.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "driver/column_profile.h"
#include "driver/phase_booking.h"
#include "equilibrium/minimiser.h"
#include "files/setup_file.h"
#include "files/text_forms.h"
#include "phasemodels/liquid_composition.h"
#include "state/field_rules.h"
#include "state/run_labels.h"
#include "state/setting_ranges.h"
#include "state/sys_error.h"
#include "transport/trace_update.h"
#include "ui/dialogs/composition_commands.h"

namespace zelvane::ui {

namespace {

constexpr double kKelvin = 273.15;
constexpr double kLiquidusStart = 1500.0;  // K

InfiltrationSettings& Record(Model& m) { return m.settings.infiltration; }

void Show(const InfiltrantStatusFn& status, const std::string& text) {
  if (status) status(text);
}

// Node 1 must have a pressure and a temperature, and (when it is the source)
// an entered bulk composition; otherwise the bottom-node source is cleared.
bool Node1Ready(Model& m, bool requireBulk) {
  const ColumnState& c = m.col;
  const bool ok = c.Pressure(1) >= 1.0 && Record(m).TInfiltrant >= kLowestInfiltrantT &&
                  !(requireBulk && c.InputBulkOxide(1, 1) < 1.0);
  if (!ok) {
    m.host().ShowMessage(kNode1NotSet, MessageIcon::Exclamation);
    SetOption(m, InfiltrantSourceOption::UseFirstLiq, false);
  }
  return ok;
}

// An oxide as its box shows it.
double OxideAsShown(double v) { return ParseNumber(FormatNumber(v, "fixed")).value_or(0.0); }

}  // namespace

void UpdateInfiltrant(Model& m) {
  InfiltrationSettings& r = Record(m);
  if (r.FluxRate < 0) r.FluxRate = 0;
  for (int k = 1; k <= kNumTrace; ++k)
    if (r.InfiltrantTrace(k) == 0) r.InfiltrantTrace(k) = 1;
}

std::string InfiltrantFluxText(const Model& m) {
  return FormatNumber(m.settings.infiltration.FluxRate * 86400.0, "scientific");
}
std::string InfiltrantTemperatureText(const Model& m) {
  return FormatNumber(m.settings.infiltration.TInfiltrant - kKelvin, "fixed");
}
std::string InfiltrantTotalText(const Model& m) {
  double total = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) total += m.settings.infiltration.InfiltrantOxide(i);
  return FormatNumber(total, "fixed");
}
std::string InfiltrantEntropyText(const Model& m) {
  return FormatNumber(m.settings.infiltration.InfilEntropy, "fixed");
}
std::string InfiltrantDensityText(const Model& m) {
  return FormatNumber(m.settings.infiltration.RhoInfiltrant / 10.0, "fixed");
}

NumericFieldSpec InfiltrantFluxSpec(Model& m) {
  NumericFieldSpec s;
  s.displayPattern = "##0.000000";
  s.restorePattern = "scientific";
  s.units = units::PerDay();
  s.get = [&m](int) { return Record(m).FluxRate; };
  s.set = [&m](int, double v) { Record(m).FluxRate = v; };
  return s;
}

NumericFieldSpec InfiltrantTemperatureSpec(Model& m) {
  NumericFieldSpec s;
  s.units = units::Celsius();
  s.get = [&m](int) { return Record(m).TInfiltrant; };
  s.set = [&m](int, double v) { Record(m).TInfiltrant = v; };
  return s;
}

NumericFieldSpec InfiltrantOxideSpec(Model& m) {
  NumericFieldSpec s;
  s.emptyText = "0.00";
  s.inRange = [](int, double v) { return kCompositionRange.Holds(v); };
  s.get = [&m](int i) { return Record(m).InfiltrantOxide(i); };
  s.set = [&m](int i, double v) { Record(m).InfiltrantOxide(i) = v; };
  s.afterStore = [&m](int) { UpdateInfiltrant(m); };
  return s;
}

NumericFieldSpec InfiltrantTraceSpec(Model& m) {
  NumericFieldSpec s;
  s.emptyText = "0.00";
  s.inRange = [](int, double v) { return kCompositionRange.Holds(v); };
  s.get = [&m](int k) { return Record(m).InfiltrantTrace(k); };
  s.set = [&m](int k, double v) { Record(m).InfiltrantTrace(k) = v; };
  return s;
}

bool InfiltrantUsesBottomNode(const Model& m) { return m.fields.InfiltrantForm.optionUseFirstLiq; }

namespace {

// The record takes found properties: the entropy and density, and pure
// water its oxides as 100 wt% H2O.
void TakeProperties(Model& m, const InfiltrantProperties& found) {
  InfiltrationSettings& r = Record(m);
  r.InfilEntropy = found.entropy;
  r.RhoInfiltrant = found.density;
  if (!found.water) return;
  for (int i = 1; i <= kNumOxides; ++i) r.InfiltrantOxide(i) = i == kH2O ? 100.0 : 0.0;
  UpdateInfiltrant(m);
}

}  // namespace

bool InfiltrantFindProperties(Model& m, const InfiltrantStatusFn& status) {
  if (m.col.Pressure(1) < 1.0) PGradient(m);
  if (!Node1Ready(m, InfiltrantUsesBottomNode(m))) return false;
  m.flags.ErrorFlag = false;
  const InfiltrantProperties res = FindInfiltrantProperties(m, Record(m).InfiltrantOxide,
                                                            Record(m).TInfiltrant, m.col.Pressure(1), status);
  if (res.found) {
    TakeProperties(m, res);
    if (res.evaluated) Show(status, " Calculating liquid properties... Done!");
    return true;
  }
  // A composition that makes no liquid, or a liquid that cannot be
  // evaluated, has no properties: told, nothing stored.
  m.host().ShowMessage(res.why, MessageIcon::Exclamation);
  if (res.evaluated) Show(status, " Calculating liquid properties... failed!");
  return false;
}

bool InfiltrantFindFirstLiquid(Model& m, const InfiltrantStatusFn& status,
                               const std::function<bool()>& halted) {
  InfiltrationSettings& r = Record(m);
  ColumnState& c = m.col;
  Workspace& ws = m.ws;
  EquilibriumState& eq = ws.eq;
  if (!Node1Ready(m, true)) return false;

  // The node's own temperature; the record takes it only with a result.
  double T = c.Temperature(1);
  const double P = c.Pressure(1);
  const std::string running = "Finding first node liquid....";
  Show(status, running);
  m.host().SetStatusText(running);

  eq.PhaseWt.Fill(0.0);
  eq.PhaseMoles.Fill(0.0);
  eq.SolidMoles.Fill(0.0);
  // T and P held, whatever fixed-state mode a run left set.
  eq.TargetH = eq.TargetS = eq.TargetV = 0.0;
  eq.HoldTP = true;
  eq.FixedSMode = eq.FixedHMode = eq.FixedVMode = false;

  LiquidState& liq = ws.liq;
  for (int i = 1; i <= kNumOxides; ++i) liq.OxideWt(i) = c.InputBulkOxide(1, i);
  // Node 1's bulk must make the liquid components the minimisation starts from.
  if (const std::string refused = RefusedLiquid(m, liq.OxideWt, false); !refused.empty()) {
    m.host().ShowMessage(std::string(kFirstLiquidFailed) + "\r\n" + refused, MessageIcon::Exclamation);
    const std::string text = running + "refused; infiltrant unchanged";
    Show(status, text);
    m.host().SetStatusText(text);
    m.host().SetModuleText("Waiting for command.");
    return false;
  }
  for (int i = 1; i <= kNumOxides; ++i) eq.BulkMoles(i) = liq.LiqMoles(i);
  eq.SysMass = ComponentMass(m, liq.LiqMoles);
  eq.NumStable = 0;
  eq.Nsave.Fill(0.0);
  for (int i = 1; i <= kNumOxides; ++i) eq.Nsave(i) = liq.LiqMoles(i);
  eq.CurrentNode = 1;
  const std::uint64_t reportsBefore = m.sink.MarkReports();
  ws.stablePhases(ws, T, P, false);

  // No result to take: the record, TInfiltrant and node 1 stay as they were,
  // and the status lines say what came of the command.
  auto unchanged = [&](const std::string& what) {
    const std::string text = running + what + "; infiltrant unchanged";
    Show(status, text);
    m.host().SetStatusText(text);
    m.host().SetModuleText("Waiting for command.");
    return false;
  };
  if (m.flags.AbortRun || (halted && halted())) return unchanged("halted");
  // The result must be one the column would book: not flagged, and within
  // the booking limits (RefusedPhase, the column's own test). Either failure
  // is told in one box over the dialog, with the minimiser's report or the
  // phase and its affinity, whatever "Show All Errors" says.
  if (m.flags.ErrorFlag) {
    const std::string cause = ReportSince(m, reportsBefore);
    m.host().ShowMessage(std::string(kFirstLiquidFailed) + (cause.empty() ? "" : "\r\n" + cause),
                         MessageIcon::Exclamation);
    return unchanged("failed");
  }
  if (const int p = RefusedPhase(ws)) {
    m.host().ShowMessage(std::string(kFirstLiquidFailed) + "\r\n" + OffThresholdReport(ws, p),
                         MessageIcon::Exclamation);
    return unchanged("refused");
  }

  Array1<double> oxides(Bounds(1, kNumOxides));
  OxidesFromComponents(ws, eq.Nsave, oxides);
  double total = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) total += oxides(i);
  const double liquidMass = ComponentMass(m, eq.Nsave);
  if (!(total > 0) || !(liquidMass > 0) || !(eq.SysV > 0)) {
    m.host().ShowMessage(kNoLiquidFound, MessageIcon::Exclamation);
    return unchanged("no liquid");
  }
  for (int i = 1; i <= kNumOxides; ++i) oxides(i) *= 100.0 / total;

  // The result: the record, then node 1.
  r.TInfiltrant = T;
  for (int i = 1; i <= kNumOxides; ++i) r.InfiltrantOxide(i) = oxides(i);
  r.InfilEntropy = eq.SysS / liquidMass;
  r.RhoInfiltrant = liquidMass / eq.SysV;
  c.MassLiq(1) = liquidMass;
  c.MassSolid(1) = eq.SysMass - liquidMass;
  UpdatePhases(m, 1);
  UpdateTrace(m, 1, r.InfiltrantOxide);
  for (int k = 1; k <= kNumTrace; ++k) r.InfiltrantTrace(k) = c.TraceLiq(1, k);
  UpdateInfiltrant(m);

  const std::string done = "Finding first node liquid....done!";
  Show(status, done);
  m.host().SetModuleText("Waiting for command.");
  m.host().SetStatusText(done);
  return true;
}

bool InfiltrantFindLiquidus(Model& m, const InfiltrantSearchFn& search, const InfiltrantStatusFn& status) {
  InfiltrationSettings& r = Record(m);
  if (m.col.Pressure(1) < 1.0) {
    m.host().ShowMessage(kNoBottomPressure, MessageIcon::Exclamation);
    return false;
  }
  const double P = m.col.Pressure(1);
  const std::string head = " Calculating liquidus temperature... ";
  Show(status, head);
  m.flags.ErrorFlag = false;
  const LiquidusResult result = search(r.InfiltrantOxide, kLiquidusStart, P);
  // Only a found liquidus replaces the temperature; the search has told
  // the user why it found none, and the status line says so.
  Show(status, LiquidusStatus(head, " Calculating liquid properties... Done!", result));
  if (!result.Found()) return false;
  r.TInfiltrant = result.T;
  return true;
}

void InfiltrantNormalize(Model& m) {
  if (NormalizeOrTell(m, Record(m).InfiltrantOxide)) UpdateInfiltrant(m);
}

namespace {

// Why OK cannot take the listed liquid, if it cannot. Asked only where the
// run injects it (InjectsListedInfiltrant): elsewhere the run reads none of
// it, and OK saves what the boxes show. A composition set (SiO2 or H2O above
// 0) must make a liquid as it stands, as Find Infiltrant Properties
// requires. Its oxides as shown then get what the run would inject
// (InfiltrantToInject, at TInfiltrant and the entering pressure, the pressure
// profile computed first when there is none): an entropy and density that
// are not theirs (oxides or temperature edited since they were found) are
// replaced by the found ones, and a liquid the run would refuse (properties
// that cannot be found, at a temperature the liquid cannot be evaluated at
// too; pure water listed beside other oxides) is refused with the run's
// reason. A composition not set is left to the run's start check.
std::optional<std::string> OkRefusal(Model& m, const InfiltrantStatusFn& status) {
  if (!InjectsListedInfiltrant(m)) return std::nullopt;
  InfiltrationSettings& r = Record(m);
  const bool water = ListedWater(r.InfiltrantOxide);
  if (!(r.InfiltrantOxide(kSiO2) > 0) && !water) return std::nullopt;
  if (!water) {
    Array1<double>& asTyped = m.ws.liq.OxideWt;
    for (int i = 1; i <= kNumOxides; ++i) asTyped(i) = r.InfiltrantOxide(i);
    if (const std::string refused = RefusedLiquid(m, asTyped, false); !refused.empty())
      return refused + kCheckOxides;
  }
  for (int i = 1; i <= kNumOxides; ++i) r.InfiltrantOxide(i) = OxideAsShown(r.InfiltrantOxide(i));
  if (m.col.Pressure(1) < 1.0) PGradient(m);
  const InfiltrantProperties found = InfiltrantToInject(m);
  if (!found.found) return found.why;
  if (PropertiesBelong(r.InfilEntropy, r.RhoInfiltrant, found.entropy, found.density)) return std::nullopt;
  TakeProperties(m, found);
  Show(status, " Calculating liquid properties... Done!");
  return std::nullopt;
}

}  // namespace

bool InfiltrantOK(Model& m, const std::filesystem::path& folder, const InfiltrantStatusFn& status) {
  InfiltrationSettings& r = Record(m);
  // What the dialog shows is what is in force: the boxes' and labels' precision.
  const InfiltrationSettings before = r;
  if (const std::optional<std::string> why = OkRefusal(m, status)) {
    r = before;
    Show(status, " Calculating liquid properties... failed!");
    m.host().ShowMessage(std::string(kInfiltrantNotSaved) + "\r\n" + *why, MessageIcon::Exclamation);
    return false;
  }
  for (int i = 1; i <= kNumOxides; ++i) r.InfiltrantOxide(i) = OxideAsShown(r.InfiltrantOxide(i));
  r.InfilEntropy = EntropyAsShown(r.InfilEntropy);
  r.RhoInfiltrant = DensityAsShown(r.RhoInfiltrant);
  if (!WriteSetupFileOrTell(m, folder)) return false;
  MainFormFields& f = m.fields.MainForm;
  const ColumnState& c = m.col;
  f.lblSteps = std::to_string(c.NumNodes);
  f.lblLength = FormatNumber(c.NumNodes * c.NodeSpacing / 100.0, "fixed");
  f.lblFluxRate = FormatNumber(r.FluxRate * 86400.0, "##0.000000");
  WriteTimeStepLabel(f, m.settings.boundary.TimeStep);
  m.host().SetLengthLabel(f.lblLength);
  m.host().RefreshRunLabels();
  return true;
}

}  // namespace zelvane::ui

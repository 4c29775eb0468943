#include "driver/injected_liquids.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "database/database.h"
#include "equilibrium/minimiser.h"
#include "files/text_forms.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "phasemodels/standard_state.h"
#include "state/active_phase_set.h"
#include "state/field_rules.h"
#include "state/model.h"
#include "state/setting_ranges.h"
#include "state/sys_error.h"

namespace zelvane {

namespace {

constexpr double kHighestT = 3273.15;   // K
constexpr double kHighestP = 100000.0;  // bar

// Half a unit of the last decimal the dialog shows of the entropy (J/K per
// g) and of the density (g/cm3), and a tenth of that again.
constexpr double kBelongs = 0.0055;

// The range of P (bar) in which the inflation magma's assemblage is sought;
// its T is the one range of the magma's temperature
// (kInflationTemperatureRange).
constexpr double kMagmaLowestP = 1.0, kMagmaHighestP = 30000.0;

// "Show All Errors" off while a check of the run evaluates a liquid: the
// evaluation's reports are told with the run's refusal, not asked.
struct QuietReports {
  explicit QuietReports(ErrorFlags& f) : flags(f), pause(f.PauseOnError) { flags.PauseOnError = false; }
  ~QuietReports() {
    flags.PauseOnError = pause;
    flags.ErrorFlag = false;
  }
  QuietReports(const QuietReports&) = delete;
  QuietReports& operator=(const QuietReports&) = delete;
  ErrorFlags& flags;
  bool pause;
};

// The thermodynamic working sets as a check found them: what a column's
// next minimisation starts from (the last node's saturation state, the
// searches', the models' caches) is put back after the check's own, so
// that the column runs as it would have run without it.
struct WorkingSets {
  explicit WorkingSets(const Workspace& ws)
      : ss(ws.ss),
        liq(ws.liq),
        phase(ws.phase),
        phaseSet(ws.phaseSet),
        satWork(ws.satWork),
        gmin(ws.gmin),
        retry(ws.retry),
        eq(ws.eq),
        search(ws.search),
        varMet(ws.varMet),
        albite(ws.albite),
        pyroxene(ws.pyroxene),
        spinel(ws.spinel) {}
  void Restore(Workspace& ws) const {
    ws.ss = ss;
    ws.liq = liq;
    ws.phase = phase;
    ws.phaseSet = phaseSet;
    ws.satWork = satWork;
    ws.gmin = gmin;
    ws.retry = retry;
    ws.eq = eq;
    ws.search = search;
    ws.varMet = varMet;
    ws.albite = albite;
    ws.pyroxene = pyroxene;
    ws.spinel = spinel;
  }
  StandardStateTables ss;
  LiquidState liq;
  PhaseState phase;
  ActivePhaseSet phaseSet;
  SaturationWork satWork;
  MinimiserWork gmin;
  MinimiserRetry retry;
  EquilibriumState eq;
  SearchStates search;
  VarMetWork varMet;
  AlbiteOrderState albite;
  PyroxeneTPCache pyroxene;
  SpinelCache spinel;
};

std::string TemperatureText(double T) { return " at " + FormatNumber(T - kKelvin, "fixed") + " C"; }

// "<what> entropy and density found again for its oxides at 1300.00 C: 2.80
// J/K g and 2.66 g/cm3 (were 2.69 and 2.68)."
std::string FoundAgainNote(const std::string& what, double T, double S, double rho, double wasS,
                           double wasRho) {
  return what + " entropy and density found again for its oxides" + TemperatureText(T) + ": " +
         FormatNumber(S, "fixed") + " J/K g and " + FormatNumber(rho / 10.0, "fixed") + " g/cm3 (were " +
         FormatNumber(wasS, "fixed") + " and " + FormatNumber(wasRho / 10.0, "fixed") + ").";
}

}  // namespace

double ComponentMass(const Model& m, const Array1<double>& moles) {
  double mass = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) mass += moles(i) * m.db.species.SpeciesMW(i);
  return mass;
}

bool ListedWater(const Array1<double>& oxides) { return oxides(kSiO2) == 0 && oxides(kH2O) > 0; }

std::string RefusedLiquid(Model& m, Array1<double>& oxides, bool normalise) {
  Workspace& ws = m.ws;
  LiquidState& liq = ws.liq;
  // The conversion tells nothing here (the caller tells the refusal);
  // "Show All Errors" is given back however it ends.
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{m.flags.PauseOnError, m.flags.PauseOnError};
  m.flags.PauseOnError = false;
  m.flags.ErrorFlag = false;
  liq.LiqMoles.Fill(0.0);  // no component of an earlier conversion is named
  try {
    TypedComponents(ws, oxides, normalise, liq.OxMoles, liq.LiqMoles);
  } catch (const SysError& e) {
    m.flags.ErrorFlag = true;
    return ErrorText(e) + " in the conversion of the oxides to system components.";
  }
  for (int k = 1; k <= kNumOxides; ++k) {
    if (!(liq.LiqMoles(k) < 0.0)) continue;
    m.flags.ErrorFlag = true;
    const SpeciesTable& sp = m.db.species;
    return "Oxide concentration too low to make system components: " + sp.SpeciesName(k) + ", (" +
           sp.SpeciesFormula(k) + ") at " + FormatNumber(liq.LiqMoles(k), "scientific") + " mol.";
  }
  if (m.flags.ErrorFlag) return "Oxide amounts could not be converted to system components.";
  return {};
}

InfiltrantProperties FindInfiltrantProperties(Model& m, const Array1<double>& oxides, double T, double P,
                                              const std::function<void(const std::string&)>& status) {
  Workspace& ws = m.ws;
  const Array1<double>& MW = m.db.species.SpeciesMW;
  InfiltrantProperties res;
  const std::uint64_t reportsBefore = m.sink.MarkReports();
  const auto notEvaluated = [&] {
    const std::string cause = m.sink.FirstReportSince(reportsBefore);
    return kLiquidNotEvaluated + (cause.empty() ? std::string() : "\r\n" + cause);
  };

  // Below it the standard states give no entropy a liquid could carry
  // (the basalt's falls below 0 near 100 K, pure water's rises with cooling).
  if (!(T >= kLowestInfiltrantT)) {
    res.why = kInfiltrantTooCold;
    return res;
  }
  // Pure water: the standard state of the H2O component.
  if (ListedWater(oxides)) {
    res.water = true;
    if (!Gibbs(ws, T, P, P) || m.flags.ErrorFlag) {
      res.why = notEvaluated();
      return res;
    }
    res.entropy = Div(ws.ss.SpeciesS(kH2O), MW(kH2O));
    res.density = Div(MW(kH2O), ws.ss.SpeciesV(kH2O));
    res.found = true;
    return res;
  }

  if (P > kHighestP || T > kHighestT) {
    res.why = kNoValidTP;
    return res;
  }
  if (!(oxides(1) > 0) && !(oxides(kH2O) > 0)) {
    res.why = kNoSilicaOrWater;
    return res;
  }
  if (status) status(" Calculating liquid properties...");
  res.evaluated = true;

  LiquidState& liq = ws.liq;
  for (int i = 1; i <= kNumOxides; ++i) liq.OxideWt(i) = oxides(i);
  if (const std::string refused = RefusedLiquid(m, liq.OxideWt, false); !refused.empty()) {
    res.why = refused + kCheckOxides;
    return res;
  }
  MoleFractions(ws, liq.LiqMoles, liq.XLiq, 15);
  if (!m.flags.ErrorFlag && Gibbs(ws, T, P, P))
    u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, T, P);
  if (m.flags.ErrorFlag) {
    res.why = notEvaluated();
    return res;
  }

  const double mass = ComponentMass(m, liq.LiqMoles);
  EquilibriumState& eq = ws.eq;
  eq.SysG = eq.SysV = eq.SysH = eq.SysS = eq.LiqCp = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) {
    const double n = liq.LiqMoles(i);
    eq.SysG += liq.MuLiq(i) * n;
    eq.SysV += ws.ss.LiqV(i) * n;
    eq.SysS += liq.LiqS(i) * n;
    eq.SysH += liq.LiqH(i) * n;
    eq.LiqCp += ws.ss.LiqCp0(i) * n;
  }
  // A liquid of no mass or volume has no specific entropy or density.
  if (!(mass > 0) || !(eq.SysV > 0) || !std::isfinite(eq.SysS)) {
    res.why = kEmptyLiquid;
    return res;
  }
  res.entropy = eq.SysS / mass;
  res.density = mass / eq.SysV;
  res.found = true;
  return res;
}

double EntropyAsShown(double entropy) { return ParseNumber(FormatNumber(entropy, "fixed")).value_or(0.0); }

double DensityAsShown(double density) {
  // The shown g/cm3 read as tenfold, so that the value is the nearest double
  // to the decimal the setup file writes (2.63 x 10 is 26.299999999999997).
  return ParseNumber(FormatNumber(density / 10.0, "fixed") + "E+01").value_or(0.0);
}

bool PropertiesBelong(double entropy, double density, double foundEntropy, double foundDensity) {
  return std::fabs(entropy - foundEntropy) <= kBelongs &&
         std::fabs(density - foundDensity) / 10.0 <= kBelongs;
}

double InfiltrantPressure(const Model& m) {
  const double P = m.col.Pressure(1);
  if (P >= 1.0) return P;
  return std::max(m.settings.boundary.PressureTop, 1.0);
}

bool InjectsListedInfiltrant(const Model& m) {
  return m.fields.MainForm.optionInfiltrate && !m.fields.InfiltrantForm.optionUseFirstLiq;
}

InfiltrantProperties InfiltrantToInject(Model& m) {
  const InfiltrationSettings& r = m.settings.infiltration;
  const double T = r.TInfiltrant;
  InfiltrantProperties found;
  {
    const QuietReports quiet(m.flags);
    m.flags.ErrorFlag = false;
    found = FindInfiltrantProperties(m, r.InfiltrantOxide, T, InfiltrantPressure(m));
  }
  if (!found.found) {
    found.why = "The infiltrant's entropy and density cannot be found for its oxides" + TemperatureText(T) +
                ": " + found.why;
    return found;
  }
  if (found.water) {
    for (int i = kSiO2 + 1; i <= kNumOxides; ++i) {
      if (i == kH2O || r.InfiltrantOxide(i) == 0.0) continue;
      found.found = false;
      found.why =
          "The infiltrant holds no SiO2: its entropy and density are those of pure water, but it lists " +
          UnpaddedText(m.db.species.OxideName(i)) +
          " too.\r\n  Find Infiltrant Properties makes it pure water.";
      return found;
    }
  }
  return found;
}

bool BringInfiltrantUpToDate(Model& m, std::string& note, std::string& refusal) {
  note.clear();
  refusal.clear();
  InfiltrationSettings& r = m.settings.infiltration;
  if (!InjectsListedInfiltrant(m)) return true;
  // Not set at all: the run refuses it as such.
  if ((r.InfiltrantOxide(kSiO2) == 0.0 && r.InfiltrantOxide(kH2O) == 0.0) || r.InfilEntropy == 0.0 ||
      r.RhoInfiltrant == 0.0)
    return true;

  const InfiltrantProperties found = InfiltrantToInject(m);
  if (!found.found) {
    refusal = found.why + "\r\n            Check 'Setup - Infiltrant' window!";
    return false;
  }
  if (PropertiesBelong(r.InfilEntropy, r.RhoInfiltrant, found.entropy, found.density)) return true;

  const double S = EntropyAsShown(found.entropy), rho = DensityAsShown(found.density);
  note = FoundAgainNote("Infiltrant", r.TInfiltrant, S, rho, r.InfilEntropy, r.RhoInfiltrant);
  r.InfilEntropy = S;
  r.RhoInfiltrant = rho;
  return true;
}

std::string MagmaNotReady(const Array1<double>& oxides, double T, double P) {
  if (oxides(kSiO2) < 1.0) return kMagmaNotSet;
  if (P > kMagmaHighestP || P < kMagmaLowestP || !kInflationTemperatureRange.Holds(T)) return kNoValidTP;
  return {};
}

MagmaProperties FindMagmaProperties(Model& m, const Array1<double>& oxides, double T, double P, int node,
                                    const std::function<void(const std::string&)>& status) {
  Workspace& ws = m.ws;
  EquilibriumState& eq = ws.eq;
  MagmaProperties res;
  m.flags.ErrorFlag = false;
  if (const std::string notReady = MagmaNotReady(oxides, T, P); !notReady.empty()) {
    res.message = notReady;
    res.why = notReady == kMagmaNotSet ? "it holds less than 1 wt% SiO2." : notReady;
    return res;
  }
  if (status) status(" Calculating bulk assembalge...");

  LiquidState& liq = ws.liq;
  double mass = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) {
    liq.OxideWt(i) = oxides(i);
    mass += oxides(i);
  }
  eq.SysMass = mass;
  // The magma must make the liquid components the minimisation starts from.
  if (const std::string refused = RefusedLiquid(m, liq.OxideWt, false); !refused.empty()) {
    res.status = " Calculating bulk assembalge... refused!";
    res.message = refused + kCheckOxides;
    res.why = refused;
    return res;
  }
  for (int i = 1; i <= kNumOxides; ++i) eq.BulkMoles(i) = liq.LiqMoles(i);
  eq.NumStable = 0;
  eq.Nsave.Fill(0.0);
  for (int i = 1; i <= kNumOxides; ++i) eq.Nsave(i) = liq.LiqMoles(i);
  // T and P held, whatever fixed-state mode a run left set.
  eq.TargetH = eq.TargetS = eq.TargetV = 0.0;
  eq.HoldTP = true;
  eq.FixedSMode = eq.FixedHMode = eq.FixedVMode = false;
  eq.CurrentNode = node;
  const std::uint64_t reportsBefore = m.sink.MarkReports();
  double heldT = T;
  ws.stablePhases(ws, heldT, P, true);
  m.host().Yield();

  // Each failure has its status line and one box whose last line is its
  // cause: the minimiser's report, or the phase and its affinity.
  const auto fail = [&](const std::string& text, const std::string& cause) {
    res.status = text;
    res.message = std::string(kMinimisationFailed) + (cause.empty() ? "" : "\r\n" + cause);
    res.minimiser = true;
    res.why = text.substr(text.find_first_not_of(' ')) + (cause.empty() ? "." : ":\r\n" + cause);
    return res;
  };
  if (m.flags.AbortRun) {
    res.halted = true;
    return fail("Phase not equilibrated", {});
  }
  if (m.flags.ErrorFlag) return fail("Phase not equilibrated", m.sink.FirstReportSince(reportsBefore));
  for (int j = 1; j <= eq.NumStable; ++j) {
    const int p = eq.StablePhase(j);
    if (std::fabs(ws.phase.PhaseAffinity(p)) >= 100)
      return fail("  Phase not equilibrated", OffThresholdReport(ws, p));
  }
  // Stricter than the column's test: a phase saturated beyond -20 J/mol
  // without moles of its own. One failure, one box: the status line names
  // the first such phase and the box every one.
  std::string missing, reports;
  for (int p = 1; p <= kNumPhases; ++p) {
    if (m.settings.thermo.Excluded(p) || !(ws.phase.PhaseAffinity(p) < -20)) continue;
    double moles = 0.0;
    for (int e = 1; e <= NumEndMembers(ws, p); ++e) moles += eq.PhaseMoles(p, e);
    if (moles < 1e-5) {
      if (missing.empty()) missing = "Not equilibrated with saturated phase " + m.db.phases.PhaseName(p);
      reports += (reports.empty() ? "" : "\r\n") + OffThresholdReport(ws, p);
    }
  }
  if (!missing.empty()) return fail(missing, reports);
  // And the column's own test of a result it would book.
  if (const int p = RefusedPhase(ws)) return fail("  Phase not equilibrated", OffThresholdReport(ws, p));
  if (!(eq.SysMass > 0) || !(eq.TargetV > 0)) return fail("Phase not equilibrated", {});

  // The whole result: its entropy per gram and its mass over its volume.
  res.entropy = eq.TargetS / eq.SysMass;
  res.density = eq.SysMass / eq.TargetV;
  res.found = true;
  return res;
}

double MagmaPressure(const Model& m) {
  if (m.col.Pressure(1) >= 1.0) return m.col.Pressure(InflationFillNode(m));
  return std::max(m.settings.boundary.PressureTop, 1.0);
}

MagmaProperties MagmaToInject(Model& m) {
  const InflationSettings& r = m.settings.inflation;
  const double T = r.TInflate;
  MagmaProperties found;
  {
    const WorkingSets before(m.ws);
    const QuietReports quiet(m.flags);
    found = FindMagmaProperties(m, r.InflationOxide, T, MagmaPressure(m), InflationFillNode(m));
    before.Restore(m.ws);
  }
  if (!found.found && !found.halted)
    found.why = "The inflation magma's entropy and density cannot be found for its oxides" +
                TemperatureText(T) + ": " + found.why;
  return found;
}

bool BringMagmaUpToDate(Model& m, std::string& note, std::string& refusal) {
  note.clear();
  refusal.clear();
  if (m.fields.InflationForm.chkInflate != kChecked) return true;
  InflationSettings& r = m.settings.inflation;
  const MagmaProperties found = MagmaToInject(m);
  if (found.halted) return false;
  if (!found.found) {
    refusal = found.why + "\r\n            Check 'Setup - Inflation' window!";
    return false;
  }
  if (PropertiesBelong(r.HInflate, r.RhoInflate, found.entropy, found.density)) return true;
  note =
      FoundAgainNote("Inflation magma", r.TInflate, found.entropy, found.density, r.HInflate, r.RhoInflate);
  r.HInflate = found.entropy;
  r.RhoInflate = found.density;
  return true;
}

}  // namespace zelvane

/*
 * Turns a liquid listed as oxides into its entropy per gram and its density, and keeps the
 * infiltrant values stored in the settings in step with the listed oxides and temperature.
 * BringInfiltrantUpToDate picks a pressure, evaluates the liquid through FindInfiltrantProperties,
 * and replaces the stored pair only when PropertiesBelong rejects it. The evaluation either reads
 * the H2O standard state or converts the oxides through RefusedLiquid and sums over the liquid
 * components. Results pass through the shared working sets ws.liq, ws.ss and ws.eq, so each step
 * relies on what the one before it left there, and failures travel through ErrorFlag.
 */
#include "driver/listed_liquid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "database/database.h"
#include "files/text_forms.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "phasemodels/standard_state.h"
#include "state/model.h"
#include "state/sys_error.h"

namespace zelvane {

namespace {

// These upper limits bind only the liquid-model path; pure water has returned before they are
// tested.
constexpr double kHighestT = 3273.15;   // K
constexpr double kHighestP = 100000.0;  // bar

// Half a unit of the last decimal the dialog shows of the entropy (J/K per
// g) and of the density (g/cm3), and a tenth of that again.
constexpr double kBelongs = 0.0055;

double ComponentMass(const Model& m, const Array1<double>& moles) {
  double mass = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) mass += moles(i) * m.db.species.SpeciesMW(i);
  return mass;
}

// The SiO2 test is exact: even a trace of it sends the liquid to the liquid model instead of the
// water branch.
bool ListedWater(const Array1<double>& oxides) { return oxides(1) == 0 && oxides(kH2O) > 0; }

}  // namespace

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
  // Reached when the conversion raised ErrorFlag without throwing and without leaving a negative
  // component to name.
  if (m.flags.ErrorFlag) return "Oxide amounts could not be converted to system components.";
  return {};
}

InfiltrantProperties FindInfiltrantProperties(Model& m, const Array1<double>& oxides, double T, double P,
                                              const std::function<void(const std::string&)>& status) {
  Workspace& ws = m.ws;
  const Array1<double>& MW = m.db.species.SpeciesMW;
  InfiltrantProperties res;
  // Marked before any evaluation, so the cause quoted on failure is this call's first report and
  // not one left by earlier work.
  const std::uint64_t reportsBefore = m.sink.MarkReports();
  const auto notEvaluated = [&] {
    const std::string cause = m.sink.FirstReportSince(reportsBefore);
    return kLiquidNotEvaluated + (cause.empty() ? std::string() : "\r\n" + cause);
  };

  // Pure water: the standard state of the H2O component.
  if (ListedWater(oxides)) {
    res.water = true;
    if (!Gibbs(ws, T, P, P) || m.flags.ErrorFlag) {
      res.why = notEvaluated();
      return res;
    }
    // Molar values over g/mol give J/K per g; the density comes out in g per J/bar, ten times its
    // g/cm3 value.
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
  // Works on a copy because RefusedLiquid takes its oxides by mutable reference, while the
  // caller's are const.
  for (int i = 1; i <= kNumOxides; ++i) liq.OxideWt(i) = oxides(i);
  if (const std::string refused = RefusedLiquid(m, liq.OxideWt, false); !refused.empty()) {
    res.why = refused + kCheckOxides;
    return res;
  }
  MoleFractions(ws, liq.LiqMoles, liq.XLiq, 15);
  // Gibbs has to come before u_Liquid and the sums below, which read the standard-state volumes
  // and heat capacities at this T and P.
  if (!m.flags.ErrorFlag && Gibbs(ws, T, P, P))
    u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, T, P);
  if (m.flags.ErrorFlag) {
    res.why = notEvaluated();
    return res;
  }

  const double mass = ComponentMass(m, liq.LiqMoles);
  EquilibriumState& eq = ws.eq;
  eq.SysG = eq.SysV = eq.SysH = eq.SysS = eq.LiqCp = 0.0;
  // Weighted by moles, not mole fractions, so the totals belong to the same amount of liquid as
  // `mass` and that amount cancels in the two ratios.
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

// Rounds by formatting and parsing back: 2.694 becomes 2.69. Text that does not parse gives 0.
double EntropyAsShown(double entropy) { return ParseNumber(FormatNumber(entropy, "fixed")).value_or(0.0); }

double DensityAsShown(double density) {
  // The shown g/cm3 read as tenfold, so that the value is the nearest double
  // to the decimal the setup file writes (2.63 x 10 is 26.299999999999997).
  return ParseNumber(FormatNumber(density / 10.0, "fixed") + "E+01").value_or(0.0);
}

// Rounding to two decimals moves a value by at most 0.005, so a pair stored as shown still belongs
// to the result it came from. With 2.694 found, a stored 2.69 passes (0.004 off) and 2.70 does not
// (0.006 off).
bool PropertiesBelong(double entropy, double density, const InfiltrantProperties& found) {
  return found.found && std::fabs(entropy - found.entropy) <= kBelongs &&
         std::fabs(density - found.density) / 10.0 <= kBelongs;
}

double InfiltrantPressure(const Model& m) {
  const double P = m.col.Pressure(1);
  if (P >= 1.0) return P;
  // A top pressure under 1 bar is raised to 1 bar.
  return std::max(m.settings.boundary.PressureTop, 1.0);
}

bool BringInfiltrantUpToDate(Model& m, std::string& note, std::string& refusal) {
  note.clear();
  refusal.clear();
  InfiltrationSettings& r = m.settings.infiltration;
  if (!m.fields.MainForm.optionInfiltrate || m.fields.InfiltrantForm.optionUseFirstLiq) return true;
  // Not set at all: the run refuses it as such.
  if ((r.InfiltrantOxide(1) == 0.0 && r.InfiltrantOxide(kH2O) == 0.0) || r.InfilEntropy == 0.0 ||
      r.RhoInfiltrant == 0.0)
    return true;

  const double T = r.TInfiltrant, P = InfiltrantPressure(m);
  const std::string at = " at " + FormatNumber(T - kKelvin, "fixed") + " C";
  // The evaluation's own reports are not the run's: the refusal tells them.
  const bool pause = m.flags.PauseOnError;
  m.flags.PauseOnError = false;
  // A flag left over from earlier work would make the evaluation report failure, since it tests
  // ErrorFlag as well as the return values.
  m.flags.ErrorFlag = false;
  const InfiltrantProperties found = FindInfiltrantProperties(m, r.InfiltrantOxide, T, P);
  m.flags.PauseOnError = pause;
  // The outcome is carried by `found` from here on, so the flag must not stay raised for the code
  // that follows.
  m.flags.ErrorFlag = false;

  const std::string check = "\r\n            Check 'Setup - Infiltrant' window!";
  if (!found.found) {
    refusal =
        "The infiltrant's entropy and density cannot be found for its oxides" + at + ": " + found.why + check;
    return false;
  }
  if (found.water) {
    // Starts at 2 because the water branch has already established that oxide 1 is zero.
    for (int i = 2; i <= kNumOxides; ++i) {
      if (i == kH2O || r.InfiltrantOxide(i) == 0.0) continue;
      refusal =
          "The infiltrant holds no SiO2: its entropy and density are those of pure water, but it lists " +
          UnpaddedText(m.db.species.OxideName(i)) +
          " too.\r\n  Find Infiltrant Properties makes it pure water." + check;
      return false;
    }
  }
  if (PropertiesBelong(r.InfilEntropy, r.RhoInfiltrant, found)) return true;

  const double S = EntropyAsShown(found.entropy), rho = DensityAsShown(found.density);
  // Built before the assignments below, because it quotes the old stored values.
  note = "Infiltrant entropy and density found again for its oxides" + at + ": " + FormatNumber(S, "fixed") +
         " J/K g and " + FormatNumber(rho / 10.0, "fixed") + " g/cm3 (were " +
         FormatNumber(r.InfilEntropy, "fixed") + " and " + FormatNumber(r.RhoInfiltrant / 10.0, "fixed") +
         ").";
  r.InfilEntropy = S;
  r.RhoInfiltrant = rho;
  return true;
}

}  // namespace zelvane

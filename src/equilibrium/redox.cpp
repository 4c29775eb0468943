#include "equilibrium/redox.h"

#include <algorithm>
#include <array>

#include "database/database.h"
#include "phasemodels/liquid_composition.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

constexpr double kLn10 = 2.303;               // ln 10 as the model takes it
constexpr double kFO2Factor = 0.196 * kLn10;  // 0.451388: d ln(ratio) / d log10 fO2
constexpr double kTref = 1673.0;              // K

using OxideFractions = std::array<double, kNumOxides + 1>;

// Oxide moles of `oxides` into ws.liq.OxMoles and their mole fractions into
// X. False when MoleFractions refused a negative amount (it sets ErrorFlag).
bool Fractions(Workspace& ws, const Array1<double>& oxides, OxideFractions& X) {
  OxideMoles(ws, oxides, ws.liq.OxMoles);
  Array1<double> x(Bounds(1, kNumOxides));
  const bool flagged = ws.flags.ErrorFlag;
  ws.flags.ErrorFlag = false;
  MoleFractions(ws, ws.liq.OxMoles, x, kNumOxides);
  const bool refused = ws.flags.ErrorFlag;
  ws.flags.ErrorFlag = flagged || refused;
  for (int i = 1; i <= kNumOxides; ++i) X[i] = x(i);
  return !refused;
}

// Q of ln(X_Fe2O3 / X'_FeO) = 0.196 ln fO2 + Q.
double RedoxQ(const OxideFractions& X, double T, double P) {
  const double totalFeO = 2.0 * X[kFe2O3] + X[kFeO] - X[kS];  // all iron as FeO, less that in FeS
  const double PT = Div(P, T);
  return Div(11492.0, T) - 6.675 - 2.243 * X[kAl2O3] - 1.828 * totalFeO + 3.201 * X[kCaO] + 5.854 * X[kNa2O] +
         6.215 * X[kK2O] - 3.36 * (1.0 - Div(kTref, T) - Log(Div(T, kTref))) - 0.0701 * PT -
         1.54e-5 * (T - kTref) * PT + 3.85e-7 * P * PT;
}

// The mole fractions of the liquid's oxides over all 15. A liquid written in
// oxides holds a negative Fe2O3 where its sulfide takes more iron than its
// FeO gives (FeS is 3 FeO - Fe2O3 + S): a state of the liquid, whose X(4)
// is then below 0 and whose ratio term is taken as 1. Any other negative
// oxide is no liquid: refused with a report, ErrorFlag set.
bool LiquidOxideFractions(Workspace& ws, const Array1<double>& oxides, OxideFractions& X) {
  OxideMoles(ws, oxides, ws.liq.OxMoles);
  double sum = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) {
    const double n = Finite(ws.liq.OxMoles(i));
    if (n < 0.0 && i != kFe2O3) {
      ws.flags.ErrorFlag = true;
      ws.sink.ErrorReport("Negative " + UnpaddedText(ws.db.species.OxideName(i)) +
                              " in the liquid.\r\nError in subroutine FeRedox.",
                          false);
      return false;
    }
    sum += n;
  }
  for (int i = 1; i <= kNumOxides; ++i) X[i] = Div(ws.liq.OxMoles(i), sum);
  return true;
}

void GetLogfO2(Workspace& ws, double T, double P, const Array1<double>& Oxides, double& LogfO2) {
  OxideFractions X{};
  if (!LiquidOxideFractions(ws, Oxides, X)) return;
  const double ferrous = X[kFeO] - X[kS];
  double L = 1.0;
  if (X[kFe2O3] > 0.0 && X[kFeO] > 0.0 && ferrous > 0.0) L = Log(Div(X[kFe2O3], ferrous));
  LogfO2 = Finite((L - RedoxQ(X, T, P)) / kFO2Factor);
}

// ln fO2 of the named buffer from the standard states at T.
double BufferLnFO2(const Workspace& ws, const std::string& Buffer, double T) {
  const Array1<double>& G = ws.ss.SpeciesG;
  const double GO2 = ws.ss.GO2;
  const double RT = kR * T;
  const double silica = std::min({G(26), G(27), G(28)});  // the stable polymorph
  // 3 fayalite + O2 = 2 magnetite + 3 SiO2
  const double lnQFM = Div(-2.0 * (1.5 * G(6) + 0.5 * GO2 - G(40) - 1.5 * silica), RT);
  if (Buffer == "QFM+3") return lnQFM + 6.909;
  if (Buffer == "QFM+2") return lnQFM + 4.606;
  if (Buffer == "QFM+1") return lnQFM + 2.303;
  if (Buffer == "Q-Fa-Mt") return lnQFM;
  if (Buffer == "QFM-1") return lnQFM - 2.303;
  if (Buffer == "QFM-2") return lnQFM - 4.606;
  if (Buffer == "QFM-3") return lnQFM - 6.909;
  // 6 hematite = 4 magnetite + O2
  if (Buffer == "Hm-Mt") return Div(-2.0 * (2.0 * G(40) + 0.5 * GO2 - 3.0 * G(4)), RT);
  if (Buffer == "Ni-NiO") return kLn10 * (Div(-24930.0, T) + 9.36);
  if (Buffer == "Fe-FeO") return kLn10 * (Div(-26834.7, T) + 6.471);
  return lnQFM;
}

void SetByBuffer(Workspace& ws, double T, double P, const std::string& Buffer, Array1<double>& Oxides,
                 double& LogfO2) {
  Host& host = ws.host();
  if (Buffer == "Absent") {
    host.ShowMessage("No oxygen buffer specified....\r\n     Select a buffer from the drop-down list",
                     MessageIcon::Exclamation);
    return;
  }
  if (!(T >= 573.15 && T <= 3273.15 && P >= 1.0 && P <= 100000.0)) {
    host.ShowMessage("No valid T and/or P specified!", MessageIcon::Exclamation);
    return;
  }
  if (!(Oxides(kSiO2) > 0.01 && (Oxides(kFe2O3) > 0.01 || Oxides(kFeO) > 0.01))) {
    host.ShowMessage(
        "Redox module: apparent error in oxide amounts...\r\n            Check all oxide input values!",
        MessageIcon::Exclamation);
    return;
  }

  if (!ws.gibbs) ThrowSysError(SysErrorKind::InvalidCall);
  const bool flagged = ws.flags.ErrorFlag;
  ws.flags.ErrorFlag = false;
  ws.gibbs(ws, T, P, P);
  const bool gibbsFailed = ws.flags.ErrorFlag;
  ws.flags.ErrorFlag = flagged || gibbsFailed;
  if (gibbsFailed) return;  // reported there; tables not to be trusted
  const double lnfO2 = Finite(BufferLnFO2(ws, Buffer, T));

  // The split is worked out on a copy and written back whole.
  Array1<double> ox(Bounds(1, kNumOxides));
  for (int i = 1; i <= kNumOxides; ++i) ox(i) = Oxides(i);
  ox(kFeO) = ox(kFeO) + 0.8998121 * ox(kFe2O3);  // all iron as FeO
  ox(kFe2O3) = 0.0;
  OxideFractions X{};
  if (!Fractions(ws, ox, X)) return;
  const Array1<double>& mw = ws.db.species.OxideMW;
  const double sulfur = ws.liq.OxMoles(kS);
  const double nFe = ws.liq.OxMoles(kFeO) - sulfur;       // iron not bound to sulfur
  const double r = Exp(0.196 * lnfO2 + RedoxQ(X, T, P));  // X_Fe2O3 / X_FeO
  double feo = Finite(nFe / (1.0 + 2.0 * r)) * mw(kFeO);
  double fe2o3 = Finite((nFe - feo / mw(kFeO)) * 0.5 * mw(kFe2O3));
  feo = Finite(feo + sulfur * mw(kFeO));
  if (fe2o3 < 0.01) fe2o3 = 0.0;
  if (feo < 0.01) feo = 0.0;
  Oxides(kFe2O3) = fe2o3;
  Oxides(kFeO) = feo;
  LogfO2 = lnfO2 / kLn10;
}

}  // namespace

void FeRedox(Workspace& ws, double T, double P, const std::string& Buffer, Array1<double>& Oxides,
             double& LogfO2) {
  try {
    if (Buffer == kGetLogfO2)
      GetLogfO2(ws, T, P, Oxides, LogfO2);
    else
      SetByBuffer(ws, T, P, Buffer, Oxides, LogfO2);
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.flags.ErrorFlag = true;
    ws.sink.ErrorReport(ErrorText(e) + "Error in subroutine FeRedox.", false);
  }
}

}  // namespace zelvane

#include "phasemodels/liquid_composition.h"

#include <array>
#include <cmath>
#include <string>

#include "database/database.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

constexpr int kN = kNumOxides;

using Vector = std::array<double, kN + 1>;

// Entries 1..15 of a vector, each finite, read before anything is written so
// that the caller may pass the same array for input and output.
Vector ReadFinite(const Array1<double>& v) {
  Vector a{};
  for (int i = 1; i <= kN; ++i) a[i] = Finite(v(i));
  return a;
}

// Raises "Subscript out of range" unless v holds entries 1..n.
void RequireEntries(const Array1<double>& v, int n) {
  if (n >= 1 && !(v.InBounds(1) && v.InBounds(n))) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
}

// The liquid components C1 .. C15 of the oxide moles O, every one of them,
// so that no component of an earlier conversion is left behind.
Vector Components(const Vector& O) {
  Vector C{};
  C[liq::SiO2] = Finite(O[kSiO2] - 0.5 * (O[kFeO] - 3.0 * O[kS]) - 0.5 * O[kMnO] -
                        0.5 * (O[kMgO] - O[kCr2O3]) - (O[kCaO] - 3.0 * O[kP2O5]) - O[kNa2O] - 2.0 * O[kK2O]);
  C[liq::TiO2] = O[kTiO2];
  C[liq::Al2O3] = Finite(O[kAl2O3] - O[kK2O]);
  C[liq::Fe2O3] = Finite(O[kFe2O3] + O[kS]);
  C[liq::MgCr2O4] = O[kCr2O3];
  C[liq::Fe2SiO4] = Finite(0.5 * (O[kFeO] - 3.0 * O[kS]));
  C[liq::MnSi05O2] = O[kMnO];
  C[liq::Mg2SiO4] = Finite(0.5 * (O[kMgO] - O[kCr2O3]));
  C[liq::CaSiO3] = Finite(O[kCaO] - 3.0 * O[kP2O5]);
  C[liq::Na2SiO3] = O[kNa2O];
  C[liq::KAlSiO4] = Finite(2.0 * O[kK2O]);
  C[liq::Ca3PO42] = O[kP2O5];
  C[liq::H2O] = O[kH2O];
  C[liq::CO2] = O[kCO2];
  C[liq::FeS] = O[kS];
  return C;
}

// How the weights whose moles are converted were typed: multiplied by
// `scale` before their moles were taken (100 / their typed total when they
// were scaled to 100 wt%, `normalised`; 1 as typed).
struct Typed {
  double scale = 1.0;
  bool normalised = false;
};

// The most the rounding of the typed weights can move component k of the
// moles O (C its value): kTypedWeightRounding times the sum, over the
// oxides present, of |dC_k / dw_j|, the change of the component per wt% of
// typed oxide j. The conversion is linear, so its own coefficients give
// dC / dO_j (the components of one mole of oxide j); a wt% of oxide j is
// scale / OxideMW(j) of its moles, and scaling the weights to 100 wt% takes
// C_k / total = C_k scale / 100 from each.
double TypedBound(const Workspace& ws, const Vector& O, int k, double C, const Typed& typed) {
  const Array1<double>& mw = ws.db.species.OxideMW;
  double sum = 0.0;
  for (int j = 1; j <= kN; ++j) {
    if (O[j] == 0.0) continue;  // an oxide not typed is absent, not rounded
    Vector unit{};
    unit[j] = 1.0;
    const double perWeight = Components(unit)[k] / mw(j);
    sum += std::fabs(perWeight - (typed.normalised ? C / 100.0 : 0.0));
  }
  return kTypedWeightRounding * typed.scale * sum;
}

// The conversion of MolesComponents; with `typed`, a component below zero
// by no more than the rounding of the typed weights is taken at zero.
// Returns the number so taken.
int Convert(Workspace& ws, const Array1<double>& OxMol, Array1<double>& CompMol, const Typed* typed) {
  int failed = 0, taken = 0;
  try {
    const Vector O = ReadFinite(OxMol);
    Vector C = Components(O);
    if (typed) {
      for (int k = 1; k <= kN; ++k) {
        if (C[k] < 0.0 && -C[k] <= TypedBound(ws, O, k, C[k], *typed)) {
          C[k] = 0.0;
          ++taken;
        }
      }
    }
    RequireEntries(CompMol, kN);
    for (int k = 1; k <= kN; ++k) CompMol(k) = C[k];
    for (int k : {liq::SiO2, liq::Fe2SiO4, liq::CaSiO3}) {
      if (C[k] < 0.0) {
        failed = k;
        break;
      }
    }
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.flags.ErrorFlag = true;
    if (ws.flags.PauseOnError)
      ws.sink.ErrorReport(SubroutineError(e, "MolesComponents") +
                              "\r\nOxide amounts could not be converted to system components.",
                          false);
    return taken;
  }
  if (failed == 0) return taken;
  ws.flags.ErrorFlag = true;
  if (ws.flags.PauseOnError) ws.sink.ErrorReport(ComponentTooLowReport(ws, failed), false);
  return taken;
}

}  // namespace

void NormalizeOxides(Workspace& ws, Array1<double>& OxWt) {
  double total = 0.0;
  for (int i = 1; i <= kN; ++i) total += OxWt(i);
  Finite(total);
  ws.liq.OxideTotal = total;
  if (total <= 0.0) return;
  const double f = Div(100.0, total);
  for (int i = 1; i <= kN; ++i) OxWt(i) = Finite(f * OxWt(i));
  ws.liq.OxideTotal = 100.0;
}

void OxideMoles(Workspace& ws, const Array1<double>& OxWt, Array1<double>& OxMol) {
  const Array1<double>& mw = ws.db.species.OxideMW;
  for (int i = 1; i <= kN; ++i) OxMol(i) = Div(OxWt(i), mw(i));
}

void MolesComponents(Workspace& ws, const Array1<double>& OxMol, Array1<double>& CompMol) {
  Convert(ws, OxMol, CompMol, nullptr);
}

int TypedComponents(Workspace& ws, Array1<double>& OxWt, bool normalise, Array1<double>& OxMol,
                    Array1<double>& CompMol) {
  Typed typed;
  if (normalise) {
    // The typed total, summed as NormalizeOxides sums it; a total of 0 or
    // less is not scaled.
    double total = 0.0;
    for (int i = 1; i <= kN; ++i) total += OxWt(i);
    NormalizeOxides(ws, OxWt);
    if (total > 0.0) typed = {Div(100.0, total), true};
  }
  OxideMoles(ws, OxWt, OxMol);
  return Convert(ws, OxMol, CompMol, &typed);
}

int TypedComponents(Workspace& ws, const Array1<double>& OxWt, Array1<double>& OxMol,
                    Array1<double>& CompMol) {
  OxideMoles(ws, OxWt, OxMol);
  const Typed typed;
  return Convert(ws, OxMol, CompMol, &typed);
}

std::string ComponentTooLowReport(const Workspace& ws, int k) {
  const SpeciesTable& sp = ws.db.species;
  return " error in subroutine MolesComponents.\r\n"
         "Oxide concentration too low to make system components: " +
         sp.SpeciesName(k) + ", (" + sp.SpeciesFormula(k) + ").";
}

void OxidesFromComponents(Workspace& ws, const Array1<double>& CompMol, Array1<double>& OxWt) {
  const Vector C = ReadFinite(CompMol);
  Vector O{};
  O[kSiO2] = C[liq::SiO2] + C[liq::Fe2SiO4] + 0.5 * C[liq::MnSi05O2] + C[liq::Mg2SiO4] + C[liq::CaSiO3] +
             C[liq::Na2SiO3] + C[liq::KAlSiO4];
  O[kTiO2] = C[liq::TiO2];
  O[kAl2O3] = C[liq::Al2O3] + 0.5 * C[liq::KAlSiO4];
  O[kFe2O3] = C[liq::Fe2O3] - C[liq::FeS];
  O[kCr2O3] = C[liq::MgCr2O4];
  O[kFeO] = 2.0 * C[liq::Fe2SiO4] + 3.0 * C[liq::FeS];
  O[kMnO] = C[liq::MnSi05O2];
  O[kMgO] = 2.0 * C[liq::Mg2SiO4] + C[liq::MgCr2O4];
  O[kCaO] = C[liq::CaSiO3] + 3.0 * C[liq::Ca3PO42];
  O[kNa2O] = C[liq::Na2SiO3];
  O[kK2O] = 0.5 * C[liq::KAlSiO4];
  O[kP2O5] = C[liq::Ca3PO42];
  O[kH2O] = C[liq::H2O];
  O[kCO2] = C[liq::CO2];
  O[kS] = C[liq::FeS];
  const Array1<double>& mw = ws.db.species.OxideMW;
  for (int i = 1; i <= kN; ++i) OxWt(i) = Finite(O[i] * mw(i));
}

void MoleFractions(Workspace& ws, Array1<double>& Moles, Array1<double>& X, int N) {
  try {
    double sum = 0.0;
    for (int j = 1; j <= N; ++j) {
      const double m = Moles(j);
      if (m < 0.0) {
        ws.flags.ErrorFlag = true;
        Moles(j) = 0.0;
        return;
      }
      sum += m;
    }
    Finite(sum);  // an entry that is not a number, or a sum that overflows
    if (sum == 0.0) return;
    RequireEntries(X, N);
    for (int k = 1; k <= N; ++k) X(k) = Moles(k) / sum;
    if (&X == &ws.liq.XLiq) ws.liq.TotalMoles = sum;
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.flags.ErrorFlag = true;
    if (ws.flags.PauseOnError) ws.sink.ErrorReport(SubroutineError(e, "MoleFractions"), false);
  }
}

}  // namespace zelvane

#include "phasemodels/liquid_composition.h"

#include <array>
#include <string>

#include "database/database.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

constexpr int kN = kNumOxides;

// Entries 1..15 of a vector, each finite, read before anything is written so
// that the caller may pass the same array for input and output.
std::array<double, kN + 1> ReadFinite(const Array1<double>& v) {
  std::array<double, kN + 1> a{};
  for (int i = 1; i <= kN; ++i) a[i] = Finite(v(i));
  return a;
}

// Raises "Subscript out of range" unless v holds entries 1..n.
void RequireEntries(const Array1<double>& v, int n) {
  if (n >= 1 && !(v.InBounds(1) && v.InBounds(n))) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
}

// Writes the liquid components C1 .. C15 from the oxide moles O, every one
// of them, so that no component of an earlier conversion is left behind.
// Returns the first of SiO2, Fe2SiO4 and CaSiO3 that came out negative, 0
// when none did.
int StoreComponents(const std::array<double, kN + 1>& O, Array1<double>& C) {
  C(liq::SiO2) = Finite(O[kSiO2] - 0.5 * (O[kFeO] - 3.0 * O[kS]) - 0.5 * O[kMnO] -
                        0.5 * (O[kMgO] - O[kCr2O3]) - (O[kCaO] - 3.0 * O[kP2O5]) - O[kNa2O] - 2.0 * O[kK2O]);
  C(liq::TiO2) = O[kTiO2];
  C(liq::Al2O3) = Finite(O[kAl2O3] - O[kK2O]);
  C(liq::Fe2O3) = Finite(O[kFe2O3] + O[kS]);
  C(liq::MgCr2O4) = O[kCr2O3];
  C(liq::Fe2SiO4) = Finite(0.5 * (O[kFeO] - 3.0 * O[kS]));
  C(liq::MnSi05O2) = O[kMnO];
  C(liq::Mg2SiO4) = Finite(0.5 * (O[kMgO] - O[kCr2O3]));
  C(liq::CaSiO3) = Finite(O[kCaO] - 3.0 * O[kP2O5]);
  C(liq::Na2SiO3) = O[kNa2O];
  C(liq::KAlSiO4) = Finite(2.0 * O[kK2O]);
  C(liq::Ca3PO42) = O[kP2O5];
  C(liq::H2O) = O[kH2O];
  C(liq::CO2) = O[kCO2];
  C(liq::FeS) = O[kS];
  for (int k : {liq::SiO2, liq::Fe2SiO4, liq::CaSiO3})
    if (C(k) < 0.0) return k;
  return 0;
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
  int failed = 0;
  try {
    failed = StoreComponents(ReadFinite(OxMol), CompMol);
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.flags.ErrorFlag = true;
    if (ws.flags.PauseOnError)
      ws.sink.ErrorReport(SubroutineError(e, "MolesComponents") +
                              "\r\nOxide amounts could not be converted to system components.",
                          false);
    return;
  }
  if (failed == 0) return;
  ws.flags.ErrorFlag = true;
  if (ws.flags.PauseOnError) ws.sink.ErrorReport(ComponentTooLowReport(ws, failed), false);
}

std::string ComponentTooLowReport(const Workspace& ws, int k) {
  const SpeciesTable& sp = ws.db.species;
  return " error in subroutine MolesComponents.\r\n"
         "Oxide concentration too low to make system components: " +
         sp.SpeciesName(k) + ", (" + sp.SpeciesFormula(k) + ").";
}

void OxidesFromComponents(Workspace& ws, const Array1<double>& CompMol, Array1<double>& OxWt) {
  const std::array<double, kN + 1> C = ReadFinite(CompMol);
  std::array<double, kN + 1> O{};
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

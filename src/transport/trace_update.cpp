#include "transport/trace_update.h"

#include <array>
#include <string>

#include "driver/column_profile.h"
#include "driver/phase_booking.h"
#include "state/active_phase_set.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "transport/bigd.h"

namespace zelvane {
namespace {

constexpr double kTraceFloor = 1e-7;
// Kept as one string so that showing it allocates nothing per node.
const std::string kModuleText = "Update trace elements...";

// A stop of the update without a run-time error behind it.
struct TraceStop {};

void Partition(Model& m, int Node, const Array1<double>& LiqComp) {
  ColumnState& c = m.col;
  const Array2<double>& D = m.db.trace.PartitionD;

  m.host().SetModuleText(kModuleText);

  const double massGas = c.MassGas(Node);
  const double massSolid = c.MassSolid(Node);
  const double massLiq = c.MassLiq(Node);
  const double NL = Div((massGas + massSolid) * 100.0, massLiq + massSolid + massGas);

  if (NL < 1e-6) {  // all liquid: it holds the node's trace elements, its trace of crystals and gas none
    const double whole = Div(massLiq + massSolid + massGas, massLiq);
    for (int e = 1; e <= kNumTrace; ++e) {
      c.TraceLiq(Node, e) = c.TraceBulk(Node, e) * whole;
      c.TraceSolid(Node, e) = 0.0;
      c.TraceGas(Node, e) = 0.0;
    }
    return;
  }

  std::array<double, kNumSlots + 1> slotMass{};
  for (int s = 1; s <= kNumSlots; ++s) slotMass[s] = SlotMass(c, Node, s);

  if (c.Pressure(Node) == 0.0) PGradient(m);

  if (!m.settings.trace.UseBigD(0)) {
    double SolidMgNumber = 0.0;
    const double mgo = c.SolidOxide(Node, kMgO), feo = c.SolidOxide(Node, kFeO);
    if (!(mgo == 0.0 && feo == 0.0)) {
      const Array1<double>& MW = m.db.species.OxideMW;
      const double mg = Div(mgo, MW(kMgO));
      SolidMgNumber = Div(mg, Div(feo, MW(kFeO)) + mg);
    }
    BigDTable table;
    BigD(m, c.Temperature(Node), c.Pressure(Node), LiqComp, SolidMgNumber, SolidMgNumber, SolidMgNumber,
         SolidMgNumber, table);
  }

  // Bulk coefficients of the solids and the gas against the liquid.
  std::array<double, kNumTrace + 1> BulkD{};
  for (int e = 1; e <= kNumTrace; ++e) {
    double sum = 0.0;
    for (int s = 1; s <= kNumSlots; ++s) {
      const int p = c.PhaseOrder(s);
      if (p <= 0) break;
      if (slotMass[s] <= kTraceFloor) continue;
      sum += Div(D(e, p) * slotMass[s], NL);
    }
    sum += Div(D(e, kGasPhase) * massGas, NL);
    BulkD[e] = sum < kTraceFloor ? 0.0 : sum;
  }

  const double F = (100.0 - NL) / 100.0;
  if (F < 0.0) throw TraceStop{};

  for (int e = 1; e <= kNumTrace; ++e) {
    // A node without liquid (F = 0) holding an element that no phase present
    // takes up (D = 0): there is no liquid to hold it, so the solid balance
    // below keeps the whole bulk rather than dividing by zero.
    const double denom = (1.0 - F) * BulkD[e] + F;
    const double liq = (F == 0.0 && denom == 0.0) ? 0.0 : Div(c.TraceBulk(Node, e), denom);
    c.TraceLiq(Node, e) = liq;
    if (massGas > 0.0) c.TraceGas(Node, e) = Finite(liq * D(e, kGasPhase));
    if (c.TraceGas(Node, e) < kTraceFloor) c.TraceGas(Node, e) = 0.0;
  }

  if (c.RhoGas(Node) <= 0.0001) c.RhoGas(Node) = 1.0;
  if (c.SolidDensity(Node) <= 0.0001) c.SolidDensity(Node) = 1.0;
  if (c.LiqDensity(Node) <= 0.0001) c.LiqDensity(Node) = 1.0;
  const double rhoGas = c.RhoGas(Node), rhoSolid = c.SolidDensity(Node), rhoLiq = c.LiqDensity(Node);

  const double V = Div(massGas, rhoGas) + Div(massSolid, rhoSolid) + Div(massLiq, rhoLiq);
  const double fg = massGas > 0.0 ? Div(Div(massGas, rhoGas), V) : 0.0;
  const double fl = c.FLiq(Node);
  const double fs = massSolid > 0.0 ? Div(Div(massSolid, rhoSolid), V) : 0.0;
  const double rho = Finite(fs * rhoSolid + fl * rhoLiq + fg * rhoGas);
  if (rho == 0.0 || rho == 1.0) throw TraceStop{};

  if (fs <= kTraceFloor) return;
  const double solid = fs * rhoSolid;
  for (int e = 1; e <= kNumTrace; ++e) {
    const double t = Div(
        rho * c.TraceBulk(Node, e) - c.TraceLiq(Node, e) * rhoLiq * fl - c.TraceGas(Node, e) * rhoGas * fg,
        solid);
    c.TraceSolid(Node, e) = t < kTraceFloor ? 0.0 : t;
  }
}

}  // namespace

void UpdateTrace(Model& m, int Node, const Array1<double>& LiqComp) {
  try {
    Partition(m, Node, LiqComp);
  } catch (const TraceStop&) {
    m.sink.ErrorReport(" error in subroutine UpdateTrace.", false);
  } catch (const std::exception& e) {
    if (!m.flags.TrapErrors) throw;
    m.sink.ErrorReport(SubroutineError(e, "UpdateTrace"), false);
  }
}

}  // namespace zelvane

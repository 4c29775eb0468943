/*
 * Turns one node of the column into display strings and carries typed values back into the column
 * arrays, with no widget involved. The node number lives in the model's field store and is read
 * again on each call, so paging, the node box and the repair buttons share it. Show() brings that
 * number into range and fills ShownPhaseMass, which CheckPhase needs to rebuild the cumulative
 * phase masses; it must therefore have run for the current node before a phase mass is edited.
 * Paging and normalising end in UpdateViewNode, while plain stores leave the refresh to the
 * caller.
 */
#include "ui/dialogs/view_node_editor.h"

#include <cmath>

#include "driver/node_repair.h"
#include "driver/view_node.h"
#include "files/text_forms.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "phasemodels/viscosity.h"
#include "state/active_phase_set.h"
#include "state/sys_error.h"
#include "transport/bulk_properties.h"

namespace zelvane::ui {

namespace {
constexpr int kGas = 29;

std::string Fixed(double v) { return FormatNumber(v, "fixed"); }
}  // namespace

// Hands out a reference to store through. The default branch covers the gas view as well as the
// solid, so a caller must rule out gas first or it would write into SolidOxide.
double& ViewNodeEditor::Composition(int i) {
  const int n = Node();
  switch (view) {
    case NodeView::Liquid:
      return m_.col.LiqOxide(n, i);
    case NodeView::Bulk:
      return m_.col.BulkOxide(n, i);
    default:
      return m_.col.SolidOxide(n, i);
  }
}

double ViewNodeEditor::ShownOxide(int i) const {
  const int n = Node();
  switch (view) {
    case NodeView::Bulk:
      return m_.col.BulkOxide(n, i);
    case NodeView::Liquid:
      return m_.col.LiqOxide(n, i);
    case NodeView::Solid:
      return m_.col.SolidOxide(n, i);
    case NodeView::Gas:
      return GasAsOxides(m_.ws, m_.col, n)[static_cast<std::size_t>(i)];
  }
  return 0.0;
}

// The gas view is summed from a single conversion, because ShownOxide would convert the whole gas
// again for each oxide.
double ViewNodeEditor::ShownOxideTotal() const {
  if (view == NodeView::Gas) {
    const OxideWeights g = GasAsOxides(m_.ws, m_.col, Node());
    double t = 0;
    for (int i = 1; i <= kNumOxides; ++i) t += g[static_cast<std::size_t>(i)];
    return t;
  }
  double t = 0;
  for (int i = 1; i <= kNumOxides; ++i) t += ShownOxide(i);
  return t;
}

ViewNodeShown ViewNodeEditor::Show() {
  ViewNodeShown s;
  // A reference, so the correction below is stored in the model too: with 50 nodes, a viewed node
  // of 51 becomes 1 for every later call.
  int& n = m_.fields.ViewNodeForm.ViewedNode;
  const int N = m_.col.NumNodes;
  if (n < 1 || n > N) n = 1;
  s.node = n;
  s.interpolateCaption = (n == 1 || n == N) ? "Extrapolate" : "Interpolate";
  s.usePrevious = n > 1;
  s.useNext = n < N;
  // The loop over gas masses is held to the columns GasCompMass really has, and to none while it
  // is empty. The species count reported to the window is not cut down this way.
  const int species =
      std::min(NumEndMembers(m_.ws, kGas), m_.col.GasCompMass.Empty() ? 0 : m_.col.GasCompMass.Upper(2));
  s.gasSpecies = NumEndMembers(m_.ws, kGas);
  s.misc[0] = std::to_string(n);
  for (int i = 1; i <= kNumTrace; ++i)
    s.traceLabel[static_cast<std::size_t>(i)] = m_.db.phases.TraceSymbol(i);
  const ColumnState& col = m_.col;
  const bool sized = N >= 1 && col.Temperature.InBounds(n) && col.Pressure.InBounds(n) &&
                     col.MassGas.InBounds(n) && col.PhaseMass.InBounds(n, kNumSlots) &&
                     col.LiqOxide.InBounds(n, kNumOxides) && col.TraceGas.InBounds(n, kNumTrace) &&
                     col.PhaseOrder.InBounds(kNumSlots);
  if (!sized) return s;  // the arrays are not (yet) sized for the column

  const ColumnState& c = m_.col;
  // Temperatures are stored in kelvin and shown in Celsius; the densities below are shown as a
  // tenth of the stored value, so 27 appears as 2.7. CheckMisc applies the inverse of both, and
  // the two must change together.
  s.misc[1] = Fixed(c.Temperature(n) - 273.15);
  s.misc[2] = Fixed(c.Pressure(n));
  s.misc[3] = Fixed(c.SLiq(n));
  s.misc[4] = Fixed(c.SSolid(n));
  s.misc[5] = Fixed(c.LiqDensity(n) / 10);
  s.misc[6] = Fixed(c.SolidDensity(n) / 10);
  s.misc[7] = Fixed(c.FLiq(n));
  s.misc[8] = Fixed(c.SGas(n));
  s.misc[9] = Fixed(c.RhoGas(n) / 10);

  // Adds the unrounded values, so the total can differ in the last digit from the sum of the
  // boxes.
  double total = 0;
  for (int i = 1; i <= kNumOxides; ++i) {
    const double v = ShownOxide(i);
    s.oxide[static_cast<std::size_t>(i)] = FormatNumber(v, view == NodeView::Gas ? "0.0000" : "##.000");
    total += v;
  }
  s.oxideTotal = FormatNumber(total, "###.000");
  s.compositionEnabled = view != NodeView::Bulk;
  s.compositionReadOnly = view == NodeView::Gas;
  s.normalizeEnabled = view == NodeView::Liquid || view == NodeView::Solid;

  for (int i = 1; i <= kNumTrace; ++i) {
    std::string& t = s.trace[static_cast<std::size_t>(i)];
    switch (view) {
      case NodeView::Bulk:
        t = Fixed(c.TraceBulk(n, i));
        break;
      case NodeView::Liquid:
        t = Fixed(c.TraceLiq(n, i));
        break;
      case NodeView::Solid:
        t = Fixed(c.TraceSolid(n, i));
        break;
      case NodeView::Gas:
        t = c.MassGas(n) <= 0 ? "0.00" : Fixed(c.TraceGas(n, i));
        break;
    }
  }

  s.gasMass = Fixed(c.MassGas(n));
  for (int j = 1; j <= kNumSlots; ++j) {
    const auto J = static_cast<std::size_t>(j);
    const int p = c.PhaseOrder(j);
    // Order 0 marks a free slot. Its mass is set to 0 so that a value left from another node does
    // not enter the sums CheckPhase builds.
    if (p == 0) {
      ShownPhaseMass[J] = 0;
      continue;
    }
    // PhaseMass holds running sums over the slots: 60, 85, 100 stands for single masses of 60, 25
    // and 15. Slot 1 has no predecessor to subtract.
    const double mass = j == 1 ? c.PhaseMass(n, 1) : c.PhaseMass(n, j) - c.PhaseMass(n, j - 1);
    s.slotShown[J] = true;
    s.slotLabel[J] = PhaseAbbrev(m_.ws, p);
    s.slotMass[J] = FormatNumber(mass, "0.000");
    ShownPhaseMass[J] = mass;
  }
  double gasTotal = 0;
  for (int k = 1; k <= species; ++k) {
    s.gas[static_cast<std::size_t>(k)] = FormatNumber(c.GasCompMass(n, k), "0.0000");
    gasTotal += c.GasCompMass(n, k);
  }
  s.gasTotal = FormatNumber(gasTotal, "0.0000");
  // The last slot's running sum already covers all the phases, so only the gas has to be added.
  s.phaseTotal = Fixed(c.PhaseMass(n, kNumSlots) + c.MassGas(n));
  return s;
}

NumericCheck ViewNodeEditor::CheckMisc(int index, const std::string& typed) {
  ColumnState& c = m_.col;
  const int n = Node();
  // Formats the stored value for the box: the old one after a refusal, the new one after a store.
  // It keeps the node number read on entry, which is why the node branch asks Node() again.
  auto shown = [&]() -> std::string {
    switch (index) {
      case 0:
        return std::to_string(n);
      case 1:
        return Fixed(c.Temperature(n) - 273.15);
      case 2:
        return Fixed(c.Pressure(n));
      case 3:
        return Fixed(c.SLiq(n));
      case 4:
        return Fixed(c.SSolid(n));
      case 5:
        return Fixed(c.LiqDensity(n) / 10);
      case 6:
        return Fixed(c.SolidDensity(n) / 10);
      case 7:
        return Fixed(c.FLiq(n));
      case 8:
        return Fixed(c.SGas(n));
      default:
        return Fixed(c.RhoGas(n) / 10);
    }
  };
  // An empty box counts as zero. For the node box that is below 1 and so refused.
  const std::string text = typed.empty() ? std::string("0.00") : typed;
  const std::optional<double> value = ParseNumber(text);
  if (!value || !std::isfinite(*value)) return {false, shown()};
  const double v = *value;
  if (index == 0) {
    // Rounds to a whole node, with ties going to the even number in the default rounding mode: 2.5
    // gives 2, 3.5 gives 4. The range is tested on the double, before the cast to int could
    // overflow.
    const double r = std::nearbyint(v);
    if (r < 1 || r > c.NumNodes) return {false, shown(), /*beep=*/false, /*keepFocus=*/false};
    m_.fields.ViewNodeForm.ViewedNode = static_cast<int>(r);
    UpdateViewNode(m_);
    return {true, std::to_string(Node())};
  }
  switch (index) {
    case 1:
      c.Temperature(n) = v + 273.15;
      break;
    case 2:
      c.Pressure(n) = v;
      break;
    case 3:
      c.SLiq(n) = v;
      break;
    case 4:
      c.SSolid(n) = v;
      break;
    case 5:
      c.LiqDensity(n) = v * 10;
      break;
    case 6:
      c.SolidDensity(n) = v * 10;
      break;
    case 7:
      c.FLiq(n) = v;
      break;
    case 8:
      c.SGas(n) = v;
      break;
    default:
      c.RhoGas(n) = v * 10;
      break;
  }
  return {true, shown()};
}

// The callbacks look up view and node when they run, so one spec serves all views and nodes. They
// hold this, so the editor must outlive the boxes that use them.
NumericFieldSpec ViewNodeEditor::OxideSpec() {
  NumericFieldSpec s;
  s.emptyText = "0.000";
  s.inRange = [](int, double v) { return v >= 0; };
  s.displayPattern = "###.000";
  s.restorePattern = "fixed";
  s.get = [this](int i) { return m_.col.BulkOxide.InBounds(Node(), i) ? ShownOxide(i) : 0.0; };
  s.set = [this](int i, double v) {
    if (view != NodeView::Gas) Composition(i) = v;
  };
  return s;
}

NumericFieldSpec ViewNodeEditor::TraceSpec() {
  NumericFieldSpec s;
  s.emptyText = "0.00";
  s.inRange = [](int, double v) { return v >= 0; };
  // Picks the array at each call and returns it by reference; returning by value would store into
  // a copy. Bulk is the default here, unlike in Composition.
  auto array = [this]() -> Array2<double>& {
    switch (view) {
      case NodeView::Liquid:
        return m_.col.TraceLiq;
      case NodeView::Solid:
        return m_.col.TraceSolid;
      case NodeView::Gas:
        return m_.col.TraceGas;
      default:
        return m_.col.TraceBulk;
    }
  };
  s.get = [this, array](int i) { return array().InBounds(Node(), i) ? array()(Node(), i) : 0.0; };
  s.set = [this, array](int i, double v) {
    if (view != NodeView::Gas) array()(Node(), i) = v;
  };
  return s;
}

NumericFieldSpec ViewNodeEditor::GasSpec() {
  NumericFieldSpec s;
  s.emptyText = "0.00";
  s.inRange = [](int, double v) { return v >= 0; };
  s.displayPattern = "0.0000";
  s.restorePattern = "0.0000";
  s.get = [this](int k) {
    return m_.col.GasCompMass.InBounds(Node(), k) ? m_.col.GasCompMass(Node(), k) : 0.0;
  };
  s.set = [this](int k, double v) { m_.col.GasCompMass(Node(), k) = v; };
  return s;
}

NumericCheck ViewNodeEditor::CheckPhase(int slot, const std::string& text) {
  ColumnState& c = m_.col;
  const int n = Node();
  const auto J = static_cast<std::size_t>(slot);
  const std::optional<double> value = text.empty() ? std::optional<double>(0.0) : ParseNumber(text);
  if (!value || !std::isfinite(*value) || *value < 0) {
    const double stored = slot == 0 ? c.MassGas(n) : ShownPhaseMass[J];
    // On a refusal only the gas mass box keeps the focus. The text goes back to the stored gas
    // mass or to the slot's mass as last shown.
    return {false, FormatNumber(stored, "0.000"), true, slot == 0};
  }
  if (slot == 0) {
    c.MassGas(n) = *value;
  } else {
    // One changed slot shifts all the running sums after it, so they are rebuilt from the single
    // masses. With 60, 25, 15, setting slot 2 to 30 stores 60, 90, 105.
    ShownPhaseMass[J] = *value;
    c.PhaseMass(n, 1) = ShownPhaseMass[1];
    for (int k = 2; k <= kNumSlots; ++k)
      c.PhaseMass(n, k) = ShownPhaseMass[static_cast<std::size_t>(k)] + c.PhaseMass(n, k - 1);
  }
  return {true, FormatNumber(*value, "0.000")};
}

void ViewNodeEditor::Recalc(bool evaluateLiquid) {
  if (view != NodeView::Liquid && view != NodeView::Solid) return;
  const bool liquid = view == NodeView::Liquid;
  if (liquid && !evaluateLiquid) return;
  ColumnState& c = m_.col;
  const int n = Node();
  double s = 0;
  for (int i = 1; i <= kNumOxides; ++i) s += liquid ? c.LiqOxide(n, i) : c.SolidOxide(n, i);
  // An exact comparison, so a sum of 99.9999 is still scaled. A sum of 0 must leave here, before
  // the division.
  if (s == 0 || s == 100) return;
  // A sum of 80 gives a factor of 1.25, which turns an oxide of 40 into 50.
  const double f = 100 / s;
  if (!liquid) {
    for (int i = 1; i <= kNumOxides; ++i) c.SolidOxide(n, i) *= f;
    UpdateViewNode(m_);
    return;
  }
  Workspace& ws = m_.ws;
  auto& liq = ws.liq;
  // The scaled oxides go into the column and the workspace alike, as the conversions and the
  // viscosity below read the workspace copy.
  for (int i = 1; i <= kNumOxides; ++i) {
    c.LiqOxide(n, i) *= f;
    liq.OxideWt(i) = c.LiqOxide(n, i);
  }
  // Cleared first, so that an error left from earlier work is not taken for one of this
  // conversion.
  m_.flags.ErrorFlag = false;
  OxideMoles(ws, liq.OxideWt, liq.OxMoles);
  MolesComponents(ws, liq.OxMoles, liq.LiqMoles);
  MoleFractions(ws, liq.LiqMoles, liq.XLiq, kNumOxides);
  if (m_.flags.ErrorFlag) return;  // the conversion has reported it
  const double T = c.Temperature(n), P = c.Pressure(n);
  if (!ws.gibbs) ThrowSysError(SysErrorKind::InvalidCall);
  ws.gibbs(ws, T, P, P);
  u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, T, P);
  if (m_.flags.ErrorFlag) return;
  double sysV = 0, sysS = 0;
  for (int k = 1; k <= kNumOxides; ++k) {
    sysV += ws.ss.LiqV(k) * liq.LiqMoles(k);
    sysS += liq.LiqS(k) * liq.LiqMoles(k);
  }
  ws.eq.SysV = sysV;
  ws.eq.SysS = sysS;
  // The oxides now sum to 100, so sysV is the volume of 100 mass units: a volume of 4 gives a
  // density of 25. The entropy is likewise divided by 100 to get it per unit of mass.
  if (sysV > 0) c.LiqDensity(n) = 100 / sysV;  // a liquid of no volume keeps its density
  c.SLiq(n) = 0.01 * sysS;
  double lnEta = 0;
  std::string name;
  LiquidViscosity(ws, liq.OxideWt, T, lnEta, name);
  // lnEta starts at 0 and a 0 afterwards is taken as no result, which leaves the old viscosity in
  // place.
  if (lnEta != 0) c.LiqViscosity(n) = std::exp(lnEta);
  UpdateViewNode(m_);
}

void ViewNodeEditor::Next(bool evaluateLiquid) {
  if (Node() >= m_.col.NumNodes) return;
  // The total is compared as displayed, to three decimals: 99.9996 reads 100.000 and is left
  // alone. Recalc works on the viewed node, so it must run before the number moves on.
  if (ParseNumber(FormatNumber(ShownOxideTotal(), "###.000")).value_or(0) != 100) Recalc(evaluateLiquid);
  m_.fields.ViewNodeForm.ViewedNode += 1;
  UpdateViewNode(m_);
}

void ViewNodeEditor::Previous(bool evaluateLiquid) {
  if (Node() <= 1) return;
  if (ParseNumber(FormatNumber(ShownOxideTotal(), "###.000")).value_or(0) != 100) Recalc(evaluateLiquid);
  m_.fields.ViewNodeForm.ViewedNode -= 1;
  UpdateViewNode(m_);
}

// A valid number in the text also becomes the viewed node; one out of range leaves the node as it
// was and returns that.
int ViewNodeEditor::NodeFromText(const std::string& text) {
  const double r = std::nearbyint(TextValue(text));
  int& n = m_.fields.ViewNodeForm.ViewedNode;
  if (r >= 1 && r <= m_.col.NumNodes) n = static_cast<int>(r);
  return n;
}

void ViewNodeEditor::Interpolate(const std::string& nodeText) {
  const int n = NodeFromText(nodeText);
  // An end node has a neighbour on one side only, so it is extrapolated. The qualified names are
  // needed because the member Interpolate hides the free function.
  if (n == 1 || n == m_.col.NumNodes)
    zelvane::Extrapolate(m_, n);
  else
    zelvane::Interpolate(m_, n);
}

void ViewNodeEditor::UseNext(const std::string& nodeText) {
  const int n = NodeFromText(nodeText);
  if (n == m_.col.NumNodes) return;
  int source = n + 1;
  UseNextPrevious(m_, n, source);
}

void ViewNodeEditor::UsePrevious(const std::string& nodeText) {
  const int n = NodeFromText(nodeText);
  if (n == 1) return;
  int source = n - 1;
  UseNextPrevious(m_, n, source);
}

}  // namespace zelvane::ui

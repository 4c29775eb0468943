/*
 * Turns the column's current and initial profiles into display lists (frames, boxes, lines, texts)
 * for four graph panes, and turns a mouse position in a pane back into a node and values.
 * PlotResults sizes the shared scratch profiles and calls PlotPane for each pane, which fills them
 * for the chosen graph or hands over to a drawing with its own data. Each drawing settles its
 * limits first, writes them back to the form's limit boxes, and adds shapes only if the axis is
 * usable. List order matters, because later shapes are meant to lie over earlier ones.
 * MouseReadout relies on the frame and node unit the last drawing left in the pane.
 */
#include "driver/graph_display.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

#include "files/text_forms.h"
#include "state/active_phase_set.h"
#include "state/column_arrays.h"
#include "state/model.h"

namespace zelvane {
namespace {

// Profiles, limits and shapes are all held in single precision, so a test such as a value being
// equal to a limit compares numbers rounded the same way.
float Sng(double v) { return static_cast<float>(v); }

// Palette of 16 colours by index (its yellow drawn as kPaneYellow).
Rgb Palette(int i) {
  // The index is not checked: callers must pass 0 to 15, which the entries of the two palette
  // tables below keep to.
  static constexpr Rgb kPalette[16] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                                       {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                                       {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                       {255, 0, 0},     {255, 0, 255}, kPaneYellow,   {255, 255, 255}};
  return kPalette[i];
}
// Indexed by phase slot 1 to 10; entry 0 only fills the place so that the slot number can be used
// directly.
constexpr int kSlotPalette[11] = {0, 0, 1, 14, 2, 3, 5, 8, 10, 9, 12};
constexpr int kPhasePalette[14] = {0, 0, 1, 14, 2, 3, 5, 8, 10, 14, 13, 6, 9, 12};
constexpr Rgb kGasColour[7] = {{0, 0, 0},   {0, 0, 255},   {0, 255, 0}, {255, 0, 0},
                               kPaneYellow, {125, 0, 125}, {0, 0, 0}};

// The types whose autoscale leaves out nodes without the quantity.
bool SolidQuantityType(int type) {
  return type == graph::BulkDcoef || type == graph::TraceSolid || type == graph::MgSolid ||
         type == graph::DensitySolid;
}

// Molar Mg number of a composition row (MgO oxide 8, FeO oxide 6).
double MgNumber(const Array2<double>& ox, int n, const Array1<double>& mw) {
  // Weights become moles before the ratio is taken: 40 of MgO at 40 g/mol is 1 mole, 24 of FeO at
  // 72 g/mol is 1/3, giving 0.75. With both oxides 0 the ratio would be 0/0, so callers test for
  // that first.
  const double mg = ox(n, 8) / mw(8);
  return mg / (ox(n, 6) / mw(6) + mg);
}

// Liquid volume fraction of the pile part of the pile-top node.
double PileFraction(double pileTop, int topNode, double spacing) {
  // The share of the top node's cell that lies below the pile top. With a pile top of 250, node 3
  // and a spacing of 100 it is (250 - 200) / 100 = 0.5. The small floor keeps the callers'
  // division by it finite when the pile top is at or below the cell's foot. The spacing must not
  // be 0.
  double f = (pileTop - (topNode - 1) * spacing) / spacing;
  if (f < 0.00001) f = 0.00001;
  return f;
}

}  // namespace

// The result is the 1-based position in kGraphNames, so the graph:: constants must keep the order
// of that list. An unknown name gives 0, which plots as two flat zero profiles.
int GraphTypeOf(const std::string& name) {
  for (int i = 0; i < static_cast<int>(kGraphNames.size()); ++i)
    if (name == kGraphNames[i]) return i + 1;
  return 0;
}

// The frames themselves are left as they are; frameCount 0 and drawn false are what mark them as
// stale. nodeUnit must go back to 1 because the deformation graph sets it to the node spacing.
void PaneDisplay::Clear() {
  drawn = false;
  frameCount = 0;
  boxes.clear();
  lines.clear();
  texts.clear();
  nodeUnit = 1.0;
}

// A nonzero value of magnitude up to and including 0.1 is written in scientific form, so a small
// limit keeps its digits; 0 itself stays in fixed form.
std::string LimitText(float v) {
  return FormatNumber(v, v != 0.0f && std::fabs(v) <= 0.1f ? "scientific" : "fixed");
}

// Returns the number rewritten in the form used for limits, or nothing if the text is no finite
// number. Here 0.1 itself is still written in fixed form.
std::optional<std::string> ValidateScaleText(const std::string& text) {
  const std::optional<double> v = ParseNumber(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return FormatNumber(*v, std::fabs(*v) < 0.1 && *v != 0.0 ? "scientific" : "fixed");
}

GraphPlotter::GraphPlotter() {
  // Entries 0 to 3 are the lower limits of panes 1 to 4 and entries 4 to 7 the upper ones. The
  // range 0 to 1 serves until a box has held a readable number.
  for (int i = 0; i < 4; ++i) {
    lastGood_[i] = 0.0f;
    lastGood_[i + 4] = 1.0f;
  }
}

std::pair<float, float> GraphPlotter::ManualLimits(const MainFormFields& f, int p) {
  // Pane p has its lower limit in box p and its upper limit in box p + 4. Unreadable text leaves
  // the last good value in force instead of failing.
  for (int box : {p, p + 4}) {
    const std::optional<double> v = ParseNumber(f.tbInput(box));
    // The magnitude bound comes before the narrowing, since a larger double would not fit in a
    // float.
    if (v && std::isfinite(*v) && std::fabs(*v) <= 3.4e38) lastGood_[box - 1] = Sng(*v);
  }
  return {lastGood_[p - 1], lastGood_[p + 3]};
}

// Both boxes are rewritten even when the result is false. Callers must then return before setting
// drawn, which leaves the pane cleared.
bool GraphPlotter::WriteBack(MainFormFields& f, int p, float L, float U) {
  f.tbInput(p) = LimitText(L);
  f.tbInput(p + 4) = LimitText(U);
  // An axis of zero width (manual limits both 0) or without finite ends
  // cannot be given user coordinates: the pane stays empty.
  return L != U && std::isfinite(L) && std::isfinite(U);
}

bool GraphPlotter::PlotResults(Model& m) {
  const int N = m.col.NumNodes;
  // A profile needs two nodes for one segment. On this return the panes keep whatever they held
  // before.
  if (N <= 1) return false;
  MainFormFields& f = m.fields.MainForm;
  // Oxide 1 and trace element 1 stand in when the selected text matches no name.
  int o = 1, t = 1;
  for (int i = 1; i <= 15; ++i)
    if (f.comboOxideSelect.Text() == m.db.species.OxideName(i)) {
      o = i;
      break;
    }
  for (int i = 1; i <= 40; ++i)
    if (f.comboTraceSelect.Text() == m.db.phases.TraceSymbol(i)) {
      t = i;
      break;
    }
  // Index 0 is unused so that nodes count from 1. The sizing has to come before PlotPane, which
  // only refills these arrays.
  cur_.assign(N + 1, 0.0f);
  ini_.assign(N + 1, 0.0f);
  for (int p = 1; p <= 4; ++p) PlotPane(m, p, o, t);
  return true;
}

void GraphPlotter::PlotPane(Model& m, int p, int o, int t) {
  const ColumnState& c = m.col;
  const InitProfile& in = m.init;
  const MainFormFields& f = m.fields.MainForm;
  const int N = c.NumNodes;
  PaneDisplay& d = panes_[p - 1];
  d.Clear();
  std::fill(cur_.begin(), cur_.end(), 0.0f);
  std::fill(ini_.begin(), ini_.end(), 0.0f);
  unit_.clear();
  auto& [curCopy, iniCopy] = curveCopies_[p - 1];
  // Zeroed before the early returns below, so a pane with a drawing of its own leaves flat copies
  // and an empty unit rather than those of its former graph.
  curCopy.assign(N + 1, 0.0f);
  iniCopy.assign(N + 1, 0.0f);
  units_[p - 1].clear();

  const int type = GraphTypeOf(f.GraphSelect(p));
  if (type == graph::MassPhases || type == graph::MineralCompositions || type == graph::MassGasComponents) {
    FixedRangeDrawing(m, p, type);
    return;
  }
  // Without slabs, or with the farfield skipped, control falls through to the ordinary temperature
  // profile, whose unit text then says that the farfield is not active.
  if (type == graph::TemperatureFarfield) {
    const int slabs = FarfieldSlabs(MiscFarfield(m.fields).Thickness);
    if (slabs > 0 && f.chkSkipFarfield != kChecked) {
      FarfieldDrawing(m, p, slabs);
      return;
    }
  }

  const auto& mw = m.db.species.OxideMW;
  const double NS = c.NodeSpacing;
  for (int n = 1; n <= N; ++n) {
    double a = 0.0, b = 0.0;
    switch (type) {
      case graph::Temperature:
      case graph::TemperatureFarfield:
        a = c.Temperature(n) - 273.15;
        b = m.col.InitialTemperature(n) - 273.15;
        break;
      case graph::Pressure:
        a = b = c.Pressure(n);
        break;
      case graph::LiquidFraction:
        a = c.FLiq(n);
        b = in.InitFLiq(n);
        // The node's value is an average over the whole cell, while its solids are taken to lie in
        // the pile part only. With FLiq 0.7 and half the cell filled, the pile part has 1 - 0.3 /
        // 0.5 = 0.4. Current and initial profiles each use their own top node and pile top.
        if (f.optionCompact && NS != 0.0) {
          if (n == c.TopNode) a = 1.0 - (1.0 - c.FLiq(n)) / PileFraction(c.PileTop, c.TopNode, NS);
          if (n == m.run.TopNode0) b = 1.0 - (1.0 - in.InitFLiq(n)) / PileFraction(m.run.PileTop0, n, NS);
        }
        break;
      case graph::MassGas:
        a = c.MassGas(n);
        b = in.InitMassGas(n);
        break;
      case graph::OxideLiquid:
        a = c.LiqOxide(n, o);
        b = in.InitLiqOxide(n, o);
        break;
      case graph::OxideSolid:
        a = c.SolidOxide(n, o);
        b = in.InitSolidOxide(n, o);
        break;
      case graph::OxideBulk:
        a = c.BulkOxide(n, o);
        b = c.InputBulkOxide(n, o);
        break;
      case graph::TraceLiquid:
        a = c.TraceLiq(n, t);
        b = in.InitTraceLiq(n, t);
        break;
      case graph::TraceSolid:
        a = c.TraceSolid(n, t);
        b = in.InitTraceSolid(n, t);
        break;
      case graph::TraceGas:
        a = c.TraceGas(n, t);
        b = in.InitTraceGas(n, t);
        break;
      case graph::TraceBulk:
        a = c.TraceBulk(n, t);
        b = c.TraceBulkInit(n, t);
        break;
      case graph::BulkDcoef:
        // A node without the element in its liquid keeps 0 in both profiles, which avoids the
        // division and lets the autoscale pass over it.
        if (c.TraceLiq(n, t) > 0.0) a = b = c.TraceSolid(n, t) / c.TraceLiq(n, t);
        break;
      case graph::MgLiquid:
        // The continue belongs to the node loop, not the switch, so it also skips the two
        // assignments after the switch.
        if (c.LiqOxide(n, 8) == 0.0 && c.LiqOxide(n, 6) == 0.0) continue;  // both stay 0
        a = MgNumber(c.LiqOxide, n, mw);
        b = in.InitMgLiq(n);
        break;
      case graph::MgSolid:
        // If either oxide is 0 the value stays 0, so a solid with MgO but no FeO plots as 0 and
        // not as 1.
        if (c.SolidOxide(n, 8) != 0.0 && c.SolidOxide(n, 6) != 0.0) a = MgNumber(c.SolidOxide, n, mw);
        b = in.InitMgSolid(n);
        break;
      case graph::MgBulk:
        if (c.BulkOxide(n, 8) != 0.0 && c.BulkOxide(n, 6) != 0.0) a = MgNumber(c.BulkOxide, n, mw);
        b = in.InitMgBulk(n);
        break;
      case graph::DensityLiquidSolid:
        // This graph has no initial profile: the second array carries the liquid, which is why the
        // unit text explains the red curve.
        a = c.SolidDensity(n) * 0.1;
        b = c.LiqDensity(n) * 0.1;
        break;
      case graph::DensityLiquid:
        a = c.LiqDensity(n) * 0.1;
        b = in.InitLiqDensity(n) * 0.1;
        break;
      case graph::DensitySolid:
        a = c.SolidDensity(n) * 0.1;
        b = in.InitSolidDensity(n) * 0.1;
        break;
      case graph::DensityBulk:
        // Densities are weighted by liquid fraction: 0.2 liquid at 27 and 0.8 solid at 33 give
        // 31.8, shown as 3.18 g/cm3.
        a = b = ((1.0 - c.FLiq(n)) * c.SolidDensity(n) + c.FLiq(n) * c.LiqDensity(n)) * 0.1;
        break;
      case graph::Viscosity:
        // The logarithm of a viscosity that is not positive is not taken.
        if (c.LiqViscosity(n) > 0.0) a = std::log(c.LiqViscosity(n)) * 0.4342;
        if (in.InitLiqViscosity(n) > 0.0) b = std::log(in.InitLiqViscosity(n)) * 0.4342;
        break;
      case graph::LogFO2:
        a = c.LogFO2(n);
        b = in.InitLogFO2(n);
        break;
      case graph::EntropyLiquid:
        // The density serves as the test for the phase being present; where its magnitude is 1 or
        // less the entropy is plotted as 0.
        if (std::fabs(c.LiqDensity(n)) > 1.0) a = c.SLiq(n);
        if (std::fabs(in.InitLiqDensity(n)) > 1.0) b = in.InitSLiq(n);
        break;
      case graph::EntropySolid:
        if (std::fabs(c.SolidDensity(n)) > 1.0) a = c.SSolid(n);
        if (std::fabs(in.InitSolidDensity(n)) > 1.0) b = in.InitSSolid(n);
        break;
      case graph::EntropyGas:
        if (std::fabs(c.RhoGas(n)) > 1.0) a = c.SGas(n);
        break;
      case graph::EntropyBulk:
        a = c.STotal(n);
        b = in.InitSTotal(n);
        break;
      case graph::VelocityLiquidSolid:
        // There are 86400 seconds in a day, so a stored 0.0001 is shown as 8.64 cm/day. The
        // solid's velocity takes the place of the initial profile.
        a = c.VLiquid(n) * 86400.0;
        b = c.VSolid(n) * 86400.0;
        break;
      case graph::Fluidization:
        a = c.FluidizationRatio(n);
        break;
      case graph::MatrixDeformation:
        if (n == 1) {
          if (c.GridPoint(1) != 0.0) a = 100.0 * (c.GridPoint(1) / NS - 1.0);
        } else if (c.GridPoint(n) != 0.0) {
          // Strain of the cell between two grid points against the nominal spacing: points at 200
          // and 295 with a spacing of 100 give -5 %. Node 1 is measured from 0. Tiny values are
          // set to 0 so that rounding noise does not stretch the autoscale.
          a = 100.0 * ((c.GridPoint(n) - c.GridPoint(n - 1)) / NS - 1.0);
          if (std::fabs(a) < 1e-5) a = 0.0;
        }
        break;
      case graph::DVCorrection:
        a = c.dVCorrection(n);
        break;
      default:
        break;  // a name that is none of the graphs: both profiles stay 0
    }
    cur_[n] = Sng(a);
    ini_[n] = Sng(b);
  }
  switch (type) {
    case graph::Temperature:
      unit_ = "\u00b0C";
      break;
    case graph::TemperatureFarfield:
      unit_ = "\u00b0C - (Farfield not active)";
      break;
    case graph::Pressure:
      unit_ = "Bars";
      break;
    case graph::MassGas:
      unit_ = "wt. %";
      break;
    case graph::OxideLiquid:
    case graph::OxideSolid:
    case graph::OxideBulk:
      unit_ = m.db.species.OxideName(o);
      break;
    case graph::TraceLiquid:
    case graph::TraceSolid:
    case graph::TraceGas:
    case graph::TraceBulk:
    case graph::BulkDcoef:
      unit_ = m.db.phases.TraceSymbol(t);
      break;
    case graph::DensityLiquidSolid:
      unit_ = "g/cm3; red = liquid";
      break;
    case graph::DensityLiquid:
    case graph::DensitySolid:
    case graph::DensityBulk:
      unit_ = "g/cm3";
      break;
    case graph::Viscosity:
      unit_ = "log (Poise)";
      break;
    case graph::LogFO2:
      unit_ = "log bars";
      break;
    case graph::EntropyLiquid:
    case graph::EntropySolid:
    case graph::EntropyGas:
    case graph::EntropyBulk:
      unit_ = "J/g-C";
      break;
    case graph::VelocityLiquidSolid:
      unit_ = "cm/day, red = V(solid)";
      break;
    case graph::Fluidization:
    case graph::DVCorrection:
      unit_ = "Dimensionless";
      break;
    case graph::MatrixDeformation:
      unit_ = "% Deformation";
      break;
    default:
      break;
  }
  // The copies must be taken before CommonDrawing, which shifts values lying on an axis limit.
  std::copy(cur_.begin(), cur_.end(), curCopy.begin());
  std::copy(ini_.begin(), ini_.end(), iniCopy.begin());
  units_[p - 1] = unit_;
  CommonDrawing(m, p, type);
}

void GraphPlotter::CommonDrawing(Model& m, int p, int type) {
  const ColumnState& c = m.col;
  MainFormFields& f = m.fields.MainForm;
  PaneDisplay& d = panes_[p - 1];
  const int N = c.NumNodes;
  const double NS = c.NodeSpacing;
  float L, U;
  if (f.chkAutoScale(p) == kChecked) {
    L = U = cur_[1];
    const bool skipEmpty = SolidQuantityType(type);
    for (int i = 2; i <= N; ++i) {
      // An absent quantity is stored as 0; counting it would drag the range down to 0 and flatten
      // the real curve.
      if (skipEmpty && cur_[i] == 0.0f && ini_[i] == 0.0f) continue;
      if (cur_[i] > U) U = cur_[i];
      if (ini_[i] > U) U = ini_[i];
      if (cur_[i] < L) L = cur_[i];
      if (ini_[i] < L) L = ini_[i];
    }
    // A practically flat curve at 0 or at 1 gets the range 0 to 1, since the relative margins
    // below would leave it little or no width.
    if (std::fabs(U - L) < 0.0001f && (L == 0.0f || U == 1.0f)) {
      L = 0.0f;
      U = 1.0f;
    }
    // The margins are relative to each limit's magnitude, not to the range: 1000 to 1200 becomes
    // 990 to 1236.
    L = Sng(L - 0.01 * std::fabs(L));
    U = Sng(U + 0.03 * std::fabs(U));
    if (type == graph::LiquidFraction) {
      L = 0.0f;
      U = 1.0f;
    }
  } else {
    std::tie(L, U) = ManualLimits(f, p);
    // Equal manual limits are spread by 3 %, so 5 and 5 become 5 and 5.15. Two zeros stay equal
    // and are turned down by WriteBack.
    if (L == U) U = Sng(1.03 * U);
  }
  if (!WriteBack(f, p, L, U)) return;
  d.drawn = true;
  d.frames[0] = {L, static_cast<float>(N), U, 1.0f};
  d.frameCount = 1;

  // Points on a limit move inward by 1 % of the range so that the curve does not vanish into the
  // frame: on an axis from 0 to 100, 0 becomes 1 and 100 becomes 99. This changes the shared
  // profiles, and a 0 on the limit no longer counts as 0 in the tests below.
  for (int i = 1; i <= N; ++i) {
    for (float* v : {&cur_[i], &ini_[i]}) {
      if (*v == L) *v = Sng(*v + 0.01 * (U - L));
      if (*v == U) *v = Sng(*v - 0.01 * (U - L));
    }
  }

  auto line = [&d](int frame, double x1, double y1, double x2, double y2, Rgb colour) {
    d.lines.push_back({frame, Sng(x1), Sng(y1), Sng(x2), Sng(y2), colour});
  };

  if (type != graph::MatrixDeformation) {
    const bool step = type == graph::LiquidFraction && NS != 0.0;
    const int top0 = m.run.TopNode0, top = c.TopNode;
    const double h0 = step ? m.run.PileTop0 / NS : 0.0, h = step ? c.PileTop / NS : 0.0;
    // One segment of a profile, with the pile-top step of "Liquid Fraction".
    auto segment = [&](const std::vector<float>& v, int i, int topNode, double height, Rgb colour) {
      // With a pile top at 2.5 node spacings and top node 3, segment 3 ends at height 2.5 instead
      // of 3. Segment 4 then starts at 2.5 with its own value, so the curve jumps at the pile top
      // rather than sloping across it.
      double x1 = v[i - 1], y1 = i - 1, y2 = i;
      if (step && i == topNode) y2 = height;
      if (step && i - 1 == topNode) {
        x1 = v[i];
        y1 = height;
      }
      line(0, x1, y1, v[i], y2, colour);
    };
    for (int i = 2; i <= N; ++i) {
      // From node 3 up a value of 0 draws no segment. The initial curve is added before the
      // current one, so black lies over red.
      if (!(ini_[i] == 0.0f && i >= 3)) segment(ini_, i, top0, h0, kRed);
      if (!(cur_[i] == 0.0f && i >= 3)) segment(cur_, i, top, h, kBlack);
    }
    // The step grows with the column and keeps the ticks below 20: 100 nodes give a tick at every
    // 6th node.
    const int s = N / 20 + 1;
    for (int j = s; j <= N; j += s) line(0, L, j, L + 0.015 * (U - L), j, kBlack);
    f.lblTick = std::to_string(s) + " nodes";
  }
  if (!unit_.empty())
    d.texts.push_back({0, Sng(L + 0.05 * (U - L)), static_cast<float>(N - 2), unit_, kBlack});
  if (f.optionCompact && NS != 0.0) {
    if (c.TopNode > 1) line(0, L, c.PileTop / NS, U, c.PileTop / NS, kGraphBlue);
    if (m.run.BottomNode > 1) line(0, L, m.run.BottomNode - 1, U, m.run.BottomNode - 1, kBlack);
    line(0, L, m.run.InitTop / NS, L + 0.1 * (U - L), m.run.InitTop / NS, kRed);
  }
  if (type == graph::MatrixDeformation && NS != 0.0) {
    // A second frame measures height in length instead of nodes, because grid points are no longer
    // evenly spaced. nodeUnit must change with it, as MouseReadout divides the height by it to
    // find the node.
    d.frames[1] = {L, Sng(N * NS), U, Sng(NS)};
    d.frameCount = 2;
    d.nodeUnit = NS;
    const int s = N / 30 + 1;
    for (int j = s; j <= N; j += s) line(1, L, c.GridPoint(j), U, c.GridPoint(j), kGraphGreen);
    for (int i = 2; i <= N; ++i) {
      line(1, ini_[i], c.GridPoint(i), ini_[i - 1], c.GridPoint(i - 1), kRed);
      if (c.GridPoint(i) != 0.0) line(1, cur_[i], c.GridPoint(i), cur_[i - 1], c.GridPoint(i - 1), kBlack);
    }
  }
}

void GraphPlotter::FixedRangeDrawing(Model& m, int p, int type) {
  const ColumnState& c = m.col;
  const InitProfile& in = m.init;
  MainFormFields& f = m.fields.MainForm;
  PaneDisplay& d = panes_[p - 1];
  const int N = c.NumNodes;
  const double NS = c.NodeSpacing;
  float mn, mx;
  if (f.chkAutoScale(p) == kChecked) {
    mn = 0.0f;
    // The extra 1 % keeps the curve of the summed gas species, which can reach 100, off the right
    // edge.
    mx = type == graph::MassGasComponents ? 101.0f : 100.0f;
  } else {
    std::tie(mn, mx) = ManualLimits(f, p);
    if (mx != 0.0f && mn == mx) mx = Sng(mx * 1.05);
  }
  if (!WriteBack(f, p, mn, mx)) return;
  d.drawn = true;
  d.frames[0] = {mn, static_cast<float>(N), mx, 1.0f};
  d.frameCount = 1;
  auto line = [&d](double x1, double y1, double x2, double y2, Rgb colour) {
    d.lines.push_back({0, Sng(x1), Sng(y1), Sng(x2), Sng(y2), colour});
  };
  auto text = [&d](double x, double y, std::string s, Rgb colour) {
    d.texts.push_back({0, Sng(x), Sng(y), std::move(s), colour});
  };
  auto pileMarkers = [&] {
    // Both the pile top and the initial top are divided by the spacing below.
    if (NS == 0.0) return;
    if (c.TopNode > 1) line(mn, c.PileTop / NS, mx, c.PileTop / NS, kGraphBlue);
    if (m.run.BottomNode > 1) line(mn, m.run.BottomNode - 1, mx, m.run.BottomNode - 1, kBlack);
    if (f.optionCompact) line(mn, m.run.InitTop / NS, 0.1 * mx, m.run.InitTop / NS, kRed);
  };

  if (type == graph::MassPhases) {
    const bool settling = m.fields.MiscForm.optionBottomAccum;
    // The pile part of the top node: the segment ends at the pile top, with
    // the node's masses rescaled to the solids of its pile part.
    auto topSegment = [&](const Array2<double>& pm, int n, int j, double pileTop, int topNode, double fliq,
                          double solidRho, double liqRho, Rgb colour) {
      // Stays 0 when the pile does not reach into this cell or the node holds no solids, so the
      // segment then runs to the left at 0.
      double s = 0.0;
      const double dz = pileTop - (topNode - 1) * NS;
      if (dz > 0.0 && NS != 0.0) {
        double fr = dz / NS;
        if (fr < 1e-5) fr = 1e-5;
        // The masses are rescaled so that slot 10 becomes the weight percent of solids in the pile
        // part. With fliq 0.7, fr 0.5 and densities 33 and 27, FL is 0.4, rho is 30.6 and slot 10
        // ends at 100 * 0.6 * 33 / 30.6 = 64.7.
        const double FL = 1.0 - (1.0 - fliq) / fr;
        const double rho = (1.0 - FL) * solidRho + FL * liqRho;
        if (rho != 0.0 && pm(n, 10) != 0.0) s = 100.0 * (1.0 - FL) * solidRho / rho / pm(n, 10);
      }
      line(pm(n - 1, j), n - 1, s * pm(n, j), NS != 0.0 ? pileTop / NS : 0.0, colour);
    };
    const Array2<double>& PM = c.PhaseMass;
    const Array2<double>& IPM = in.InitPhaseMass;
    const int top0 = m.run.TopNode0, top = c.TopNode;
    // Going from slot 10 down puts the lower slots' lines on top where curves coincide. A slot
    // with no phase assigned is passed over.
    for (int j = 10; j >= 1; --j) {
      const int phase = c.PhaseOrder(j);
      if (phase <= 0) continue;
      const Rgb colour = Palette(kSlotPalette[j]);
      for (int n = 2; n <= N; ++n) {
        if (n == 2 || (IPM(n, 10) > 0.0 && (n != top0 || !settling)))
          line(IPM(n - 1, j), n - 1, IPM(n, j), n, kRed);
        else if (IPM(n, 10) != 0.0 && n == top0 && settling)
          topSegment(IPM, n, j, m.run.PileTop0, top0, in.InitFLiq(n), in.InitSolidDensity(n),
                     in.InitLiqDensity(n), kRed);
        // The first segment is drawn whatever the masses are. Under settling the top node is left
        // to topSegment, which ends at the pile top instead of the node.
        if (n == 2 || (PM(n, 10) != 0.0 && (n != top || !settling)))
          line(PM(n - 1, j), n - 1, PM(n, j), n, colour);
        else if (PM(n, j) != 0.0 && n == top && n != N)
          topSegment(PM, n, j, c.PileTop, top, c.FLiq(n), c.SolidDensity(n), c.LiqDensity(n), colour);
      }
      if (phase <= m.db.phases.PhaseAbbrev.Upper())
        text(0.85 * std::fabs(mx - mn), (N - 1) - 0.05 * j * N, PhaseAbbrev(m.ws, phase), colour);
    }
    pileMarkers();
  } else if (type == graph::MineralCompositions) {
    // Counts only the curves really drawn, so the legend has no gaps for absent phases.
    int labels = 0;
    for (int k = 1; k <= 13; ++k) {
      const Rgb colour = Palette(kPhasePalette[k]);
      bool drawn = false;
      for (int n = 2; n <= N; ++n) {
        // Both ends must hold the phase, so a curve breaks at a node without it instead of
        // dropping to 0.
        if (c.PhaseComp(n, k) > 0.0 && c.PhaseComp(n - 1, k) > 0.0) {
          line(c.PhaseComp(n - 1, k), n - 1, c.PhaseComp(n, k), n, colour);
          drawn = true;
        }
      }
      if (drawn) {
        text(0.8 * std::fabs(mx - mn), (N - 1) - 0.05 * labels * N, "% " + m.db.phases.EndMemberAbbrev(k, 1),
             colour);
        ++labels;
      }
    }
    pileMarkers();
  } else {
    const int species = NumEndMembers(m.ws, 29);
    static constexpr double kLineHeight[7] = {0, 0.95, 0.90, 0.85, 0.80, 0.75, 0.70};
    const int rows = species > 3 ? 6 : 3;
    for (int r = 1; r <= rows; ++r) {
      line(5, kLineHeight[r] * N, 15, kLineHeight[r] * N, kGasColour[r]);
      std::string label = m.db.phases.EndMemberAbbrev(29, r);
      if (r == 1) label += " (wt. %)";
      text(20, (kLineHeight[r] + 0.02) * N, std::move(label), kBlack);
    }
    const int stored = c.GasCompMass.Upper(2);
    // The bound keeps within the species the gas phase has, the columns stored and the entries of
    // the colour table.
    for (int sp = 1; sp <= std::min({species, stored, 6}); ++sp) {
      for (int n = 2; n <= N; ++n) {
        if (!(c.MassGas(n) > 0.0)) continue;
        double a = 0.0, b = 0.0;
        // Curves are cumulative: species of 60, 30 and 10 % are drawn at 60, 90 and 100, and the
        // gap between neighbouring curves is one species' share.
        for (int k = 1; k <= sp; ++k) {
          a += c.GasCompMass(n, k);
          b += c.GasCompMass(n - 1, k);
        }
        // If one of the two nodes has no gas composition, the other's sum is used for both ends,
        // giving a vertical segment rather than a slope to 0.
        if (a == 0.0) a = b;
        if (b == 0.0) b = a;
        line(b, n - 1, a, n, kGasColour[sp]);
      }
    }
  }
}

void GraphPlotter::FarfieldDrawing(Model& m, int p, int slabs) {
  const ColumnState& c = m.col;
  MainFormFields& f = m.fields.MainForm;
  PaneDisplay& d = panes_[p - 1];
  const int N = c.NumNodes;
  // The temperature array reaches beyond nodes 1 to N into the farfield, so its own bounds set the
  // height of the pane.
  const int lb = c.Temperature.Lower(), ub = c.Temperature.Upper();
  auto T = [&](int k) { return Sng(c.Temperature(k) - 273.15); };
  auto I = [&](int k) {
    const auto& it = c.InitialTemperature;
    // The initial temperatures may cover a smaller range than the current ones; an index outside
    // it reads as 0 rather than out of bounds.
    return k >= it.Lower() && k <= it.Upper() ? Sng(it(k) - 273.15) : 0.0f;
  };
  float mn, mx;
  if (f.chkAutoScale(p) == kChecked) {
    mn = mx = T(1);
    for (int k = lb; k <= ub; ++k) {
      if (T(k) > mx) mx = T(k);
      if (I(k) > mx) mx = I(k);
      if (T(k) < mn) mn = T(k);
      if (I(k) < mn) mn = I(k);
    }
    if (std::fabs(mx - mn) < 1.0f && (mn == 0.0f || mx == 1.0f)) {
      mn = 0.0f;
      mx = 1.0f;
    }
    mn = Sng(mn - 0.05 * std::fabs(mn));
    mx = Sng(mx + 0.05 * std::fabs(mx));
  } else {
    std::tie(mn, mx) = ManualLimits(f, p);
    if (mn == mx) mx = Sng(mx * 1.05);
  }
  // Applied to manual limits as well, and before WriteBack, so the boxes show the range really
  // drawn.
  if (mn < 0.0f) mn = 0.0f;
  if (mx > 1400.0f) mx = 1400.0f;
  if (!WriteBack(f, p, mn, mx)) return;
  d.drawn = true;
  d.frames[0] = {mn, static_cast<float>(ub), mx, static_cast<float>(lb)};
  d.frameCount = 1;
  // Grey covers the whole pane with a margin of 10, then white is laid over nodes 1 to N. In the
  // other order the column would be hidden.
  d.boxes.push_back({0, Sng(mn - 10.0), Sng(lb - 10.0), Sng(mx + 10.0), Sng(ub + 10.0), kGraphGrey});
  d.boxes.push_back({0, Sng(mn - 10.0), 1.0f, Sng(mx + 10.0), static_cast<float>(N), kWhite});
  for (int k = lb + 1; k <= ub; ++k)
    d.lines.push_back({0, I(k - 1), static_cast<float>(k - 1), I(k), static_cast<float>(k), kRed});
  for (int k = lb + 1; k <= ub; ++k)
    d.lines.push_back({0, T(k - 1), static_cast<float>(k - 1), T(k), static_cast<float>(k), kBlack});
  d.texts.push_back({0, Sng(mn + 0.05 * (mx - mn)), static_cast<float>((slabs + 1) * N - 2 * (slabs + 2)),
                     "\u00b0C", kBlack});
  const int s = N / 20 + 1;
  for (int k = s; k <= N; k += s)
    d.lines.push_back(
        {0, mn, static_cast<float>(k), Sng(mn + 0.015 * (mx - mn)), static_cast<float>(k), kBlack});
}

// Maps a point given in the pane's user coordinates through its last frame. Nothing is returned
// for an undrawn pane, an unreadable limit or length, or a frame without extent.
std::optional<std::string> MouseReadout(const PaneDisplay& pane, int numNodes, const std::string& minText,
                                        const std::string& maxText, const std::string& lengthText, double x,
                                        double y) {
  if (!pane.drawn || numNodes < 1) return std::nullopt;
  const std::optional<double> lb = ParseNumber(minText), ub = ParseNumber(maxText),
                              H = ParseNumber(lengthText);
  if (!lb || !ub || !H) return std::nullopt;
  const GraphFrame& fr = pane.LastFrame();
  const double W = fr.right - fr.left, D = fr.bottom - fr.top;
  if (W == 0.0 || D == 0.0 || pane.nodeUnit == 0.0) return std::nullopt;
  // The limits come from the texts passed in, so the value follows the boxes rather than the
  // frame's own ends.
  const float value = Sng(*lb + (*ub - *lb) * (x - fr.left) / W);
  // The level is the full length at the frame's top and 0 at its bottom.
  const float level = Sng(*H - *H * (y - fr.top) / D);
  // Rounds to the nearest node: with a node unit of 100, a height of 260 gives node 3. The finite
  // test must precede the clamp and the conversion to int, since neither deals with a NaN.
  double node = std::floor(y / pane.nodeUnit + 0.5);
  if (!std::isfinite(node) || !std::isfinite(value) || !std::isfinite(level)) return std::nullopt;
  node = std::clamp(node, 1.0, static_cast<double>(numNodes));
  auto general = [](float v) {
    char buf[32];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, 7);
    // to_chars writes no terminating zero, so the string is built up to the end pointer it
    // returns.
    std::string s(buf, r.ptr);
    for (char& ch : s)
      if (ch == 'e') ch = 'E';
    return s;
  };
  return "Node: " + std::to_string(static_cast<int>(node)) + "  X: " + general(value) +
         "  Y: " + general(level);
}

}  // namespace zelvane

// What the four profile panes of the main window show, computed without any
// window.
//
// `PlotResults` turns the model state and the pane controls of the field
// store (graph type, oxide and trace selections, limit boxes, autoscale
// boxes) into one display list per pane: line segments, filled boxes and
// texts in the pane's user coordinates, plus the limits it used, which it
// writes back into the limit boxes of the store, and the tick label. A
// pane widget only maps the user coordinates to its pixels and paints the
// list, so a resize repaints without recomputing anything.
//
// Values run horizontally (left end L, right end U), the node number
// vertically, node 1 on the bottom edge and node N on the top edge. The
// profiles are single-precision copies of the model's arrays, and the axis
// limits are single precision too; the write-back decides its text form on
// the single-precision limit.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "state/field_store.h"

namespace zelvane {

struct Model;

// The yellow of the multi-curve graphs (the third phase slot and its label,
// olivine's in a basalt; phases 3 and 9 of the mineral graph; the fourth gas
// species): a dark yellow, since pure yellow (255, 255, 0) all but
// vanishes on the white pane (contrast 1.07 : 1); this one stands at 3.2 : 1.
inline constexpr Rgb kPaneYellow{184, 134, 11};

// The 33 graphs each pane offers, in the order of its pick list.
inline constexpr std::array<const char*, 33> kGraphNames = {"Temperature",
                                                            "Temperature - Farfield",
                                                            "Pressure",
                                                            "Liquid Fraction",
                                                            "Mass - Phases",
                                                            "Mineral Compositions",
                                                            "Mass - Gas",
                                                            "Mass - Gas Components",
                                                            "Oxide wt % - Liquid",
                                                            "Oxide wt % - Solid",
                                                            "Oxide wt % - Bulk",
                                                            "Trace - Liquid",
                                                            "Trace - Solid",
                                                            "Trace - Gas",
                                                            "Trace - Bulk",
                                                            "Bulk Dcoef",
                                                            "Mg# - Liquid",
                                                            "Mg# - Solid",
                                                            "Mg# - Bulk",
                                                            "Density - Liquid & Solid",
                                                            "Density - Liquid",
                                                            "Density - Solid",
                                                            "Density - Bulk",
                                                            "Viscosity - Liquid",
                                                            "Log f(O2) - Liquid",
                                                            "Entropy - Liquid",
                                                            "Entropy - Solid",
                                                            "Entropy - Gas",
                                                            "Entropy - Bulk",
                                                            "Velocity - Liquid & Solid",
                                                            "V/V(fluidization)",
                                                            "Matrix Deformation",
                                                            "dV Correction"};

// The graph a name selects: 1..33 in list order, 0 for a text that is none
// of the names (compared exactly).
int GraphTypeOf(const std::string& name);

// Graph types by list position.
namespace graph {
inline constexpr int Temperature = 1, TemperatureFarfield = 2, Pressure = 3, LiquidFraction = 4,
                     MassPhases = 5, MineralCompositions = 6, MassGas = 7, MassGasComponents = 8,
                     OxideLiquid = 9, OxideSolid = 10, OxideBulk = 11, TraceLiquid = 12, TraceSolid = 13,
                     TraceGas = 14, TraceBulk = 15, BulkDcoef = 16, MgLiquid = 17, MgSolid = 18, MgBulk = 19,
                     DensityLiquidSolid = 20, DensityLiquid = 21, DensitySolid = 22, DensityBulk = 23,
                     Viscosity = 24, LogFO2 = 25, EntropyLiquid = 26, EntropySolid = 27, EntropyGas = 28,
                     EntropyBulk = 29, VelocityLiquidSolid = 30, Fluidization = 31, MatrixDeformation = 32,
                     DVCorrection = 33;
}  // namespace graph

// Colours of the panes.
inline constexpr Rgb kGraphBlue{0, 0, 255};
inline constexpr Rgb kGraphGreen{0, 125, 0};
inline constexpr Rgb kGraphGrey{225, 225, 225};

// A user-coordinate system of a pane, set by its corners: (left, top) is the
// top-left corner of the pane, (right, bottom) the bottom-right one. left
// may exceed right (a reversed axis).
struct GraphFrame {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const GraphFrame&) const = default;
};

// Every item names the frame its coordinates are in (0 or 1; only "Matrix
// Deformation" uses a second frame, the position in cm).
struct GraphLine {
  int frame = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Rgb colour;
};
struct GraphBox {
  int frame = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Rgb colour;
};
// A text, its top-left corner at (x, y); drawn at its natural size.
struct GraphText {
  int frame = 0;
  float x = 0, y = 0;
  std::string text;
  Rgb colour;
};

// The display list of one pane. Painted in order: the white background,
// the boxes, the lines, the texts.
struct PaneDisplay {
  // False: the pane shows its white background only (no redraw yet, or
  // an axis of zero width).
  bool drawn = false;
  std::array<GraphFrame, 2> frames{};
  int frameCount = 0;
  std::vector<GraphBox> boxes;
  std::vector<GraphLine> lines;
  std::vector<GraphText> texts;
  // The vertical user unit of the last frame, for the mouse read-out: 1 (node
  // numbers) or NodeSpacing (cm, "Matrix Deformation").
  double nodeUnit = 1.0;

  // Empties the lists, keeping their storage.
  void Clear();
  // The frame the mouse read-out uses: the last one set.
  const GraphFrame& LastFrame() const { return frames[frameCount > 0 ? frameCount - 1 : 0]; }
};

// The four panes and the working storage of a redraw. A redraw reuses the
// storage of the one before, so a run of any length redraws without
// allocating once the lists have their size.
class GraphPlotter {
 public:
  GraphPlotter();

  // MainForm.PlotResults: recomputes the four panes from the model and the
  // pane controls of m.fields.MainForm, rewrites the limit boxes tbInput(1..8)
  // with the limits used and lblTick with the tick spacing. With one node (or
  // none) it returns false and touches nothing.
  bool PlotResults(Model& m);

  const PaneDisplay& Pane(int p) const { return panes_.at(p - 1); }

  // The profiles of the last common drawing of pane p as computed, before the
  // edge nudge (nodes 1..N; index 0 unused); for tests.
  const std::vector<float>& CurrentCurve(int p) const { return curveCopies_.at(p - 1).first; }
  const std::vector<float>& InitialCurve(int p) const { return curveCopies_.at(p - 1).second; }
  const std::string& UnitText(int p) const { return units_.at(p - 1); }

 private:
  void PlotPane(Model& m, int p, int o, int t);
  void CommonDrawing(Model& m, int p, int type);
  void FixedRangeDrawing(Model& m, int p, int type);
  void FarfieldDrawing(Model& m, int p, int slabs);
  // The limits of the boxes of pane p; a text that is not a number gives the
  // last good limit of that box.
  std::pair<float, float> ManualLimits(const MainFormFields& f, int p);
  // Writes the limits into the boxes; false (and the pane left empty) when
  // they span no width or are not finite.
  bool WriteBack(MainFormFields& f, int p, float L, float U);

  std::array<PaneDisplay, 4> panes_;
  std::vector<float> cur_, ini_;
  std::string unit_;
  std::array<float, 8> lastGood_{};
  std::array<std::pair<std::vector<float>, std::vector<float>>, 4> curveCopies_;
  std::array<std::string, 4> units_;
};

// The text a limit gets on the write-back of a redraw: "scientific" when it
// is not 0 and at most 0.1 in magnitude (both in single precision),
// otherwise "fixed".
std::string LimitText(float v);

// The check of a typed limit (ValidateScaleInput): nullopt for a text that
// is not a number; else the text rewritten "scientific" when 0 < |v| < 0.1
// (double precision), otherwise "fixed".
std::optional<std::string> ValidateScaleText(const std::string& text);

// The mouse read-out of a pane at user point (x, y): "Node: <n>  X: <value>
// Y: <level>". The node is the one under the pointer, 1 to N (nearest node
// position, clamped to the column); the value runs from the limit box
// texts minText to maxText across the pane and the level from 0 at the
// bottom edge to the column length lengthText (m) at the top. nullopt when
// a text is not a number or the pane has no extent (the tooltip then stays).
std::optional<std::string> MouseReadout(const PaneDisplay& pane, int numNodes, const std::string& minText,
                                        const std::string& maxText, const std::string& lengthText, double x,
                                        double y);

}  // namespace zelvane

// The node viewer and editor without any window: what the "View Node" window
// shows for the node FieldStore::ViewNodeForm.ViewedNode in the chosen view,
// the checks of its five box families, the normalisation of a shown
// composition, paging and the repair buttons.
//
// The window holds no copy of the model but the ten shown phase masses: every
// Show() reads the model afresh. UpdateViewNode (driver/view_node.h) is the
// refresh: it brings the node's bulk up to date and asks the host to refresh
// the viewer, which then calls Show().
#pragma once

#include <array>
#include <string>

#include "state/model.h"
#include "ui/common/numeric_spec.h"

namespace zelvane::ui {

enum class NodeView { Bulk, Liquid, Solid, Gas };

struct ViewNodeShown {
  int node = 1;
  std::string interpolateCaption;  // "Interpolate" or "Extrapolate"
  bool usePrevious = false;        // Use prev. enabled
  bool useNext = false;            // Use next enabled
  int gasSpecies = 6;              // species present: 6, or 3 with the simple gas model
  std::array<std::string, 10>
      misc;  // node, T (C), P, S liq, S solid, densities /10, F(liq), S gas, rho gas /10
  std::array<std::string, 16> oxide;  // 1..15
  std::string oxideTotal;             // "###.000"
  bool compositionEnabled = false;    // oxide and trace boxes (bulk view: disabled)
  bool compositionReadOnly = false;   // gas view: shown, but nothing to store into
  bool normalizeEnabled = false;      // liquid and solid views
  std::array<std::string, 41> trace;  // 1..40
  std::array<std::string, 41> traceLabel;
  std::string gasMass;               // phase box 0
  std::array<bool, 11> slotShown{};  // 1..10
  std::array<std::string, 11> slotLabel, slotMass;
  std::string phaseTotal;
  std::array<std::string, 7> gas;  // 1..6 (blank beyond gasSpecies)
  std::string gasTotal;
};

class ViewNodeEditor {
 public:
  explicit ViewNodeEditor(Model& m) : m_(m) {}

  NodeView view = NodeView::Bulk;
  // The individual mass of each phase slot as last shown (1..10).
  std::array<double, 11> ShownPhaseMass{};

  int Node() const { return m_.fields.ViewNodeForm.ViewedNode; }

  // What the window shows now (a node outside the column shows node 1).
  // Updates ShownPhaseMass.
  ViewNodeShown Show();

  // The five families. tbMisc 0..9 (0 the node number: out of the column is
  // refused without a beep and the focus moves on); txtbxOxBulk 1..15 and
  // txtbxTraceBulk 1..40 store into the composition of the view (in the gas
  // view nothing is stored); tbGas 1..species; txtbxPhase 0..10 (0 the gas
  // mass; an empty box is 0).
  NumericCheck CheckMisc(int index, const std::string& text);
  NumericFieldSpec OxideSpec();
  NumericFieldSpec TraceSpec();
  NumericFieldSpec GasSpec();
  NumericCheck CheckPhase(int slot, const std::string& text);

  // Normalises the shown liquid (and re-evaluates its density, entropy and
  // viscosity) or solid composition to 100 and refreshes; nothing for a sum
  // of 0 or 100, nor in the bulk or gas view. With evaluateLiquid false (a
  // calculation goes on) the liquid is left alone.
  void Recalc(bool evaluateLiquid = true);
  // Paging: a shown liquid or solid total other than 100 is normalised first.
  void Next(bool evaluateLiquid = true);
  void Previous(bool evaluateLiquid = true);

  // The repair buttons; the node is read from the node box text.
  void Interpolate(const std::string& nodeText);
  void UseNext(const std::string& nodeText);
  void UsePrevious(const std::string& nodeText);

  // Sum of the composition the view shows (the gas view its oxides).
  double ShownOxideTotal() const;

 private:
  double& Composition(int i);
  double ShownOxide(int i) const;
  int NodeFromText(const std::string& text);
  Model& m_;
};

}  // namespace zelvane::ui

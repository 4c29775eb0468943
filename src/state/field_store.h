// The fields of the main window and the setup dialogs, without the windows.
//
// Most settings of a model live in dialog fields: box texts, check-box states
// (0 clear, 1 checked, 2 greyed), option-button states and pick-list texts.
// The run and the setup file read them at the moment of use. The field store
// holds them, so a dialog that was never shown still has its fields, and the
// windows bind to the store rather than owning the values. Every field starts
// with the value the dialog has once it is loaded (its design text, or what
// its load handler puts there).
//
// Members are named after the controls: MiscForm.tbInput(9) is the text of box
// 9 of the miscellaneous settings. The rules that run when code changes a
// control (its click handler) are model functions in state/field_rules.h.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "state/bounded_array.h"
#include "state/column_arrays.h"
#include "state/limits.h"

namespace zelvane {

// --- values of controls ----------------------------------------------------------

inline constexpr int kUnchecked = 0;
inline constexpr int kChecked = 1;
inline constexpr int kGreyed = 2;
inline bool ValidCheckState(long state) { return state >= kUnchecked && state <= kGreyed; }

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kRed{255, 0, 0};

// The text of a field that the setup file saves. The file ends a field at a
// comma and a line at a line break, so a saved text holding either would
// shift every later field of the file: such a text is refused.
class FieldText {
 public:
  FieldText() = default;
  // A design text; one that would be refused raises ModelError.
  explicit FieldText(std::string_view text);

  // Whether a text can be saved: no comma, no carriage return, no line feed.
  static bool Acceptable(std::string_view text);
  // Sets the text; a text that is not acceptable is refused (false) and the
  // field keeps its old text.
  bool Set(std::string_view text);

  const std::string& Text() const { return text_; }
  operator const std::string&() const { return text_; }
  bool operator==(const FieldText&) const = default;

 private:
  std::string text_;
};

// --- the windows -----------------------------------------------------------------

// The main window: run constraint, run options, graph selections, the run
// labels that the model writes, and its caption.
struct MainFormFields {
  MainFormFields();
  bool operator==(const MainFormFields&) const = default;

  std::string Caption = " Zelvane";

  // Run labels filled at start-up (FillRunLabels, state/run_labels.h) and
  // later by the run and the dialogs. Value labels start with their own names.
  std::string lblSteps = "lblSteps";
  std::string lblFluxRate = "lblFluxRate";
  std::string lblTStepLabel = "Time step (days):";
  std::string lblTimeStep = "lblTimeStep";
  std::string lblTTimeLable = "Total time (days):";
  std::string lblTotalTime = "lblTotalTime";
  std::string lblIteration = "lblIteration";
  std::string lblTopCoolRate = "lblTopCoolRate";
  std::string lblBottomCoolRate = "lblBottomCoolRate";
  // The last addition to the pile, "iteration/thickness": the caller of the
  // settling puts the iteration there and the settling appends "/" and the
  // thickness of the new layer (cm, "fixed").
  std::string lblLastAddition = "LblLastAddition";
  std::string txtbxLoadIteration = "0";

  // Run constraint (one of the two is set).
  bool optionInfiltrate = true;
  bool optionCompact = false;

  // Run options (check-box states). chkConstantT is not saved.
  int chkConstantT = kUnchecked;
  int chkSkipEquilibration = kUnchecked;
  int chkSkipTDiffusion = kUnchecked;
  int chkSkipMassDiffusion = kUnchecked;
  int chkSkipAdvection = kUnchecked;
  int chkSkipCompaction = kUnchecked;
  int chkSkipGas = kUnchecked;
  int chkSkipFarfield = kUnchecked;
  int chkTTop = kUnchecked;
  int chkTBottom = kUnchecked;
  int chkSkipTrace = kUnchecked;
  int chkSkipVolumeCorrection = kUnchecked;
  int chkSkipInterpolate = kChecked;
  int chkPauseOnError = kUnchecked;

  // The thirteen saved run options, in the order of the setup file.
  static constexpr std::array<int MainFormFields::*, 13> kSavedRunOptions = {
      &MainFormFields::chkSkipEquilibration,
      &MainFormFields::chkSkipTDiffusion,
      &MainFormFields::chkSkipMassDiffusion,
      &MainFormFields::chkSkipAdvection,
      &MainFormFields::chkSkipCompaction,
      &MainFormFields::chkSkipGas,
      &MainFormFields::chkSkipFarfield,
      &MainFormFields::chkTTop,
      &MainFormFields::chkTBottom,
      &MainFormFields::chkSkipTrace,
      &MainFormFields::chkSkipVolumeCorrection,
      &MainFormFields::chkSkipInterpolate,
      &MainFormFields::chkPauseOnError};

  // Graph selections: the graph type of each pane (1..4) and the selected
  // trace element and oxide, as the pick lists hold them (TraceSymbol and
  // OxideName, padded with blanks). These are the values start-up gives.
  Array1<FieldText> GraphSelect;  // (1..4)
  FieldText comboTraceSelect{"Cl"};
  FieldText comboOxideSelect{"MgO   "};
  // The panes' limit boxes: tbInput(i) the left end (minimum) of pane i's
  // axis, tbInput(i + 4) its right end (maximum), as texts (not saved; every
  // redraw rewrites them with the limits it used). chkAutoScale(i): pane i
  // takes its limits from its data. lblTick: the tick spacing the last
  // redraw used ("<s> nodes").
  Array1<std::string> tbInput;  // (1..8)
  Array1<int> chkAutoScale;     // (1..4)
  std::string lblTick;

  // Run labels written by the model's rules (value labels start with their
  // own names, as at design, and the start-up fills them). The mixing and
  // crystal-behaviour labels, which only the options and the setup file's
  // reader write, start with the texts of the options selected at design
  // (Displace, Local), so a read that stops before those options shows them.
  std::string lblLength = "lblLength";
  std::string lblMixing = "Displace";
  std::string lblSettling = "Local";
  std::string lblVwater = "lblVwater";
  std::string lblInflation = "lblInflation";
  std::string lblPileTop = "lblPileTop";  // pile-top height, m, "fixed" (FindPileTop)
  std::string lblTopNode = "lblTopNode";  // node holding the pile top (FindPileTop)
  std::string lblVwaterToolTip;
  std::string Label5ToolTip;
  Rgb lblFluxRateForeColor = kRed;
};

// The main window's run options as the window shows them: the control's
// name, its caption and its tooltip (empty: none). The window builds its
// boxes from this table, and the setup-file reader names an option by its
// caption, so the two cannot drift apart.
struct RunOptionText {
  int MainFormFields::*field;
  const char* name;
  const char* caption;
  const char* tooltip;
};
inline constexpr std::array<RunOptionText, 14> kRunOptionTexts = {{
    {&MainFormFields::chkConstantT, "chkConstantT", "Fixed T, not S", ""},
    {&MainFormFields::chkSkipFarfield, "chkSkipFarfield", "Skip Thermal Farfield", ""},
    {&MainFormFields::chkSkipGas, "chkSkipGas", "Skip Gas Mass Advection", ""},
    {&MainFormFields::chkSkipInterpolate, "chkSkipInterpolate", "Skip Interpolate if Error",
     " Skips the 'interpolation between nodes' correction for those nodes where phase equilbration is "
     "not successful "},
    {&MainFormFields::chkTTop, "chkTTop", "Float T (top)",
     " If checked, temperature determined from bulk entropy of top node "},
    {&MainFormFields::chkTBottom, "chkTBottom", "Float T (bottom)",
     " If checked, temperature determined from bulk entropy of bottom node "},
    {&MainFormFields::chkSkipVolumeCorrection, "chkSkipVolumeCorrection", "Skip dV Correction",
     " Ignore changes in bulk volume caused by crystallization "},
    {&MainFormFields::chkSkipMassDiffusion, "chkSkipMassDiffusion", "Skip Liquid Mass Diffusion",
     " Skip mass diffusion calculation "},
    {&MainFormFields::chkSkipTrace, "chkSkipTrace", "Skip Trace Elements",
     " Skip calculation of trace element distribution between solid and liquid "},
    {&MainFormFields::chkPauseOnError, "chkPauseOnError", "Show All Errors",
     " Pause calculation if unable to find equilibrium assemblage "},
    {&MainFormFields::chkSkipCompaction, "chkSkipCompaction", "Skip Solid Mass Advection",
     " Skip calcuation of solid/liquid compaction velocities "},
    {&MainFormFields::chkSkipTDiffusion, "chkSkipTDiffusion", "Skip T Diffusion",
     " Skip thermal diffusion calculation "},
    {&MainFormFields::chkSkipAdvection, "chkSkipAdvection", "Skip All Mass Advection",
     " Skip mass transport of solid and liquid "},
    {&MainFormFields::chkSkipEquilibration, "chkSkipEquilibration", "Skip Equilibration",
     " Skip calculation of equilibrium solid/liquid assemblage "},
}};

// The entry of `field` in kRunOptionTexts; every run option has one.
constexpr const RunOptionText& RunOptionTextOf(int MainFormFields::*field) {
  for (const RunOptionText& t : kRunOptionTexts)
    if (t.field == field) return t;
  throw std::logic_error("a run option without its caption");
}
static_assert([] {
  for (auto field : MainFormFields::kSavedRunOptions) RunOptionTextOf(field);
  return true;
}());

// The bulk composition dialog: what its refill shows.
struct BulkFormFields {
  BulkFormFields();
  bool operator==(const BulkFormFields&) const = default;
  int ShownNode = 1;
  Array1<std::string> tbInput;         // (0..6)
  Array1<std::string> txtbxOxBulk;     // (1..15)
  Array1<std::string> txtbxTraceBulk;  // (1..40)
  std::string lblSteplength;
  std::string lblTotal;
};

// The infiltrant dialog: the source of the infiltrating liquid.
struct InfiltrantFormFields {
  bool operator==(const InfiltrantFormFields&) const = default;
  bool optionUseFirstLiq = true;  // the bottom node's liquid
  bool optionUseListed = false;   // the listed composition
};

// The inflation dialog.
struct InflationFormFields {
  InflationFormFields();
  bool operator==(const InflationFormFields&) const = default;
  int chkInflate = kUnchecked;
  bool optFillCenter = false;  // neither need be set
  bool optFillTop = false;
  Array1<FieldText> tbInput;    // (0..3); box 3 the source node, "3" at design
  Array1<std::string> tbOxide;  // (1..15)
  Array1<std::string> tbTrace;  // (1..40)
};

// The miscellaneous settings dialog: eighteen boxes and two option groups.
struct MiscFormFields {
  MiscFormFields();
  bool operator==(const MiscFormFields&) const = default;
  Array1<FieldText> tbInput;  // (0..17)
  // Crystal behaviour.
  bool OptionDrip = false;
  bool optionLocal = true;
  bool optionBottomAccum = false;
  // Mixing behaviour.
  bool optionDisplace = true;
  bool optionMix = false;
  Array1<Rgb> tbInputBackColor;  // (0..17); boxes 0 and 13 follow the crystal behaviour
};

inline constexpr Rgb kMiscShaded{196, 196, 196};

// The compaction dialog: seven boxes, two switches and the three scales it
// derives from boxes 2 to 6.
struct CompactFormFields {
  CompactFormFields();
  bool operator==(const CompactFormFields&) const = default;
  Array1<FieldText> txtbxInput;  // (0..6)
  int chkConstantVis = kUnchecked;
  int chkConstantRho = kUnchecked;
  std::string lblLengthScale;  // m, "fixed"
  std::string lblTimeScale;    // days, "###,###,###.00"
  std::string lblVelocity;     // cm/s, "scientific"
};

// The diffusion dialog: boxes 1..15 the diagonal of MassD, 16..30 SoretCoef,
// 31 the trace diffusivity and 32 the gas diffusivity (the last two live only
// here).
struct SetupDiffusionFormFields {
  SetupDiffusionFormFields();
  bool operator==(const SetupDiffusionFormFields&) const = default;
  Array1<FieldText> txtbxOxide;  // (1..32)
  int chkUseSoret = kUnchecked;
};

// The partition coefficient dialog's BigD switch.
struct PartitionCoefsFormFields {
  bool operator==(const PartitionCoefsFormFields&) const = default;
  int chkDisableBigD = kChecked;
};

inline constexpr Rgb kBigDShaded{192, 192, 192};

// The BigD options dialog.
struct BigDformFields {
  BigDformFields();
  bool operator==(const BigDformFields&) const = default;
  Array1<int> chkOption;         // (1..14)
  Array1<std::string> txtbxTi;   // (1..3)
  Array1<Rgb> txtbxTiBackColor;  // (1..3)
};

// The activity-model options dialog.
struct OptionsFormFields {
  OptionsFormFields();
  bool operator==(const OptionsFormFields&) const = default;
  Array1<bool> optPyx;            // (1..3)
  Array1<int> chkPhase;           // (1..38); only phases with a choice are used
  Array1<Rgb> chkPhaseForeColor;  // (1..38); red for an excluded phase
};

// The phases whose simple model the activity-option dialog shows.
inline constexpr std::array<int, 7> kOptionPhases = {2, 6, 7, 11, 12, 13, 29};

// The excluded phases dialog: one box per phase.
struct ExcludeFormFields {
  ExcludeFormFields();
  bool operator==(const ExcludeFormFields&) const = default;
  Array1<int> Check;  // (1..38); 8 and 9 greyed
};

// The node viewer: the node it shows (mirrored as text in its node box
// tbMisc(0)). 1 until the viewer changes it; a refresh that finds it outside
// the column sets it back to 1.
struct ViewNodeFormFields {
  bool operator==(const ViewNodeFormFields&) const = default;
  int ViewedNode = 1;
};

struct FieldStore {
  bool operator==(const FieldStore&) const = default;
  MainFormFields MainForm;
  BulkFormFields BulkForm;
  InfiltrantFormFields InfiltrantForm;
  InflationFormFields InflationForm;
  MiscFormFields MiscForm;
  CompactFormFields CompactForm;
  SetupDiffusionFormFields SetupDiffusionForm;
  PartitionCoefsFormFields PartitionCoefsForm;
  BigDformFields BigDform;
  OptionsFormFields OptionsForm;
  ExcludeFormFields ExcludeForm;
  ViewNodeFormFields ViewNodeForm;
};

// The farfield texts of the miscellaneous settings (boxes 14, 15, 16) as
// they stand now.
FarfieldFields MiscFarfield(const FieldStore& fields);

// Recomputes the three compaction scales from boxes 2 to 6: length
// a sqrt(K0 zeta / mu), time sqrt(mu zeta / K0) / (a g drho) and velocity
// K0 a^2 drho g / mu (a in cm, viscosities in poise, g = 980 cm/s^2). A scale
// that cannot be computed (a box that is not a number, a division by zero)
// gets an empty caption, which its readers refuse.
void CompactForm_SetScaledValues(CompactFormFields& form);

// The compaction velocity (cm/s) as its caption shows it; nullopt when the
// caption holds no number.
std::optional<double> CompactionVelocity(const CompactFormFields& form);

}  // namespace zelvane

/*
 * Applies the consequences of setting option buttons, check boxes and derived fields, all on the
 * Model passed in. A Set function changes the stored control first and calls its Click handler
 * only if the control really changed; the handler then copies the state into settings, labels and
 * colours, and may set further controls the same way. The Show functions write the boxes without
 * running handlers. The remaining functions refill dialogs from the model or bring array sizes and
 * defaults into line, and some of them correct model values before showing them.
 */
#include "state/field_rules.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "database/database.h"
#include "files/text_forms.h"
#include "state/sys_error.h"

namespace zelvane {
namespace {

// Sets button `which` of an option group; true when it became set.
bool SetGroup(std::initializer_list<bool*> group, bool* which, bool value) {
  // Clearing a button leaves the others as they are, so a group can end with none set, and the
  // false result keeps the handler from running.
  if (!value) {
    *which = false;
    return false;
  }
  // Read before the loop, which clears this button along with the rest; afterwards the old state
  // would be lost.
  const bool was = *which;
  for (bool* b : group) *b = false;
  *which = true;
  return !was;
}

// Sets a check box; true when its state changed.
bool SetCheck(int& box, int state) {
  // The check comes before the store, so a refused state leaves the box unchanged and no handler
  // runs.
  if (!ValidCheckState(state)) throw ModelError("Invalid property value");
  // This early return also ends the mutual calls of paired handlers: when option 9 sets option 10,
  // the handler of 10 sets 9 to the state it already has and stops here.
  if (box == state) return false;
  box = state;
  return true;
}

constexpr Rgb kFluxRateGrey{125, 125, 125};

void RunConstraintClick(Model& m, bool compaction) {
  auto& main = m.fields.MainForm;
  main.lblFluxRateForeColor = compaction ? kFluxRateGrey : kRed;
  // A box text that does not parse counts as 0, as does a compaction velocity that cannot be read,
  // so the gas velocity becomes 0 instead of the click failing.
  const double vapor = ParseNumber(m.fields.MiscForm.tbInput(12).Text()).value_or(0.0);
  const double velocity =
      compaction ? CompactionVelocity(m.fields.CompactForm).value_or(0.0) : m.settings.infiltration.FluxRate;
  const double vGas = Finite(vapor * velocity);
  // The caption is built before VGas is stored because it can raise an overflow of its own, when
  // the value per second is finite but the value per day is not.
  main.lblVwater = GasVelocityCaption(vGas);
  m.run.VGas = vGas;
  const char* tip = compaction ? "V(water) = characteristic velocity * Vwater parameter"
                               : "V(water) = fluxrate * Vwater parameter";
  main.lblVwaterToolTip = tip;
  main.Label5ToolTip = tip;
}

void CrystalClick(Model& m, Rgb settlingBox, Rgb dripBox, const char* label) {
  m.fields.MiscForm.tbInputBackColor(0) = settlingBox;
  m.fields.MiscForm.tbInputBackColor(13) = dripBox;
  m.fields.MainForm.lblSettling = label;
}

}  // namespace

// --- option buttons ----------------------------------------------------------------

void SetOption(Model& m, RunConstraintOption button, bool value) {
  auto& f = m.fields.MainForm;
  const bool infiltrate = button == RunConstraintOption::Infiltrate;
  if (SetGroup({&f.optionInfiltrate, &f.optionCompact}, infiltrate ? &f.optionInfiltrate : &f.optionCompact,
               value)) {
    if (infiltrate)
      MainForm_optionInfiltrate_Click(m);
    else
      MainForm_optionCompact_Click(m);
  }
}

void SetOption(Model& m, InfiltrantSourceOption button, bool value) {
  auto& f = m.fields.InfiltrantForm;
  SetGroup({&f.optionUseFirstLiq, &f.optionUseListed},
           button == InfiltrantSourceOption::UseFirstLiq ? &f.optionUseFirstLiq : &f.optionUseListed, value);
}

void SetOption(Model& m, CrystalOption button, bool value) {
  auto& f = m.fields.MiscForm;
  bool* which = button == CrystalOption::Drip    ? &f.OptionDrip
                : button == CrystalOption::Local ? &f.optionLocal
                                                 : &f.optionBottomAccum;
  // Choosing the button that is already set ends here, so the labels and colours are not
  // rewritten.
  if (!SetGroup({&f.OptionDrip, &f.optionLocal, &f.optionBottomAccum}, which, value)) return;
  switch (button) {
    case CrystalOption::Drip:
      MiscForm_OptionDrip_Click(m);
      break;
    case CrystalOption::Local:
      MiscForm_optionLocal_Click(m);
      break;
    case CrystalOption::BottomAccum:
      MiscForm_optionBottomAccum_Click(m);
      break;
  }
}

void SetOption(Model& m, MixingOption button, bool value) {
  auto& f = m.fields.MiscForm;
  const bool displace = button == MixingOption::Displace;
  if (!SetGroup({&f.optionDisplace, &f.optionMix}, displace ? &f.optionDisplace : &f.optionMix, value))
    return;
  if (displace)
    MiscForm_optionDisplace_Click(m);
  else
    MiscForm_optionMix_Click(m);
}

void SetOption(Model& m, FillOption button, bool value) {
  auto& f = m.fields.InflationForm;
  SetGroup({&f.optFillCenter, &f.optFillTop}, button == FillOption::Center ? &f.optFillCenter : &f.optFillTop,
           value);
}

void MainForm_optionInfiltrate_Click(Model& m) { RunConstraintClick(m, false); }
void MainForm_optionCompact_Click(Model& m) { RunConstraintClick(m, true); }

void MiscForm_OptionDrip_Click(Model& m) { CrystalClick(m, kMiscShaded, kWhite, "Drip"); }
void MiscForm_optionLocal_Click(Model& m) { CrystalClick(m, kMiscShaded, kMiscShaded, "Local"); }
void MiscForm_optionBottomAccum_Click(Model& m) { CrystalClick(m, kWhite, kMiscShaded, "Xtl settling"); }
void MiscForm_optionDisplace_Click(Model& m) { m.fields.MainForm.lblMixing = "Displace"; }
void MiscForm_optionMix_Click(Model& m) { m.fields.MainForm.lblMixing = "Mixed"; }

// --- check boxes ---------------------------------------------------------------------

void SetPauseOnErrorBox(Model& m, int state) {
  if (SetCheck(m.fields.MainForm.chkPauseOnError, state)) MainForm_chkPauseOnError_Click(m);
}

void MainForm_chkPauseOnError_Click(Model& m) {
  // Only the checked state turns the prompt on; a greyed box counts as off.
  m.flags.PauseOnError = m.fields.MainForm.chkPauseOnError == kChecked;
}

void SetExcludeCheck(Model& m, int phase, int state) {
  if (SetCheck(m.fields.ExcludeForm.Check(phase), state)) ExcludeForm_Check_Click(m, phase);
}

void ExcludeForm_Check_Click(Model& m, int Index) {
  // Boxes 8 and 9 are shown greyed whatever the settings hold, so a change to them is not copied
  // into Excluded.
  if (Index == 8 || Index == 9) return;
  const auto& box = m.fields.ExcludeForm.Check;
  m.settings.thermo.Excluded(Index) = box(Index) == kChecked;
  const auto allowed = [&](int p) { return box(p) != kChecked; };
  // Allowing one member of a group excludes each other member still allowed.
  const auto group = [&](std::initializer_list<int> partners) {
    // If 6 is allowed while 12 and 17 are too, box 12 is checked first. Its own handler runs
    // inside this loop, stores Excluded(12) and finds 12 no longer allowed, so it touches no
    // partner; then 17 follows the same way. Excluding a phase changes no other box, so a whole
    // group may be excluded.
    for (int p : partners)
      if (allowed(Index) && allowed(p)) SetExcludeCheck(m, p, kChecked);
  };
  switch (Index) {
    case 7:
      group({13});
      break;
    case 13:
      group({7});
      break;
    case 6:
      group({12, 17});
      break;
    case 12:
      group({6, 17});
      break;
    case 17:
      group({6, 12});
      break;
    default:
      break;
  }
  OptionsForm_UpdateDisplay(m);
}

void ShowExcludedPhases(Model& m) {
  auto& box = m.fields.ExcludeForm.Check;
  // Uses SetCheck directly: going through SetExcludeCheck would run the group rules after each box
  // and could alter Excluded while it is still being read.
  for (int p = 1; p <= kNumPhases; ++p)
    SetCheck(box(p), p == 8 || p == 9 ? kGreyed : m.settings.thermo.Excluded(p) ? kChecked : kUnchecked);
  OptionsForm_UpdateDisplay(m);
}

void SetInflateCheck(Model& m, int state) {
  if (SetCheck(m.fields.InflationForm.chkInflate, state)) InflationForm_chkInflate_Click(m);
}

void InflationForm_chkInflate_Click(Model& m) {
  auto& f = m.fields.InflationForm;
  m.fields.MainForm.lblInflation = f.chkInflate == kChecked ? "Active" : "Inactive";
  const int n = m.col.NumNodes;
  const auto node = ParseNumber(f.tbInput(3).Text());
  // Text that is no number, a NaN and a huge value all fail here. The rest is judged after
  // rounding, with halves going to the even number in the default rounding mode: in a column of 5
  // nodes "2.5" counts as node 2 and stays, while "0.5" rounds to 0 and "5.5" to 6, so both are
  // replaced.
  const bool inColumn =
      node && std::fabs(*node) < 1e9 && std::nearbyint(*node) >= 1 && std::nearbyint(*node) <= n;
  if (!inColumn) f.tbInput(3).Set(FillNodeBoxText(m));
}

int FillNode(int numNodes, bool fromTop) {
  if (fromTop) return numNodes;
  // Half of one node rounds to no node: the centre of one node is itself.
  return numNodes == 1 ? 1 : CInt(numNodes / 2.0);
}

int InflationFillNode(const Model& m) {
  const InflationFormFields& f = m.fields.InflationForm;
  return FillNode(m.col.NumNodes, !(f.optFillCenter && !f.optFillTop));
}

std::string FillNodeBoxText(const Model& m) {
  const int n = m.col.NumNodes;
  const int fill = InflationFillNode(m);
  // The halved count where it reads back as the centre fill node, else the
  // node.
  if (fill == n || CInt(n / 2.0) != fill) return GeneralText(fill);
  // A top fill and a one-node column have already returned above. An even count gives a whole
  // number here, such as 4 for 8 nodes, and 3 nodes give 1.5, which rounds to the fill node 2.
  return GeneralText(n / 2.0);
}

void SetDisableBigDCheck(Model& m, int state) {
  if (SetCheck(m.fields.PartitionCoefsForm.chkDisableBigD, state)) PartitionCoefsForm_chkDisableBigD_Click(m);
}

void PartitionCoefsForm_chkDisableBigD_Click(Model& m) {
  // Element 0 holds the state of this one box and stands apart from options 1 to 14, which
  // BigDform_chkOption_Click stores.
  m.settings.trace.UseBigD(0) = m.fields.PartitionCoefsForm.chkDisableBigD == kChecked;
}

void SetBigDOption(Model& m, int Index, int state) {
  if (SetCheck(m.fields.BigDform.chkOption(Index), state)) BigDform_chkOption_Click(m, Index);
}

void BigDform_chkOption_Click(Model& m, int Index) {
  auto& f = m.fields.BigDform;
  auto& use = m.settings.trace.UseBigD;
  use(Index) = f.chkOption(Index) == kChecked;
  // Calculated Ti and entered TiO2 are alternatives for each pyroxene.
  const auto opposite = [&](int i) { return f.chkOption(i) == kChecked ? kUnchecked : kChecked; };
  // Checking 9 clears 10, whose handler stores UseBigD(10) and asks for 9 to be checked, which it
  // already is, so the exchange ends. If 10 was clear before, its handler does not run at all.
  if (Index == 9) SetBigDOption(m, 10, opposite(9));
  if (Index == 10) SetBigDOption(m, 9, opposite(10));
  if (Index == 13) SetBigDOption(m, 14, opposite(13));
  if (Index == 14) SetBigDOption(m, 13, opposite(14));
  // Shaded after the pairs are settled, since a nested call may just have changed UseBigD(10) or
  // UseBigD(14).
  f.txtbxTiBackColor(1) = use(10) ? kWhite : kBigDShaded;
  f.txtbxTiBackColor(3) = use(14) ? kWhite : kBigDShaded;
}

void ShowBigDOptions(Model& m) {
  auto& f = m.fields.BigDform;
  const auto& use = m.settings.trace.UseBigD;
  // SetCheck alone is used so that setting option 9 does not flip option 10 before its own stored
  // value has been shown.
  for (int k = 1; k <= 14; ++k) SetCheck(f.chkOption(k), use(k) ? kChecked : kUnchecked);
  f.txtbxTiBackColor(1) = use(10) ? kWhite : kBigDShaded;
  f.txtbxTiBackColor(3) = use(14) ? kWhite : kBigDShaded;
}

// --- refills and derived state ---------------------------------------------------

void OptionsForm_UpdateDisplay(Model& m) {
  auto& options = m.settings.thermo;
  auto& f = m.fields.OptionsForm;
  // Corrected before the loop below, so that exactly one of the three pyroxene buttons is set.
  if (options.PyxModel < 1 || options.PyxModel > 3) options.PyxModel = 1;
  for (int k = 1; k <= 3; ++k) f.optPyx(k) = k == options.PyxModel;
  for (int p : kOptionPhases) f.chkPhase(p) = options.SimpleModel(p) ? kChecked : kUnchecked;
  f.chkPhaseForeColor(1) = options.Excluded(1) ? kRed : kBlack;
  for (int p : kOptionPhases) f.chkPhaseForeColor(p) = options.Excluded(p) ? kRed : kBlack;
}

void ReconcilePyroxeneModel(ThermoOptions& options) {
  options.SimpleModel(4) = false;
  if (options.SimpleModel(5))
    options.PyxModel = 1;
  else if (options.PyxModel != 2 && options.PyxModel != 3)
    options.PyxModel = 2;
}

void ApplyActivityOptions(Model& m) {
  // Must come first: the species count read below belongs to the end-member sets installed here.
  UpdatePhaseConstants(m.db, m.settings.thermo);
  Array2<double>& gas = m.col.GasCompMass;
  const int species = m.db.phases.NumEndMembers(29);
  // An empty array has not been dimensioned yet and is left for DimensionArrays to size; a
  // matching width needs no work.
  if (gas.Empty() || gas.Upper(2) == species) return;
  // Copied before the resize, because the values are put back by index afterwards.
  const Array2<double> old = gas;
  gas.Resize(Bounds(old.Lower(1), old.Upper(1)), Bounds(1, species));
  // The smaller width bounds the copy, so neither array is indexed past its end: going from 4
  // species to 6 copies columns 1 to 4, and going back also copies 1 to 4.
  const int kept = std::min(species, old.Upper(2));
  for (int n = old.Lower(1); n <= old.Upper(1); ++n)
    for (int j = 1; j <= kept; ++j) gas(n, j) = old(n, j);
}

void BulkForm_UpdateFields(Model& m) {
  ColumnState& c = m.col;
  BulkFormFields& f = m.fields.BulkForm;
  constexpr double kLowestT = 873.15;  // 600 °C
  // The count and the length are corrected before anything uses them: n indexes the top node,
  // divides the length and is the upper limit of the shown node.
  if (c.NumNodes < 1) c.NumNodes = 1;
  if (ValueOf(c.ColumnLengthV) == 0.0) c.ColumnLengthV = 1.0;
  const int n = c.NumNodes;
  // An end temperature that is not there yet (0) takes the default; a wrong
  // one stays for the run's input check to refuse with its message.
  auto& ti = c.InitialTemperature;
  if (ti(n) == 0.0) ti(n) = kLowestT;
  // Unlike the end temperatures, this one is raised whenever it lies below the limit, not just
  // when it is 0.
  if (m.settings.infiltration.TInfiltrant < kLowestT) m.settings.infiltration.TInfiltrant = kLowestT;
  if (ti(1) == 0.0) ti(1) = kLowestT;
  if (m.settings.boundary.PressureTop <= 0.0) m.settings.boundary.PressureTop = 1.0;
  const double length = ValueOf(c.ColumnLengthV);
  c.NodeSpacing = length / n;

  // std::clamp needs its lower limit not to exceed the upper one, which holds because n is at
  // least 1 by now.
  f.ShownNode = std::clamp(f.ShownNode, 1, n);
  const int shown = f.ShownNode;
  f.tbInput(1) = std::to_string(n);
  // The length is kept in centimetres and shown in metres, so 250 cm reads 2.5000.
  f.tbInput(2) = FormatNumber(length / 100, "0.0000");
  // Kelvin becomes Celsius for display only; the default of 873.15 K shows as 600 degrees. Node n
  // is the top of the column and node 1 the bottom.
  f.tbInput(3) = FormatNumber(ti(n) - kKelvin, "fixed");
  f.tbInput(4) = FormatNumber(ti(1) - kKelvin, "fixed");
  f.tbInput(5) = FormatNumber(m.settings.boundary.PressureTop, "fixed");
  f.lblSteplength = FormatNumber(c.NodeSpacing, "fixed");
  m.fields.MainForm.lblLength = FormatNumber(length / 100, "0.0000");
  f.tbInput(6) = std::to_string(shown);
  double total = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) {
    f.txtbxOxBulk(i) = FormatNumber(c.InputBulkOxide(shown, i), "#0.000");
    // Adds the stored values, not the three-decimal texts, so the total can differ slightly from
    // the sum of the boxes.
    total += c.InputBulkOxide(shown, i);
  }
  for (int k = 1; k <= kNumTrace; ++k) {
    if (c.TraceBulkInit(shown, k) <= 0.0) c.TraceBulkInit(shown, k) = 1.0;
    f.txtbxTraceBulk(k) = FormatNumber(c.TraceBulkInit(shown, k), "fixed");
  }
  f.tbInput(0) = FormatNumber(ti(shown) - kKelvin, "fixed");
  f.lblTotal = FormatNumber(total, "fixed");
}

std::string GasVelocityCaption(double velocityCmPerS) {
  // The inner Finite catches a velocity that is already not finite, the outer one an overflow from
  // the 86400 seconds of a day.
  const double perDay = Finite(Finite(velocityCmPerS) * 86400);
  // The limit is tested in cm/s, not in the unit shown. A velocity of 1E-5 gives 0.864000 per day,
  // while 1E-9 gives 0.0000864, which six decimals would cut to two digits, so it is shown in
  // scientific form.
  return std::fabs(velocityCmPerS) > 1e-8 ? FormatNumber(perDay, "###0.000000")
                                          : FormatNumber(perDay, "scientific");
}

void DimensionArrays(Model& m) {
  // The number of gas species comes from the end-member sets installed at the time of the call.
  DimensionArrays(m.col, m.nodes, m.init, m.run, m.db.phases.NumEndMembers(29), MiscFarfield(m.fields));
}

void DimensionFarfield(Model& m) { DimensionFarfield(m.col, m.run, MiscFarfield(m.fields)); }

}  // namespace zelvane

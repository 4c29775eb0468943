/*
 * Holds the rules behind several setup dialogs: each function reads or writes the model's settings
 * and the matching dialog fields, and none opens a window. The diffusion part carries the most
 * logic: a typed value is tried on a copy of the coefficients, judged by the run's own rule, and
 * only then stored, after which the mass-balance oxide is worked out again. That oxide is derived
 * from the diagonal of MassD, so a change to the diagonal has to be followed by
 * SetupDiffusionForm_SetMBOxide. The activity-model and BigD parts instead copy a whole set of
 * controls into the settings when their window asks for it.
 */
#include "ui/dialogs/setup_dialog_rules.h"

#include <array>

#include "database/database.h"
#include "driver/run_rules.h"
#include "files/text_forms.h"
#include "state/field_rules.h"
#include "state/setting_ranges.h"
#include "transport/bigd.h"

namespace zelvane::ui {

// --- diffusion ----------------------------------------------------------------------

int FindMBOxide(const DiffusionSettings& d) {
  // Stays 1 when the loop finds no zero on the diagonal.
  int mb = 1;
  // Runs downward so that the last assignment, the lowest index, wins: with zeros at 3 and 7, mb
  // becomes 7 and then 3. The comparison is exact, so a tiny coefficient such as 1e-30 does not
  // count as zero.
  for (int i = kNumOxides; i >= 1; --i)
    if (d.MassD(i, i) == 0.0) mb = i;
  return mb;
}

void SetupDiffusionForm_SetMBOxide(Model& m) {
  m.settings.diffusion.MBOxide = FindMBOxide(m.settings.diffusion);
}

// The settings are the source and the boxes the copy, so box texts not yet stored are overwritten.
void SetupDiffusionForm_UpdateDiffusion(Model& m) {
  auto& box = m.fields.SetupDiffusionForm.txtbxOxide;
  for (int i = 1; i <= kNumOxides; ++i) {
    box(i).Set(FormatNumber(m.settings.diffusion.MassD(i, i), "scientific"));
    // The second half of the boxes repeats the oxide order of the first: oxide 3 has its diffusion
    // coefficient in box 3 and its Soret coefficient in box 18.
    box(i + kNumOxides).Set(FormatNumber(m.settings.diffusion.SoretCoef(i), "scientific"));
  }
  SetupDiffusionForm_SetMBOxide(m);
}

bool DiffusionBoxRed(const Model& m, int index) {
  // Folds both halves onto one oxide number, so with MBOxide 1 boxes 1 and 16 are red. Box 31
  // would fold to 16 and is ruled out by the range test below.
  const int oxide = index > kNumOxides ? index - kNumOxides : index;
  return index >= 1 && index <= 2 * kNumOxides && oxide == m.settings.diffusion.MBOxide;
}

// The index has no lower check here, so callers must pass 1 or more.
double DiffusionStored(const Model& m, int index) {
  const auto& d = m.settings.diffusion;
  if (index <= kNumOxides) return d.MassD(index, index);
  if (index <= 2 * kNumOxides) return d.SoretCoef(index - kNumOxides);
  // Boxes above the two coefficient ranges have no setting behind them: their text is the stored
  // value.
  return ParseNumber(m.fields.SetupDiffusionForm.txtbxOxide(index).Text()).value_or(0.0);
}

void DiffusionStore(Model& m, int index, double value) {
  auto& d = m.settings.diffusion;
  if (index <= kNumOxides)
    d.MassD(index, index) = value;
  else if (index <= 2 * kNumOxides)
    d.SoretCoef(index - kNumOxides) = value;
  // A coefficient keeps the full value in the settings while the box shows its formatted form. For
  // boxes 31 and 32 the formatted text is all that is kept, so digits the pattern drops are gone.
  m.fields.SetupDiffusionForm.txtbxOxide(index).Set(FormatNumber(value, "scientific"));
  // A zero typed in, or a former zero replaced, can move the mass-balance oxide. For a Soret value
  // this changes nothing, because only MassD decides.
  SetupDiffusionForm_SetMBOxide(m);
}

namespace {

// The run's answer on the coefficients d with the Soret switch `soret`, the
// step measured on the column in memory where it has a computed state.
std::optional<CoefficientProblem> RunsAnswer(const Model& m, const DiffusionSettings& d, bool soret) {
  // The coefficients come in as d rather than from m, so a trial set can be judged before anything
  // is stored. The last argument is false when a new initial state is due, since the column in
  // memory then gives no state to measure on.
  return DiffusionProblem(m, StartStepSettings(m, d, soret), !NewInitialStateDue(m));
}

// Reads the check box in the field store, so the answer follows the switch as it is shown now.
bool SoretOn(const Model& m) { return m.fields.SetupDiffusionForm.chkUseSoret == kChecked; }

}  // namespace

// Nothing in the model changes until DiffusionStore near the end, so each refusal only has to hand
// back the stored value as text. Boxes 31 and 32 skip the run's judgement and need only a finite
// number.
NumericCheck DiffusionCheck(Model& m, int index, const std::string& typed) {
  const std::string text = typed.empty() ? std::string("0.00") : typed;
  const std::optional<double> value = ParseNumber(text);
  NumericCheck r;
  if (!value || !std::isfinite(*value)) {
    r.text = FormatNumber(DiffusionStored(m, index), "scientific");
    return r;
  }
  // The coefficients as every box of the dialog would stand with this one
  // taken: refused where the run would refuse them and this value is what
  // it refuses, or what makes it refuse them.
  if (index >= 1 && index <= 2 * kNumOxides) {
    const int oxide = index > kNumOxides ? index - kNumOxides : index;
    // A copy, so that a refused value never reaches the settings.
    DiffusionSettings typedSet = m.settings.diffusion;
    if (index <= kNumOxides)
      typedSet.MassD(oxide, oxide) = *value;
    else
      typedSet.SoretCoef(oxide) = *value;
    // The trial set needs its own mass-balance oxide. If boxes 1 and 5 hold 0 and box 1 is given
    // 1e-8, the oxide moves from 1 to 5, and judging with the old one would treat the wrong row as
    // the balanced one.
    typedSet.MBOxide = FindMBOxide(typedSet);
    if (const std::optional<CoefficientProblem> why = RunsAnswer(m, typedSet, SoretOn(m))) {
      // A refusal that names another oxide counts only if the present coefficients pass. Say oxide
      // 4 is already refused and a sound value is typed for oxide 7: the answer still names 4, but
      // the present set fails too, so the value is taken. Without this, several bad coefficients
      // could block one another's correction.
      if (why->oxide == oxide || !RunsAnswer(m, m.settings.diffusion, SoretOn(m))) {
        r.text = FormatNumber(DiffusionStored(m, index), "scientific");
        r.note = why->text;
        return r;
      }
    }
  }
  DiffusionStore(m, index, *value);
  r.accepted = true;
  // Read back after storing, so the text shown is the value now held.
  r.text = FormatNumber(DiffusionStored(m, index), "scientific");
  return r;
}

// Only reports: neither the switch nor the coefficients are changed here.
std::optional<std::string> SoretSwitchNote(const Model& m) {
  if (!SoretOn(m)) return std::nullopt;
  const std::optional<CoefficientProblem> why = RunsAnswer(m, m.settings.diffusion, true);
  if (!why) return std::nullopt;
  return why->text;
}

// Needed although each box was checked on entry, because DiffusionCheck can accept a value while
// another oxide is still refused. It judges the stored coefficients, not text still being typed.
std::optional<std::string> DiffusionOkRefusal(const Model& m) {
  const std::optional<CoefficientProblem> why = RunsAnswer(m, m.settings.diffusion, SoretOn(m));
  if (!why) return std::nullopt;
  return why->text +
         "\r\n  Correct it, or change a setting named above: the setup file is not written until then.";
}

std::string DiffusionInstructions() {
  const std::string gap = "\r\n\r\n";
  return "Enter or edit diffusion and optional soret coefficients at left." + gap +
         "Off-diagonal diffusion coefficients are not currently implimented." + gap +
         "One component (e.g., SiO2) must be set to zero. " + gap +
         "This one component, highlighted in red, is calculated by mass balance." + gap +
         "If none are set to zero, then the diffusion coefficient for SiO2 "
         "is set to zero and SiO2 is calculated by mass balance." +
         gap +
         "If more than one component is set to zero,"
         " then the first entered D = 0.0 component is found by mass balance.";
}

// --- activity-model options ------------------------------------------------------

void OptionsForm_DefaultPhaseActivity(OptionsFormFields& f) {
  for (int p : kOptionPhases) f.chkPhase(p) = kChecked;
  // Sets all three buttons so that exactly one, the first, is selected. The settings do not change
  // until OptionsForm_cmdOK copies the controls.
  for (int k = 1; k <= 3; ++k) f.optPyx(k) = k == 1;
}

void OptionsForm_cmdOK(Model& m) {
  auto& o = m.settings.thermo;
  const auto& f = m.fields.OptionsForm;
  // Stops at the first selected button. With none selected PyxModel keeps its value, and the flag
  // for phase 5 below follows that older choice.
  for (int k = 1; k <= 3; ++k)
    if (f.optPyx(k)) {
      o.PyxModel = k;
      break;
    }
  o.SimpleModel(4) = false;
  // Has to come after the loop, since it depends on the PyxModel just chosen.
  o.SimpleModel(5) = o.PyxModel == 1;
  // One box governs both feldspars, phases 2 and 3, so the two flags cannot differ after OK.
  o.SimpleModel(2) = o.SimpleModel(3) = f.chkPhase(2) == kChecked;
  for (int p : {6, 7, 11, 12, 13, 29}) o.SimpleModel(p) = f.chkPhase(p) == kChecked;
  o.SimpleModel(1) = false;
  // Comes last because it works from the model, which must already hold the new choices.
  ApplyActivityOptions(m);
}

std::string OptionsPyxHelp(int index) {
  switch (index) {
    case 1:
      return "If checked, opx uses 3 componet (en-fs-CaCr) based on 2 component (en-fs) activity model\r\n"
             "of Sack & Ghiorso, 1989, and cpx uses a 2 component(di-hd) ideal activity model.";
    case 2:
      return "Opx and cpx use the quadrilateral component (en-fs-di-hd) activity model of Sack & Ghiorso, "
             "1989";
    case 3:
      return "Opx and cpx use the eight component activity model of Sack & Ghiorso, 1989";
    default:
      return {};
  }
}

// The phases with a text are the ones whose boxes OptionsForm_cmdOK reads. Phase 3 has none of its
// own, as the text for 2 covers both feldspars.
std::string OptionsPhaseHelp(int phase) {
  switch (phase) {
    case 2:
      return "If checked, plagioclase uses a 2 component(an-ab) activity model, Kspar a one component (or) "
             "activity model.\r\n"
             "  If unchecked, Plagioclase and Kspar are both three component (an-ab-or).\r\n"
             "  Activity model = Elkins & Grove, 1990";
    case 6:
      return "If checked rhombohedral oxide uses a 4 component ideal activity model.\r\n"
             "  If unchecked, rhombohedral oxide uses the 4 component model of Sack and Ghiorso.";
    case 7:
      return "If checked, spinel uses an ideal 8 component activity model.\r\n"
             "  If unchecked, spinel uses the 8 component model of Sack and Ghiorso.";
    case 11:
      return "If checked, garnet uses an ideal 3 component (gr-py-alm) activity model.\r\n"
             "  If unchecked, garnet uses the 3 component(gr-py-alm) model of Ganguly et al. 1996.";
    case 12:
      return "If checked rhombohedral oxide uses a 2 component (hem-ilm) ideal activity model.\r\n"
             "  If unchecked, rhopmbohedral oxide uses the 2 component (hem-ilm) model of Sack and Ghiorso.";
    case 13:
      return "If checked, spinel uses an ideal 2 component (mt-usp) activity model.\r\n"
             "  If unchecked, spinel uses the 2 component (mt-usp) model of Sack and Ghiorso.";
    case 29:
      return "If checked, gas uses a 3 component (H2O-CO2-H2S) activity model.\r\n"
             "  If unchecked, gas uses a 6 component (H2O-CO2-H2S-CO-SO2-CH4) activity model.\r\n"
             "  For both, endmembers use EOS of Dual et al., mixing is otherwise ideal.";
    default:
      return {};
  }
}

// --- excluded phases -----------------------------------------------------------

std::string ExcludeCaption(int phase) {
  // The order is the phase numbering, shifted by one: phase 29 reads element 28, "Gas (gas)". If
  // kNumPhases grows, a caption must be added too, because an array entry left out is a null
  // pointer and cannot be turned into a std::string.
  static const std::array<const char*, kNumPhases> kCaptions = {"Olivine (ol)",
                                                                "Plagioclase (pl)",
                                                                "K-Feldspar (af)",
                                                                "Orthopyroxene (xen)",
                                                                "Clinopyroxene (cpx)",
                                                                "Rhomb Oxide (rox)",
                                                                "Spinel (sp)",
                                                                "Nepheline ss (ne)",
                                                                "Leucite ss (lc)",
                                                                "Melilite (mel)",
                                                                "Garnet (gnt)",
                                                                "Hm-Ilm (rox)",
                                                                "Mt-Usp (mt)",
                                                                "Nepheline (ne)",
                                                                "Leucite (lc)",
                                                                "Silica (qtz, trd, crs)",
                                                                "Ilmenite (ilm)",
                                                                "Biotite (bt)",
                                                                "Cummingtonite (hb)",
                                                                "Aenigmatite (ae)",
                                                                "Rutile (rut)",
                                                                "Sphene (sph)",
                                                                "Kalsilite (kal)",
                                                                "Whitlockite (wkt)",
                                                                "Apatite (ap)",
                                                                "Corundum (cor)",
                                                                "Perovskite (per)",
                                                                "Muscovite (mus)",
                                                                "Gas (gas)",
                                                                "Troilite (tro)",
                                                                "Pyrrhotite (po)",
                                                                "Pyrite (py)",
                                                                "Sulfide Liquid (ISL)",
                                                                "Graphite (C)",
                                                                "Calcite (cc)",
                                                                "Dolomite (dolo)",
                                                                "Anhydrite (anhy)",
                                                                "Immiscible Liquid (lq2)"};
  // Tested before the table is indexed, so a phase number out of range gives an empty caption.
  if (phase < 1 || phase > kNumPhases) return {};
  return kCaptions[static_cast<std::size_t>(phase - 1)];
}

// --- partition coefficients ------------------------------------------------------

bool PartitionCoefInRange(double value) { return kPartitionCoefRange.Holds(value); }

std::string TormaneQuestion() {
  return "Do you wish to use the partition coefficients of Tormane\r\n    for applicable phases and "
         "elements?";
}

std::string TormaneDoneMessage() {
  return "BigD calculation option has been disabled!!!\r\n"
         "  Program will use constant values for coefficients.\r\n"
         "  Reset in the Trace Element window if you wish to reactivate BigD.";
}

void PartitionCoefsForm_LoadTormane(Model& m) {
  SetTormaneCoefs(m.db.trace);
  SetDisableBigDCheck(m, kChecked);
  // Entry 0 has the opposite sense to its name: true means BigD is off, which is how
  // BigDform_Preview reads it. Setting it after the check box rule makes sure it ends up true.
  m.settings.trace.UseBigD(0) = true;
}

// --- BigD options --------------------------------------------------------------

bool BigDform_CheckInput(Model& m, std::string& message) {
  auto& sw = m.settings.trace;
  const auto& f = m.fields.BigDform;
  // The switches are stored before the check, so they keep the new choices even when the result is
  // false. Entry 0 is left out because it belongs to the partition dialog.
  for (int i = 1; i <= 14; ++i) sw.UseBigD(i) = f.chkOption(i) == kChecked;
  // The run's rule: only a TiO2 BigD takes a pyroxene's Sc, Y and REE from
  // must be above 0. Each switch it reads (but BigD's own, in the partition
  // dialog) and each such TiO2 has an enabled control here, so the window
  // never refuses what the user cannot change in it.
  if (MissingEnteredTiO2(sw).empty()) return true;
  // Written only on refusal; on success the caller's string is left as it was.
  message = "Ti content for pyroxene(s) must be specified\r\nif Sc, Y and REE = f(Ti) option is selected";
  return false;
}

bool BigDform_Preview(Model& m) {
  if (m.settings.trace.UseBigD(0)) return false;
  double x1 = 0.8, x2 = 0.8, x3 = 0.8, x4 = 0.8;
  // A local table that is dropped on return, so the preview's lasting effect is what BigD writes
  // into the model.
  BigDTable table;
  BigD(m, 1473.15, 1.0, m.ws.liq.OxideWt, x1, x2, x3, x4, table);
  return true;
}

double BigDTiO2Stored(const Model& m, int index) { return m.settings.trace.BigDTiO2(index); }

// The setting keeps the full value and the box its "fixed" form. BigDTiO2Stored reads the setting,
// so rounding in the box does not feed back.
void BigDTiO2Store(Model& m, int index, double value) {
  m.settings.trace.BigDTiO2(index) = value;
  m.fields.BigDform.txtbxTi(index) = FormatNumber(value, "fixed");
}

}  // namespace zelvane::ui

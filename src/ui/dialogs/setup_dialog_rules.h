// What the diffusion, activity-model, excluded-phases, partition-coefficient
// and BigD dialogs show and store, without any window.
//
// The windows (src/ui/dialogs/*_dialog.h) bind to the field store and call
// these rules; tests read them headless.
#pragma once

#include <optional>
#include <string>

#include "state/field_store.h"
#include "state/model.h"
#include "state/setting_ranges.h"
#include "ui/common/numeric_spec.h"

namespace zelvane::ui {

// --- diffusion ----------------------------------------------------------------------

// The oxide closed by mass balance: the lowest i with MassD(i, i) exactly 0,
// 1 (SiO2) when none is 0.
int FindMBOxide(const DiffusionSettings& d);

// Sets MBOxide from MassD; the marking follows it (DiffusionBoxRed).
void SetupDiffusionForm_SetMBOxide(Model& m);

// Fills boxes 1 to 15 with the diagonal of MassD and 16 to 30 with
// SoretCoef ("scientific"), then sets MBOxide. Boxes 31, 32 and the Soret
// switch are not touched.
void SetupDiffusionForm_UpdateDiffusion(Model& m);

// Whether box Index (1..30) shows red text: the rows of the mass-balance oxide.
bool DiffusionBoxRed(const Model& m, int index);

// The stored value of box Index: MassD(i, i), SoretCoef(i), or the number the
// text of box 31 or 32 holds (0 when it holds none).
double DiffusionStored(const Model& m, int index);
// Stores an accepted value of box Index (the text of boxes 31 and 32 becomes
// the value in "scientific") and recomputes MBOxide.
void DiffusionStore(Model& m, int index, double value);

// The check of box Index (1..32): an empty text counts as "0.00"; a text
// that is not a finite number is refused with "Illegal value entered!". A
// liquid diffusion coefficient (boxes 1 to 15) or a Soret coefficient
// (boxes 16 to 30) is judged as the run judges the coefficients
// (DiffusionProblem) with every box as it would stand with this value, the
// Soret switch as it stands, on the column in memory where it has a computed
// state (else only a coefficient below 0 is refused): refused with the
// run's message where the run would refuse them and this box's oxide is the
// one named, or where the coefficients as they stand are taken. So the
// answer does not follow the order in which the boxes are typed, and a
// Soret coefficient typed while the Soret term is off is taken (it is
// judged when the switch is ticked and at OK). A refused box shows its
// stored value again; an accepted value is stored (DiffusionStore) and
// shown in "scientific".
NumericCheck DiffusionCheck(Model& m, int index, const std::string& typed);

// After the Soret switch is ticked: the run's refusal of the coefficients
// as they stand with the Soret term on, to be told; empty where the run takes
// them or the switch is clear.
std::optional<std::string> SoretSwitchNote(const Model& m);

// OK's check: the run's refusal of the coefficients as they stand, to be
// told; OK then writes nothing and the window stays. Empty where the run
// takes them.
std::optional<std::string> DiffusionOkRefusal(const Model& m);

// The instruction label: six paragraphs separated by an empty line.
std::string DiffusionInstructions();

// --- activity-model options ------------------------------------------------------

// Sets the controls (the store's working copy) to the default choices:
// every simple-model box checked, the simple pyroxene model.
void OptionsForm_DefaultPhaseActivity(OptionsFormFields& f);

// OK: PyxModel from the first selected option button (unchanged when none
// is), SimpleModel from the boxes (4 and 1 false, 5 for the simple pyroxene
// model, 2 and 3 both from the feldspar box), then the end-member tables.
void OptionsForm_cmdOK(Model& m);

// The right-button text of an option button (pyroxene 1..3) or of a phase
// box; empty for a control without text.
std::string OptionsPyxHelp(int index);
std::string OptionsPhaseHelp(int phase);

// --- excluded phases -----------------------------------------------------------

// Captions of the 38 boxes.
std::string ExcludeCaption(int phase);

// --- partition coefficients ------------------------------------------------------

inline constexpr double kMaxPartitionCoef = kPartitionCoefRange.upper;
bool PartitionCoefInRange(double value);

// The question and the message of "Load Tormane D's...".
std::string TormaneQuestion();
std::string TormaneDoneMessage();

// Yes to the question: the default coefficients, then BigD disabled (the
// box checked through its rule, and UseBigD(0) set).
void PartitionCoefsForm_LoadTormane(Model& m);

// --- BigD options --------------------------------------------------------------

// Copies the boxes into UseBigD(1..14) and checks the TiO2 contents as the
// run does (MissingEnteredTiO2): false and one message when BigD would take a
// pyroxene's Sc, Y and REE from a TiO2 of 0 or less (BigD in use, the
// pyroxene's mineral box and its entered-TiO2 option checked, its calculated
// Ti not). A checked entered-TiO2 option that BigD does not read (BigD off,
// the mineral box clear, pigeonite's) asks for nothing.
bool BigDform_CheckInput(Model& m, std::string& message);

// OK's preview: BigD at 1473.15 K and 1 bar for the working liquid with Mg
// numbers of 0.8, only while BigD is enabled (UseBigD(0) false); disabled, it
// leaves PartitionD as it is. True when it ran.
bool BigDform_Preview(Model& m);

// The TiO2 boxes' stored value and its store (the box text follows).
double BigDTiO2Stored(const Model& m, int index);
void BigDTiO2Store(Model& m, int index, double value);

}  // namespace zelvane::ui

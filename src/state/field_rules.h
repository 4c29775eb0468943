// What happens when code changes a field of the main window or a dialog.
//
// Setting the value of an option button or a check box in code runs its click
// handler whenever the value changes, as a user's click does; the setup-file
// reader relies on this to store flags and bring dependent labels up to date.
// The Set... functions below are such settings; the ..._Click functions are
// the handlers. All of them work on the model and its field store only; the
// windows show the store and are told to refresh through the host.
#pragma once

#include <string>

#include "state/model.h"

namespace zelvane {

// --- option buttons ----------------------------------------------------------------
// An option button set to true clears the others of its group and runs its
// click handler when it was clear; set to false it is only cleared.

enum class RunConstraintOption { Infiltrate, Compact };
enum class InfiltrantSourceOption { UseFirstLiq, UseListed };
enum class CrystalOption { Drip, Local, BottomAccum };
enum class MixingOption { Displace, Mix };
enum class FillOption { Center, Top };

void SetOption(Model& m, RunConstraintOption button, bool value);
void SetOption(Model& m, InfiltrantSourceOption button, bool value);  // no handler
void SetOption(Model& m, CrystalOption button, bool value);
void SetOption(Model& m, MixingOption button, bool value);
void SetOption(Model& m, FillOption button, bool value);  // no handler

// The run-constraint handlers: colour of the flux-rate label, the gas velocity
// VGas (VaporVelocity times FluxRate or CompactionVelocity) and its label and
// tooltips. A velocity that overflows (in cm/s or in cm/day) raises
// SysError "Overflow" before VGas or the label change.
void MainForm_optionInfiltrate_Click(Model& m);
void MainForm_optionCompact_Click(Model& m);

// Crystal behaviour and mixing: the main window's labels and the background
// of the settling and drip boxes.
void MiscForm_OptionDrip_Click(Model& m);
void MiscForm_optionLocal_Click(Model& m);
void MiscForm_optionBottomAccum_Click(Model& m);
void MiscForm_optionDisplace_Click(Model& m);
void MiscForm_optionMix_Click(Model& m);

// --- check boxes ---------------------------------------------------------------------
// A state outside 0..2 is refused with ModelError("Invalid property value").

void SetPauseOnErrorBox(Model& m, int state);
void MainForm_chkPauseOnError_Click(Model& m);  // PauseOnError = (state 1)

void SetExcludeCheck(Model& m, int phase, int state);
// Excluded(Index) from the box (not for 8, 9); allowing one phase of the
// spinel group (7, 13) or of the rhombohedral oxides (6, 12, 17) excludes the
// other allowed members; then the activity-option display is refreshed.
void ExcludeForm_Check_Click(Model& m, int Index);
// The boxes show Excluded as it stands (8 and 9 greyed), as a setup file
// lists it: the group rules are a click's, and a list read whole is not
// re-decided by the order its boxes are set in. Then the activity-option
// display is refreshed.
void ShowExcludedPhases(Model& m);

void SetInflateCheck(Model& m, int state);
// The inflation label, then the source-node box is reset to the fill node
// (FillNodeBoxText) when it holds no node of the column.
void InflationForm_chkInflate_Click(Model& m);

// --- the fill node of column growth ----------------------------------------------
// The node above which the fresh magma enters a column of numNodes nodes:
// the top node for a fill from the top; otherwise the centre node,
// numNodes / 2 rounded to the nearest whole number, halves to the even one
// (5 nodes give node 2, 7 nodes node 4), and node 1 in a one-node column,
// whose half rounds to 0. The growth, the magma's pressure and the inflation
// dialog all take their fill node from this rule.
int FillNode(int numNodes, bool fromTop);
// The column's fill node, the node above which the fresh magma enters: the
// growth lays the magma in there, the magma's properties are found at its
// pressure, a magma temperature below the range takes its temperature, and
// the inflation dialog resets its source-node box to it. FillNode with the
// fill at the centre only where "Fill from center" alone is selected (with
// neither button selected the magma enters at the top).
int InflationFillNode(const Model& m);
// The text the source-node box is reset to: the fill node, or for a centre
// fill the node count halved, a fraction for an odd count ("2.5" for 5
// nodes) that reads back as the fill node; a one-node column's box shows its
// node, "1".
std::string FillNodeBoxText(const Model& m);

void SetDisableBigDCheck(Model& m, int state);
void PartitionCoefsForm_chkDisableBigD_Click(Model& m);  // UseBigD(0) = (state 1)

void SetBigDOption(Model& m, int Index, int state);
// UseBigD(Index) from the box; options 9 and 10, and 13 and 14, are kept in
// opposite states; the TiO2 boxes 1 and 3 are white while options 10 and 14
// are set, grey otherwise.
void BigDform_chkOption_Click(Model& m, int Index);
// The option boxes show UseBigD(1..14) as they stand, as a setup file lists
// them, without the pairing of a click (which re-decided a pair listed off
// from the boxes' earlier states); the TiO2 boxes shaded as a click leaves
// them.
void ShowBigDOptions(Model& m);

// --- refills and derived state ---------------------------------------------------

// PyxModel outside 1..3 becomes 1; then the option controls show PyxModel and
// the simple-model switches, with the excluded phases in red. Changes no
// other model variable.
void OptionsForm_UpdateDisplay(Model& m);

// The pyroxene model is not saved, while SimpleModel(4) and (5) are, and the
// two must agree for the high-Ca pyroxene to have an activity model. The
// saved switches decide: SimpleModel(5) set means the simple model (1);
// clear means one of the full models, so a PyxModel of 2 or 3 is kept and any
// other becomes 2 (quadrilateral). SimpleModel(4) is always clear, as the
// options dialog stores it.
void ReconcilePyroxeneModel(ThermoOptions& options);

// Installs the end-member sets of the activity-model options
// (UpdatePhaseConstants) and gives the column's gas composition GasCompMass
// one column per gas species of the new set: the species both sets share keep
// their values, a new species starts at 0, and one the set no longer has is
// dropped. So the gas columns always match NumEndMembers(29), which the
// booking and the output file write by.
void ApplyActivityOptions(Model& m);

// The bulk dialog's refill: raises a node count below 1 to 1, a column length
// of 0 to 1 cm, a top or bottom initial temperature not set yet (0) to
// 873.15 K (a wrong one stays for the run to refuse), TInfiltrant to at least
// 873.15 K and a top pressure of 0 or less to 1 bar; NodeSpacing =
// ColumnLengthV / NumNodes; then fills the fields for the shown node (kept
// within the column), storing 1 for a trace concentration of 0 or less.
void BulkForm_UpdateFields(Model& m);

// The gas velocity label (cm/day) for a velocity in cm/s: "###0.000000" above
// 1E-8 in magnitude, "scientific" otherwise. A velocity that is not finite,
// or whose value in cm/day overflows, raises SysError "Overflow".
std::string GasVelocityCaption(double velocityCmPerS);

// The run's per-node arrays and the farfield, sized from the model and the
// farfield boxes of the miscellaneous settings.
void DimensionArrays(Model& m);
void DimensionFarfield(Model& m);

}  // namespace zelvane

// The bulk composition dialog's commands without the window.
//
// The dialog (BulkForm) edits the column's set-up: node count, length, top
// pressure, the initial temperatures and, node by node, the bulk oxides and
// trace elements. Its fields are the store's (FieldStore::BulkForm), refilled
// by BulkForm_UpdateFields; every accepted entry is stored at once. The
// functions below are its checks and commands as model functions: messages
// and questions go through the model's host, and each command returns what
// the dialog's status line shows (empty: the line is left as it is).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "equilibrium/liquidus_search.h"
#include "state/model.h"

namespace zelvane::ui {

// --- the column fields tbInput(0..6) ----------------------------------------------
// 0 temperature of the shown node (C, 273.15 or more), 1 node count (a whole
// number 1..300), 2 column length (m, above 0), 3 and 4 top and bottom
// temperatures (C, 600..2000), 5 top pressure (bar, 1 or more), 6 shown node
// (1..NumNodes).
bool BulkInputInRange(const Model& m, int index, double value);
// What a refused entry of box `index` is told below "Illegal value
// entered!": for the node count, the whole numbers it takes (1 to 300);
// empty for the other boxes.
std::string BulkInputRangeNote(int index);
// Stores an accepted value (typed units) with its side effects, then
// refills the fields. A new node count asks nothing but tells the user
// "You are changing the number of nodes..." / "Make sure you update all
// nodes!", re-dimensions the column arrays (the column then stands at its
// start, its labels too: StartAsFreshColumn) and shows the count in the main
// window's node label ("fixed"); a lower count brings the shown node back
// into the column.
void BulkStoreInput(Model& m, int index, double value);
// The text of tbInput(index): after acceptance the refilled field, after a
// refusal the stored value in the field's restore form.
std::string BulkInputText(const Model& m, int index, bool afterRefusal);

// --- node navigation and copies -------------------------------------------------
void BulkNextNode(Model& m);      // up to NumNodes (and 300)
void BulkPreviousNode(Model& m);  // down to 1
// Copy node n + 1 (or n - 1) into the shown node n (oxides, trace elements,
// initial temperature). The shown node is first taken from tbInput(6).
std::string BulkSameAsNext(Model& m);
std::string BulkSameAsPrevious(Model& m);
// Every node gets the oxides and trace elements the boxes show (not the
// temperatures); refused with one node.
std::string BulkUniformComposition(Model& m);
// A linear profile between the texts of T (bottom) and T (top) for nodes 1
// to NumNodes - 1; the top node keeps its stored temperature.
void BulkUniformGradient(Model& m);
// Scales the shown node's oxides to 100 (nothing with a sum of 0; refused
// with a message when they cannot be scaled: NormalizeOrTell).
void BulkNormalize(Model& m);

// --- liquidus of the shown node --------------------------------------------------
using LiquidusSearchFn = std::function<LiquidusResult(const Array1<double>& oxides, double T, double P)>;
// Searches from 1473.15 K at the top pressure. Only a found liquidus is
// offered: "The liquidus temperature for selected node is <T C> °C." /
// "Use this value for top node?"; Yes stores it as the top node's initial
// temperature, whatever node was searched. Returns the status line:
// " Calculating liquidus T...done!" when found, else "...halted!" or
// "...no liquidus found!" (LiquidusStatus; the search has told why).
// `showStatus` shows the dialog's status line while the command runs.
using StatusFn = std::function<void(const std::string&)>;
std::string BulkFindLiquidus(Model& m, const LiquidusSearchFn& search, const StatusFn& showStatus = {},
                             LiquidusResult* result = nullptr);
std::string LiquidusQuestion(double T);

// --- OK ---------------------------------------------------------------------------
// Checks every node, sizes the column afresh (it then stands at its start,
// its labels too: StartAsFreshColumn), gives every node the properties of an
// all-liquid node of its composition (pressures from the top down), writes
// the working setup file into `folder`, fills the main window's labels,
// recomputes the pressure profile and redraws. False (the dialog stays open, nothing saved) at the
// first node whose oxides make a liquid component below zero, checked before
// anything changes ("Bulk oxides refused at node: <n>", the component and
// "Nothing was saved." in one message box, whatever "Show All Errors" says;
// `status` names the node), at the first node without a temperature or
// without oxides, when a liquid cannot be evaluated ("Liquid properties not
// found at node: <n>" with the evaluation's report), or when the file
// cannot be written.
bool BulkOK(Model& m, const std::filesystem::path& folder, std::string& status);

// Texts of the dialog.
inline constexpr const char* kBulkDataSaved = "Data saved as ZVsetup.zvd";
inline constexpr const char* kNodeCountNotice =
    "You are changing the number of nodes...\r\nMake sure you update all nodes!";

}  // namespace zelvane::ui

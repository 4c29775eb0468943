// What the miscellaneous settings and the compaction dialogs do with a typed
// text, without any window. Their settings are the texts of their boxes in
// the field store (MiscForm.tbInput, CompactForm.txtbxInput): a check either
// stores the text (rewritten in the box's pattern) with its side effects, or
// refuses it and leaves the box's stored text as it was. The value judged is
// the one in force: the text as the box keeps it.
#pragma once

#include <string>

#include "state/model.h"
#include "ui/common/numeric_spec.h"

namespace zelvane::ui {

// --- miscellaneous settings ----------------------------------------------------------

inline constexpr int kMiscBoxes = 18;  // boxes 0..17

// The check of box Index (0..17): an empty text counts as "0.00"; a text that
// is not a number or lies outside the box's range, as typed or as the box's
// pattern keeps it, is refused and the box keeps its stored text. An
// accepted text is stored in the box's pattern; boxes 6 and 7 set the cooling
// rates and their main-window labels, box 12 the gas-velocity label and its
// tooltips (main-window labels refreshed through the host).
NumericCheck MiscCheck(Model& m, int index, const std::string& text);

// Whether the farfield temperature boxes 15 and 16 apply: box 14, read as
// the nearest whole number, is not 0.
bool MiscFarfieldTemperaturesEnabled(const FieldStore& f);

// The message after box 14 was checked ("\r\n" between its two lines).
std::string MiscFarfieldMessage(const FieldStore& f);

// Whether boxes 14 to 16 ask for another farfield than the temperature
// arrays hold: another slab count, or, with slabs, other end temperatures.
// A column of fewer than two nodes holds no farfield and never differs.
bool MiscFarfieldChanged(const Model& m);

// --- compaction ----------------------------------------------------------------------

inline constexpr int kCompactBoxes = 7;  // boxes 0..6

// The check of box Index (0..6): an empty text is accepted and stays empty;
// a text is rewritten in the box's pattern (box 1 "0.0000", boxes 3 and 5
// "scientific", the others "fixed") and that value is judged: one that is not
// a number, lies outside the box's range or leaves the scales undefined is
// refused, the box keeps its stored text and the scales stay (a refusal of
// boxes 2..6 names the setting). An accepted text is stored and the three
// scales are recomputed (a scale that cannot be computed is empty).
NumericCheck CompactCheck(CompactFormFields& form, int index, const std::string& text);

// The values of the Rovaradiz sill study, boxes 0..6.
void CompactUseParvell(CompactFormFields& form);

}  // namespace zelvane::ui

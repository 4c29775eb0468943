// The rules of one family of numeric entry boxes, and its check routine,
// without any window.
//
// A box shows a stored model value in display units; the user edits the text
// freely; the check (on Enter or on leaving the box) either stores the value
// at once, converted to the model's units, and rewrites the box from the
// stored value, or refuses it and puts the stored value back. A family is a
// set of boxes indexed as the model numbers them (oxide 1..15, field 0..n);
// each dialog describes its families with a NumericFieldSpec.
#pragma once

#include <functional>
#include <string>

namespace zelvane::ui {

// Units typed and shown against units stored.
struct UnitConversion {
  std::function<double(double)> toStored;   // typed value -> stored value
  std::function<double(double)> toDisplay;  // stored value -> shown value
};

namespace units {
UnitConversion None();
UnitConversion Celsius();        // typed in C, stored in K
UnitConversion Metres();         // typed in m, stored in cm
UnitConversion PerDay();         // typed per day (cm/day, C/day), stored per second
UnitConversion Years();          // typed in years of 365 days, stored in s
UnitConversion Scale(double f);  // stored = typed x f
}  // namespace units

struct NumericCheck {
  bool accepted = false;
  std::string text;  // what the box shows afterwards
  // How a refusal is told: with a beep, and with the focus put back into the
  // box (its text selected).
  bool beep = true;
  bool keepFocus = true;
  // The refusal's message; empty: "Illegal value entered!".
  std::string message{};
};

// A family whose fields are texts rather than values (a dialog whose
// settings are its box texts) gives its own check in place of the spec's.
using TextCheck = std::function<NumericCheck(int index, const std::string& text)>;

struct NumericFieldSpec {
  // Text that an emptied box takes before the check; empty: not replaced
  // (the empty text is then refused as not numeric).
  std::string emptyText;
  // An emptied box, left or confirmed with Enter, gets its stored text back
  // and stores nothing (in place of the empty-text default).
  bool emptyRestores = false;
  // Whether the typed value (display units) is accepted for box Index;
  // unset: every number is.
  std::function<bool(int index, double value)> inRange;
  std::string displayPattern = "fixed";  // after an accepted entry
  std::string restorePattern = "fixed";  // after a refused one
  UnitConversion units = units::None();
  bool wholeNumber = false;  // stored rounded to the nearest integer, halves to even
  // The stored value of box Index and its store.
  std::function<double(int index)> get;
  std::function<void(int index, double value)> set;
  // Side effects after a value was stored (totals, labels, a refill).
  std::function<void(int index)> afterStore;
  // The text of box Index where it is not the stored value in the family's
  // pattern and unit: a pattern or unit that depends on the index (the bulk
  // dialog's column boxes), or a box whose text is itself the setting (the
  // graphs' limit boxes). AfterRefusal asks for the text a refused entry
  // leaves (for a setting held as text, it sets that text too). When set it
  // replaces get, the units and the two patterns; the check still stores
  // through set.
  std::function<std::string(int index, bool afterRefusal)> text;
  // Where Enter sends the focus after an accepted entry: a box of the
  // family, or 0 to keep it; unset: the next box.
  std::function<int(int index)> enterTarget;
  // Runs after every check of box Index, accepted or refused (the message
  // box, if any, has been shown).
  std::function<void(int index)> afterCheck;
  // When set, the whole check of the family (the value fields above are
  // unused).
  TextCheck check;
};

// The box text of the stored value of box Index.
std::string StoredText(const NumericFieldSpec& spec, int index, bool afterRefusal = false);

// The check routine: empty text -> the empty-text default; a text that is not
// a number or out of range is refused (nothing stored, the box gets the
// stored value in the restore pattern); otherwise the value is stored with
// its conversion, the side effects run and the box gets the display pattern.
NumericCheck CheckNumericText(const NumericFieldSpec& spec, int index, const std::string& text);

}  // namespace zelvane::ui

/*
 * Carries a number between the text of an entry box and the model. A check parses the text, tests
 * it in display units, converts and stores it, then reads the model again through StoredText, so
 * the box shows what was kept rather than what was typed. A refusal takes the same way back
 * without storing.
 */
#include "ui/common/numeric_spec.h"

#include <cmath>

#include "files/text_forms.h"

namespace zelvane::ui {

namespace units {
UnitConversion None() {
  return {[](double v) { return v; }, [](double v) { return v; }};
}
UnitConversion Celsius() {
  return {[](double v) { return v + 273.15; }, [](double v) { return v - 273.15; }};
}
UnitConversion Metres() {
  return {[](double v) { return v * 100.0; }, [](double v) { return v / 100.0; }};
}
UnitConversion PerDay() {
  return {[](double v) { return v / 86400.0; }, [](double v) { return v * 86400.0; }};
}
UnitConversion Years() {
  return {[](double v) { return v * 31536000.0; }, [](double v) { return v / 31536000.0; }};
}
UnitConversion Scale(double f) {
  return {[f](double v) { return v * f; }, [f](double v) { return v / f; }};
}
}  // namespace units

std::string StoredText(const NumericFieldSpec& spec, int index, bool afterRefusal) {
  if (spec.text) return spec.text(index, afterRefusal);
  if (!spec.get) return {};
  const double stored = spec.get ? spec.get(index) : 0.0;
  return FormatNumber(spec.units.toDisplay(stored), afterRefusal ? spec.restorePattern : spec.displayPattern);
}

NumericCheck CheckNumericText(const NumericFieldSpec& spec, int index, const std::string& typed) {
  if (spec.check) return spec.check(index, typed);
  std::string text = typed;
  if (text.empty() && !spec.emptyText.empty()) text = spec.emptyText;
  const std::optional<double> value = ParseNumber(text);
  // Tests the number as typed, before conversion and rounding; infinities and NaN are refused even
  // when inRange is unset.
  const bool ok = value && std::isfinite(*value) && (!spec.inRange || spec.inRange(index, *value));
  if (!ok) {
    NumericCheck refused{false, StoredText(spec, index, true)};
    if (spec.refusalNote) refused.note = spec.refusalNote(index);
    return refused;
  }
  double stored = spec.units.toStored(*value);
  // Rounding comes after the conversion, so the stored number is the whole one: in the default
  // rounding mode 2.5 becomes 2 and 3.5 becomes 4.
  if (spec.wholeNumber) stored = std::nearbyint(stored);
  if (spec.set) spec.set(index, stored);
  std::string shown = StoredText(spec, index);
  if (spec.afterStore) spec.afterStore(index);
  return {true, std::move(shown)};
}

}  // namespace zelvane::ui

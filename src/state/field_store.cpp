/*
 * Gives the dialog field structures their starting texts, states and colours, and limits what a
 * field text may hold. Each constructor sizes its arrays in the initializer list before its body
 * writes to them by index. The compaction dialog also derives three captions from its inputs, and
 * the velocity among them is later read back from its caption as a number, so the captions must be
 * refreshed whenever those inputs change.
 */
#include "state/field_store.h"

#include "files/text_forms.h"
#include "state/compaction_scales.h"
#include "state/sys_error.h"

namespace zelvane {

FieldText::FieldText(std::string_view text) {
  // A constructor has no result to report a refusal with, so it throws where Set returns false.
  if (!Set(text)) throw ModelError("A field text may not hold a comma or a line break.");
}

bool FieldText::Acceptable(std::string_view text) {
  return text.find_first_of(",\r\n") == std::string_view::npos;
}

bool FieldText::Set(std::string_view text) {
  // A refused text leaves the previous one in place, so a caller that ignores the result keeps the
  // old value.
  if (!Acceptable(text)) return false;
  text_.assign(text);
  return true;
}

namespace {

template <class T>
void Fill(Array1<T>& a, int lower, std::initializer_list<const char*> texts) {
  // Texts go to consecutive indexes from lower, so the list must fit the array's bounds and its
  // order decides which box gets which text.
  int i = lower;
  for (const char* t : texts) a(i++) = T(t);
}

}  // namespace

MainFormFields::MainFormFields()
    : GraphSelect(Bounds(1, 4)), tbInput(Bounds(1, 8)), chkAutoScale(Bounds(1, 4)) {
  Fill(GraphSelect, 1, {"Mass - Phases", "Mass - Gas", "Trace - Gas", "Oxide wt % - Bulk"});
  Fill(tbInput, 1, {"0.00", "0.00", "0.00", "0.00", "1.00", "1.00", "1.00", "1.00"});
  for (int i = 1; i <= 4; ++i) chkAutoScale(i) = kChecked;
}

BulkFormFields::BulkFormFields()
    : tbInput(Bounds(0, 6)), txtbxOxBulk(Bounds(1, kNumOxides)), txtbxTraceBulk(Bounds(1, kNumTrace)) {}

InflationFormFields::InflationFormFields()
    : tbInput(Bounds(0, 3)), tbOxide(Bounds(1, kNumOxides)), tbTrace(Bounds(1, kNumTrace)) {
  tbInput(3) = FieldText("3");
}

MiscFormFields::MiscFormFields() : tbInput(Bounds(0, 17)), tbInputBackColor(Bounds(0, 17)) {
  // Design texts; the load handler's check shows box 1 in "scientific".
  Fill(tbInput, 0,
       {"0.60", "1.00E-02", "2000.00", "2000.00", "500.00", "500.00", "-0.01", "-0.01", "0.01", "0.10",
        "0.10", "1", "1.00", "0.90", "1", "800.00", "800.00", "1"});
  tbInputBackColor.Fill(kWhite);
  // Local equilibrium at design: neither the settling box nor the drip box applies.
  tbInputBackColor(0) = kMiscShaded;
  tbInputBackColor(13) = kMiscShaded;
}

CompactFormFields::CompactFormFields() : txtbxInput(Bounds(0, 6)) {
  Fill(txtbxInput, 0, {"0.95", "0.05", "0.3", "5e14", "11.0", "0.0015", "0.3"});
  // Comes after the inputs are filled, since the captions are computed from them.
  CompactForm_SetScaledValues(*this);
}

SetupDiffusionFormFields::SetupDiffusionFormFields() : txtbxOxide(Bounds(1, 32)) {
  txtbxOxide(31) = FieldText("1.00E-07");
  txtbxOxide(32) = FieldText("0.0");
}

BigDformFields::BigDformFields()
    : chkOption(Bounds(1, 14)), txtbxTi(Bounds(1, 3)), txtbxTiBackColor(Bounds(1, 3)) {
  chkOption(4) = kGreyed;  // pigeonite
  chkOption(11) = kGreyed;
  chkOption(12) = kGreyed;
  txtbxTiBackColor.Fill(kWhite);
}

OptionsFormFields::OptionsFormFields()
    : optPyx(Bounds(1, 3)), chkPhase(Bounds(1, kNumPhases)), chkPhaseForeColor(Bounds(1, kNumPhases)) {
  optPyx(1) = true;
  chkPhase(1) = kGreyed;  // olivine has no choice
  for (int p : kOptionPhases) chkPhase(p) = kChecked;
  chkPhaseForeColor.Fill(kBlack);
}

ExcludeFormFields::ExcludeFormFields() : Check(Bounds(1, kNumPhases)) {
  Check(8) = kGreyed;  // NephelineSS and LeuciteSS are always excluded
  Check(9) = kGreyed;
  Check(38) = kChecked;  // the second liquid, until the user allows it
}

FarfieldFields MiscFarfield(const FieldStore& fields) {
  // These are the farfield boxes; with the design texts they hold 1, 800.00 and 800.00.
  const auto& box = fields.MiscForm.tbInput;
  return FarfieldFields{box(14), box(15), box(16)};
}

void CompactForm_SetScaledValues(CompactFormFields& form) {
  const CompactionParameters p = ShownCompactionParameters(form);
  // Each caption has its own try block, so a scale that raises SysError blanks its own label and
  // the other two are still computed. Other exceptions pass through to the caller.
  const auto caption = [](std::string& label, auto&& compute) {
    try {
      label = compute();
    } catch (const SysError&) {
      label.clear();
    }
  };
  caption(form.lblLengthScale, [&] { return FormatNumber(CompactionLengthCm(p) / 100, "fixed"); });
  // Seconds become days here, so 172800 s shows as 2.00; the length scale above goes from
  // centimetres to metres.
  caption(form.lblTimeScale, [&] { return FormatNumber(CompactionTimeS(p) / 86400, "###,###,###.00"); });
  caption(form.lblVelocity, [&] { return FormatNumber(CompactionVelocityCmS(p), "scientific"); });
}

std::optional<double> CompactionVelocity(const CompactFormFields& form) {
  // Taken from the caption instead of being recomputed, so it has only the digits the scientific
  // format keeps. A caption that does not parse gives no value, which the run-constraint handler
  // treats as 0.
  return ParseNumber(form.lblVelocity);
}

}  // namespace zelvane

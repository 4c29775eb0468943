/*
 * Turns the clock, pile, length and rates held in the model into the texts of the main window's
 * labels. StartAsFreshColumn first resets that state, while FillRunLabels takes it as it stands;
 * both tell the host last, so the windows are refreshed from a finished set. Lengths are held in
 * cm and times in seconds, hence the divisions by 100 and the factors of 86400. FillRunLabels also
 * sets the run's VGas, so calling it changes more than texts.
 */
#include "state/run_labels.h"

#include <cmath>

#include "files/text_forms.h"
#include "state/field_rules.h"

namespace zelvane {

// The comparison is strict: 31536000 s still shows as "365.0000" days, while 63072000 s shows as
// "2.0000" years. A duration of 0 stays in days.
DurationLabel DurationLabelText(double seconds, const std::string& what) {
  constexpr double kYear = 31536000.0;
  if (seconds > kYear) return {what + " (yrs):", FormatNumber(seconds / kYear, "0.0000")};
  return {what + " (days):", FormatNumber(seconds / 86400.0, "0.0000")};
}

void WriteTimeStepLabel(MainFormFields& f, double timeStep) {
  const DurationLabel step = DurationLabelText(timeStep, "Time step");
  f.lblTStepLabel = step.caption;
  f.lblTimeStep = step.value;
}

void WriteTotalTimeLabel(MainFormFields& f, double totalTime) {
  const DurationLabel total = DurationLabelText(totalTime, "Total time");
  f.lblTTimeLable = total.caption;
  f.lblTotalTime = total.value;
}

void WriteRunStartLabels(MainFormFields& f) {
  WriteTotalTimeLabel(f, 0.0);
  f.lblIteration = "0";
}

void StartAsFreshColumn(Model& m) {
  ColumnState& c = m.col;
  RunVariables& r = m.run;
  r.Iteration = 0;
  r.TotalTime = 0.0;
  m.settings.boundary.TimeStep = 0.0;
  c.PileTop = 0.0;
  c.TopNode = 0;
  r.BottomNode = 0;
  r.TopNode0 = 0;
  r.PileTop0 = 0.0;
  r.InitTop = 0.0;
  r.TopNodeEntropy = 0.0;
  // The length a run grew or a regridding left belongs to the state
  // forgotten; a new initial state is found on the length of the set-up.
  if (const double length = ValueOf(c.ColumnLengthV); length > 0.0 && std::isfinite(length))
    c.ColumnLength = length;

  // The labels are made from the fields reset above, so this part has to come after the resets.
  auto& f = m.fields.MainForm;
  f.lblSteps = std::to_string(c.NumNodes);
  f.lblLength = FormatNumber(c.ColumnLength / 100.0, "0.0000");
  WriteTimeStepLabel(f, m.settings.boundary.TimeStep);
  WriteRunStartLabels(f);
  f.lblPileTop = FormatNumber(c.PileTop / 100.0, "fixed");
  f.lblTopNode = std::to_string(c.TopNode);
  f.lblLastAddition = "0.00";
  m.host().SetLengthLabel(f.lblLength);
  m.host().RefreshRunLabels();
}

void FillRunLabels(Model& m) {
  auto& f = m.fields.MainForm;
  const auto& col = m.col;
  f.lblSteps = std::to_string(col.NumNodes);
  // Taken from the nodes, not from ColumnLength: 100 nodes of 50 cm show as "50.0000".
  f.lblLength = FormatNumber(col.NumNodes * col.NodeSpacing / 100.0, "0.0000");
  f.lblFluxRate = FormatNumber(m.settings.infiltration.FluxRate * 86400.0, "0.000000");
  WriteTimeStepLabel(f, m.settings.boundary.TimeStep);
  WriteTotalTimeLabel(f, m.run.TotalTime);
  f.lblIteration = "0";
  f.txtbxLoadIteration = "0";
  f.lblBottomCoolRate = FormatNumber(ValueOf(m.settings.boundary.BottomCoolRate) * 86400.0, "#0.00000");
  f.lblTopCoolRate = FormatNumber(ValueOf(m.settings.boundary.TopCoolRate) * 86400.0, "#0.00000");
  f.lblPileTop = FormatNumber(col.PileTop / 100.0, "fixed");
  f.lblTopNode = std::to_string(col.TopNode);
  f.lblLastAddition = "0.00";

  // Gas velocity, the start-up's rule.
  const char* kFluxTip = "V(water) = fluxrate * Vwater parameter";
  const char* kCharacteristicTip = "V(water) = characteristic velocity * Vwater parameter";
  // A text that is no number counts as 0 and so ends in the last branch.
  const double v = ParseNumber(m.fields.MiscForm.tbInput(12).Text()).value_or(0.0);
  double vGas = std::fabs(v);
  if (f.optionInfiltrate && vGas > 0) {
    vGas = m.settings.infiltration.FluxRate * std::fabs(v);
    f.lblVwaterToolTip = kFluxTip;
    f.Label5ToolTip = kFluxTip;
  } else if (f.optionCompact && vGas > 0) {
    // The sign survives here, so a parameter of -2 gives a negative velocity; under infiltration
    // it acts as 2.
    vGas = CompactionVelocity(m.fields.CompactForm).value_or(0.0) * v;
    f.lblVwaterToolTip = kCharacteristicTip;
    f.Label5ToolTip = kCharacteristicTip;
  } else {
    f.lblVwaterToolTip = "V(water) = " + FormatNumber(vGas, "fixed") + " nodes per iteration";
    f.Label5ToolTip = kCharacteristicTip;
  }
  // A product that is infinite or NaN is stored as 0, and the caption is made from the stored
  // value so that both agree.
  m.run.VGas = std::isfinite(vGas) ? vGas : 0.0;
  f.lblVwater = GasVelocityCaption(m.run.VGas);
  f.lblFluxRateForeColor = f.optionInfiltrate ? kRed : Rgb{125, 125, 125};
  f.lblInflation = m.fields.InflationForm.chkInflate == kChecked ? "Active" : "Inactive";
  m.host().RefreshRunLabels();
}

}  // namespace zelvane

// The run labels of the main window as the start-up fills them.
#pragma once

#include <string>

#include "state/model.h"

namespace zelvane {

// A duration (s) as a time label shows it: above 365 days in years of 365
// days with the caption "<what> (yrs):", otherwise in days with
// "<what> (days):"; the value in "0.0000".
struct DurationLabel {
  std::string caption;
  std::string value;
};
DurationLabel DurationLabelText(double seconds, const std::string& what);

// The time step's and the total time's caption and value labels.
void WriteTimeStepLabel(MainFormFields& f, double timeStep);
void WriteTotalTimeLabel(MainFormFields& f, double totalTime);

// The iteration and total-time labels of a run that stands at its start:
// "0" and "0.0000" (the total time's caption in days).
void WriteRunStartLabels(MainFormFields& f);

// A column whose state is forgotten (a setup file read by Open or Setup -
// Bulk, the bulk dialog's node count or OK sizing the column afresh) is one
// no run has reached until its initial state is found: the run's clock
// (iteration, total time, time step) and its pile (the pile top and its
// node, the bottom node, the iteration-0 marks) stand as at start-up, and
// its length is the set-up length, as Start and Find Init. Eq. will take
// it. The run labels then show that column, not the run before: the node
// count, the length (m, "0.0000"), iteration 0, total time and time step 0,
// the pile top 0 m at node 0 and no last addition; the windows are told.
void StartAsFreshColumn(Model& m);

// Fills the run labels of the main window from the model: node count, column
// length (m), flux rate (cm/day, red under infiltration, grey otherwise), time
// step and total time, iteration 0, the iteration box "0", the cooling rates
// (C/day), the last pile addition, the gas velocity with its tooltips and the
// inflation state. The gas velocity takes the start-up's rule: the magnitude
// of the gas-velocity parameter times the flux rate under infiltration, the
// signed parameter times the characteristic velocity under compaction, and a
// tooltip in nodes per iteration when the parameter is 0. Then the windows
// are told through the host.
void FillRunLabels(Model& m);

}  // namespace zelvane

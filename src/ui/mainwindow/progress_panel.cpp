/*
 * Turns one minimiser report into label texts, colours and a list of lines and texts to draw.
 * ShowProgress refills the caller's panel state in place and asks AffinityLevel how far to light
 * each phase's column. Labels and the picture's text colour carry over between calls, so a report
 * with no passes empties the picture but leaves the labels standing.
 */
#include "ui/mainwindow/progress_panel.h"

#include <cmath>

#include "files/text_forms.h"

namespace zelvane::ui {
namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

}  // namespace

int AffinityLevel(double affinity) {
  const double a = std::fabs(affinity);
  // The negated test also catches NaN, so neither NaN, zero nor infinity reaches the conversion to
  // int.
  if (!(a > 0) || !std::isfinite(a)) return 0;
  // For an affinity of -100, ln 100 + 7 = 11.6 rounds to 12, which lights the segments at j = 1,
  // 4, 7 and 10 of the eight in a column.
  const double m = std::nearbyint(std::log(a) + 7.0);  // the default rounding is half to even
  if (m < 0) return 0;
  if (m > 23) return 23;
  return static_cast<int>(m);
}

void ShowProgress(ProgressPanelState& panel, const ProgressReport& r,
                  const Array1<std::string>& LiqComponentName) {
  ++panel.redraws;
  // Cleared in place: the picture keeps its storage from call to call.
  panel.picture.hasBox = false;
  panel.picture.lines.clear();
  panel.picture.texts.clear();
  if (r.PassCount <= 0) return;

  auto& l = panel.labels;
  l.lblNode = std::to_string(r.CurrentNode);
  l.lblTemp = FormatNumber(r.CurrentT - 273.15, "fixed") + " \u00B0C";
  l.lblPressure = FormatNumber(r.CurrentP, "fixed") + " bar";
  l.lblCount = r.HoldTP ? FormatNumber(r.PassCount, "###")
                        : std::to_string(r.StateSteps) + "\\" + FormatNumber(r.PassCount, "###");
  l.lblComponents = std::to_string(r.NumVars);
  l.lblNorm = FormatNumber(r.StepNorm, "0.00000000");
  l.lblDJNormColour = r.DJNorm != 0 ? kRed : kProgressGreen;
  l.lblDJNorm = FormatNumber(r.DJNorm, "fixed") + "\r\n";
  l.lblSteplength = FormatNumber(r.StepLength, "0.00000000");
  if (r.NumFixed > 0) {
    l.lblConstraintsColour = kRed;
    std::string text;
    // Index 0 is not read, so the last usable index is size() - 1 and a larger NumFixed is cut to
    // it.
    const int n = std::min<int>(r.NumFixed, static_cast<int>(r.FixedComp.size()) - 1);
    for (int i = 1; i <= n; ++i) {
      const int c = r.FixedComp[i];
      if (c >= 1 && c <= 15) text += LiqComponentName(c);
      text += ", ";
      if (i == 6 || i == 12) text += "\r\n";
    }
    l.lblConstraints = text;
  } else {
    l.lblConstraintsColour = kProgressGreen;
    l.lblConstraints = "none.";
  }

  auto& pic = panel.picture;
  if (r.NumStable > 0) {
    const int n = std::min<int>(r.NumStable, static_cast<int>(r.StablePhase.size()) - 1);
    pic.hasBox = true;
    // Two phases put the right edge at 20 * 5 + 17 = 117, just past the second column's lit
    // segments, which end at 114.
    pic.box = {78, 42, 20.0 * (r.NumStable + 3) + 17, 66};
    for (int k = 1; k <= n; ++k) {
      const int p = r.StablePhase[k];
      const double x0 = 20.0 * (k + 3);
      const bool known = p >= 1 && p <= 38;
      const int m = known ? AffinityLevel(r.PhaseAffinity[p]) : 0;
      for (int j = 1; j <= 22; j += 3)
        pic.lines.push_back({x0 + 2, 42.0 + j, x0 + 13, 42.0 + j, 1, kProgressDarkRed});
      for (int j = 1; j <= m; j += 3) pic.lines.push_back({x0 + 1, 42.0 + j, x0 + 14, 42.0 + j, 2, kRed});
      pic.texts.push_back({x0, 40, known ? Trim(r.PhaseAbbrev[p]) : std::string(), panel.textColour});
    }
  } else {
    pic.texts.push_back({80, 55, "no saturated phases", kRed});
    // Abbreviations in later reports are drawn in this green, since nothing here sets the colour
    // back.
    panel.textColour = kProgressGreen;
  }
}

}  // namespace zelvane::ui

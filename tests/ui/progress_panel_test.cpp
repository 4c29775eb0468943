// The minimiser's progress panel: what one report shows, and one drawn panel.
#include "ui/mainwindow/progress_panel.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "ui/mainwindow/progress_widget.h"

namespace zelvane::ui {
namespace {

// The result runs from 1 to 15, so that a component number taken from `FixedComp` picks its name
// directly. The C array below counts from 0, hence `n[i - 1]`.
Array1<std::string> LiquidNames() {
  Array1<std::string> names(Bounds(1, 15));
  const char* n[] = {"SiO2",   "TiO2",    "Al2O3",   "Fe2O3",     "MgCr2O4", "Fe2SiO4", "MnSi.5O2", "Mg2SiO4",
                     "CaSiO3", "Na2SiO3", "KAlSiO4", "Ca3(PO4)2", "H2O",     "CO2",     "FeS"};
  for (int i = 1; i <= 15; ++i) names(i) = n[i - 1];
  return names;
}

// A report with a nonzero pass count, which the picture needs in order to be drawn at all.
// `NumStable` and the affinities are left to each test. The abbreviations carry a trailing blank
// that the drawn name must not have: "Ol " is expected as "Ol".
ProgressReport Report() {
  ProgressReport r;
  r.PassCount = 12;
  r.CurrentNode = 3;
  // In kelvin: less 273.15 this is the 1200.00 °C the label shows.
  r.CurrentT = 1473.15;
  r.CurrentP = 5000;
  r.NumVars = 21;
  r.StepNorm = 0.125;
  r.StepLength = 0.5;
  r.PhaseAbbrev[1] = "Ol ";
  r.PhaseAbbrev[2] = "Pl ";
  r.PhaseAbbrev[7] = "Sp ";
  return r;
}

TEST(ProgressPanel, LabelsOfOneReport) {
  const auto names = LiquidNames();
  ProgressPanelState panel;
  ProgressReport r = Report();
  // With T and P not held, the count label puts the state steps before the passes, "3\12"; once
  // `HoldTP` is true, only the pass count 12 remains.
  r.HoldTP = false;
  r.StateSteps = 3;
  r.DJNorm = -2;
  ShowProgress(panel, r, names);
  // A reference, so the checks after the second `ShowProgress` read the new labels without
  // fetching them again.
  const auto& l = panel.labels;
  EXPECT_EQ(l.lblNode, "3");
  EXPECT_EQ(l.lblTemp, "1200.00 \u00B0C");
  EXPECT_EQ(l.lblPressure, "5000.00 bar");
  EXPECT_EQ(l.lblCount, "3\\12");
  EXPECT_EQ(l.lblComponents, "21");
  EXPECT_EQ(l.lblNorm, "0.12500000");
  EXPECT_EQ(l.lblSteplength, "0.50000000");
  EXPECT_EQ(l.lblDJNorm, "-2.00\r\n");
  EXPECT_EQ(l.lblDJNormColour, kRed);
  EXPECT_EQ(l.lblConstraints, "none.");
  EXPECT_EQ(l.lblConstraintsColour, kProgressGreen);

  r.HoldTP = true;
  r.DJNorm = 0;
  // Seven is one more than fits on a line of the constraints label: the break falls after the
  // sixth name, and each name, the last included, keeps its ", ".
  r.NumFixed = 7;
  for (int i = 1; i <= 7; ++i) r.FixedComp[i] = i;
  ShowProgress(panel, r, names);
  EXPECT_EQ(l.lblCount, "12");
  EXPECT_EQ(l.lblDJNorm, "0.00\r\n");
  EXPECT_EQ(l.lblDJNormColour, kProgressGreen);
  EXPECT_EQ(l.lblConstraints, "SiO2, TiO2, Al2O3, Fe2O3, MgCr2O4, Fe2SiO4, \r\nMnSi.5O2, ");
  EXPECT_EQ(l.lblConstraintsColour, kRed);
}

TEST(ProgressPanel, PassCountZeroClearsThePictureOnly) {
  const auto names = LiquidNames();
  ProgressPanelState panel;
  ProgressReport r = Report();
  r.NumStable = 1;
  r.StablePhase[1] = 1;
  r.PhaseAffinity[1] = 1.0;
  ShowProgress(panel, r, names);
  // Without a frame drawn first, the later check that it has gone would prove nothing.
  ASSERT_TRUE(panel.picture.hasBox);
  // A copy, not a reference: it has to keep the old labels while the next call works on the panel.
  const ProgressLabels before = panel.labels;

  ProgressReport empty;
  empty.PassCount = 0;
  // Differs from the 3 shown before, so a label wrongly updated would be noticed.
  empty.CurrentNode = 99;
  ShowProgress(panel, empty, names);
  EXPECT_FALSE(panel.picture.hasBox);
  EXPECT_TRUE(panel.picture.lines.empty());
  EXPECT_TRUE(panel.picture.texts.empty());
  EXPECT_EQ(panel.labels.lblNode, before.lblNode);
  EXPECT_EQ(panel.labels.lblCount, before.lblCount);
}

TEST(ProgressPanel, SegmentsLitPerAffinity) {
  struct Case {
    double affinity;
    int level;
    int lit;
  };
  // m = round(ln|A| + 7), held to 0..23; one segment per three units from 1.
  const Case cases[] = {
      {1.0, 7, 3},
      {-1.0, 7, 3},
      {1e6, 21, 7},
      {1e-4, 0, 0},
      {1e9, 23, 8},
      {0.0, 0, 0},
      {std::exp(-5.9), 1, 1},
      {std::exp(15.0), 22, 8},
      {std::exp(2.0), 9, 3},
      {std::exp(3.0), 10, 4},
  };
  const auto names = LiquidNames();
  // Segments stand at j = 1, 4, 7 up to 22, and those with j <= m are lit. For 1e6, ln is 13.8, so
  // m = 21 and j = 1 to 19 gives 7. Levels 9 and 10 straddle the step from 3 to 4 lit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.affinity);
    EXPECT_EQ(AffinityLevel(c.affinity), c.level);
    ProgressPanelState panel;
    ProgressReport r = Report();
    r.NumStable = 1;
    r.StablePhase[1] = 2;
    // Affinities are indexed by phase number, not by place in the stable list: place 1 holds phase
    // 2, so slot 2 is set.
    r.PhaseAffinity[2] = c.affinity;
    ShowProgress(panel, r, names);
    int unlit = 0, lit = 0;
    // Lit segments are drawn over the unlit ones rather than replacing them, so all 8 dark lines
    // are present at every level. Colour and width together tell the two kinds apart.
    for (const PanelLine& l : panel.picture.lines) {
      if (l.colour == kProgressDarkRed && l.width == 1) ++unlit;
      if (l.colour == kRed && l.width == 2) ++lit;
    }
    EXPECT_EQ(unlit, 8);
    EXPECT_EQ(lit, c.lit);
  }
}

TEST(ProgressPanel, GeometryOfTheBarsAndTheEmptyAssemblage) {
  const auto names = LiquidNames();
  ProgressPanelState panel;
  ProgressReport r = Report();
  r.NumStable = 12;
  for (int k = 1; k <= 12; ++k) {
    r.StablePhase[k] = 1;
    r.PhaseAffinity[1] = 1.0;  // three lit segments
  }
  // Columns stand 20 units apart from x0 = 80, so the twelfth is at 80 + 11 * 20 = 300. Each
  // column adds its 8 unlit lines first and then its 3 lit ones, which fixes the indices used
  // below.
  ShowProgress(panel, r, names);
  const auto& pic = panel.picture;
  ASSERT_TRUE(pic.hasBox);
  EXPECT_EQ(pic.box.x1, 78);
  EXPECT_EQ(pic.box.y1, 42);
  EXPECT_EQ(pic.box.x2, 317);
  EXPECT_EQ(pic.box.y2, 66);
  // Column k: 8 unlit and 3 lit lines; the twelfth starts at x0 = 300.
  ASSERT_EQ(pic.lines.size(), 12u * 11u);
  const PanelLine& firstUnlit = pic.lines[0];
  EXPECT_EQ(firstUnlit, (PanelLine{82, 43, 93, 43, 1, kProgressDarkRed}));
  EXPECT_EQ(pic.lines[7], (PanelLine{82, 64, 93, 64, 1, kProgressDarkRed}));
  EXPECT_EQ(pic.lines[8], (PanelLine{81, 43, 94, 43, 2, kRed}));
  EXPECT_EQ(pic.lines[10], (PanelLine{81, 49, 94, 49, 2, kRed}));
  // Eleven columns of 11 lines come before it, so this is the first unlit line of the twelfth, at
  // x0 + 2.
  EXPECT_EQ(pic.lines[11 * 11].x1, 302);
  ASSERT_EQ(pic.texts.size(), 12u);
  EXPECT_EQ(pic.texts[0], (PanelText{80, 40, "Ol", kBlack}));
  EXPECT_EQ(pic.texts[11].x, 300);

  // An empty assemblage: the message in red, no frame; the names of later
  // calls are written in green.
  ProgressReport none = Report();
  none.NumStable = 0;
  ShowProgress(panel, none, names);
  EXPECT_FALSE(panel.picture.hasBox);
  ASSERT_EQ(panel.picture.texts.size(), 1u);
  EXPECT_EQ(panel.picture.texts[0], (PanelText{80, 55, "no saturated phases", kRed}));
  r.NumStable = 1;
  // Must be the same panel: the names were black in the first call, and the colour changes only
  // because the panel went through the empty message in between.
  ShowProgress(panel, r, names);
  EXPECT_EQ(panel.picture.texts[0].colour, kProgressGreen);
}

TEST(ProgressPanel, DrawnPanelPixels) {
  ProgressPanelState state;
  ProgressReport r = Report();
  r.NumStable = 1;
  // Phase 7 is the only stable one, so it takes the first column; columns follow the place in the
  // list, not the phase number.
  r.StablePhase[1] = 7;
  r.PhaseAffinity[7] = 1.0;  // m = 7: segments at j = 1, 4, 7 lit
  ShowProgress(state, r, LiquidNames());
  ProgressPictureWidget w(state);
  w.resize(450, 90);  // two pixels per unit: x = 2 (u - 75), y = 2 (70 - v)
  const QImage img = w.grab().toImage();
  // The probes below are in image pixels, so a grab scaled for a high-density screen must stop the
  // test here.
  ASSERT_EQ(img.width(), 450);
  auto rgb = [&](int x, int y) {
    const QColor c = img.pixelColor(x, y);
    return Rgb{c.red(), c.green(), c.blue()};
  };
  // x = 25 is u = 87.5, the middle of a segment running from 82 to 93; y = 54 is v = 70 - 27 = 43.
  EXPECT_EQ(rgb(25, 54), kRed);                   // lit segment j = 1 (v = 43)
  EXPECT_EQ(rgb(25, 42), kRed);                   // lit segment j = 7 (v = 49)
  EXPECT_EQ(rgb(25, 36), kProgressDarkRed);       // unlit segment j = 10 (v = 52)
  EXPECT_EQ(rgb(8, 30), kBlack);                  // the frame left of the column
  EXPECT_EQ(rgb(100, 40), (Rgb{236, 236, 236}));  // background right of the frame
  EXPECT_EQ(rgb(25, 5), (Rgb{236, 236, 236}));    // above the frame
}

}  // namespace
}  // namespace zelvane::ui

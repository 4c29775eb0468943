// What the minimiser's progress panel shows for one report: label texts and
// colours, and the bars of the affinity picture as boxes, segments and texts
// in the picture's own coordinates (x from 75 at the left edge to 300 at the
// right, y from 25 at the bottom to 70 at the top). No windows here: the
// panel widget only draws what this computes.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "state/field_store.h"
#include "state/host.h"

namespace zelvane::ui {

inline constexpr Rgb kProgressGreen{0, 128, 0};
inline constexpr Rgb kProgressDarkRed{128, 0, 0};

// The picture's coordinate frame.
inline constexpr double kPictureLeft = 75, kPictureRight = 300, kPictureTop = 70, kPictureBottom = 25;

struct PanelLine {
  double x1, y1, x2, y2;
  int width;
  Rgb colour;
  bool operator==(const PanelLine&) const = default;
};

struct PanelText {
  double x, y;  // the text's top-left corner
  std::string text;
  Rgb colour;
  bool operator==(const PanelText&) const = default;
};

struct PanelBox {
  double x1, y1, x2, y2;  // filled black
};

// The value labels of the panel (lblNode .. lblConstraints).
struct ProgressLabels {
  std::string lblNode, lblTemp, lblPressure, lblCount, lblComponents, lblNorm, lblDJNorm, lblSteplength,
      lblConstraints;
  Rgb lblDJNormColour = kBlack;
  Rgb lblConstraintsColour = kBlack;
};

struct ProgressPicture {
  bool hasBox = false;
  PanelBox box{};
  std::vector<PanelLine> lines;  // unlit segments first, then lit ones, column by column
  std::vector<PanelText> texts;
};

// The panel keeps its labels and the picture's text colour between calls.
struct ProgressPanelState {
  ProgressLabels labels;
  Rgb textColour = kBlack;  // the picture's current text colour
  ProgressPicture picture;  // what the last call drew
  long redraws = 0;
};

// The segment count m of one affinity: round(ln|A| + 7) half to even, held
// to 0..23; an affinity of exactly 0 (or one that is not finite) gives 0.
int AffinityLevel(double affinity);

// One call of the panel: clears the picture; with PassCount above 0 writes
// every label and draws the bars of the assemblage (or "no saturated phases"
// when it is empty). LiqComponentName is the database's (1..15).
void ShowProgress(ProgressPanelState& panel, const ProgressReport& report,
                  const Array1<std::string>& LiqComponentName);

}  // namespace zelvane::ui

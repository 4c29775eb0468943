// The miscellaneous settings dialog " Setup Miscellaneous": eighteen boxes
// and the crystal and mixing options, bound to the store's MiscForm fields
// (the checks are in settings_rules.h). Modeless; OK is the default button:
// Enter checks the focused box first and a refusal keeps the window open.
// OK hides the window, re-sizes the farfield when boxes 14 to 16 ask for
// another one, redraws the graphs and rewrites the setup file. While a
// calculation goes on, OK with another farfield is refused with a message
// (kMiscFarfieldBusyMessage) and the window stays open; OK with the same
// farfield acts as usual.
#pragma once

#include <QWidget>

#include "state/field_rules.h"
#include "state/model.h"
#include "ui/common/busy_state.h"
#include "ui/common/numeric_field.h"

class QPushButton;
class QRadioButton;

namespace zelvane::ui {

// Why OK with another farfield is refused during a calculation ("\r\n"
// between its two lines).
inline constexpr const char* kMiscFarfieldBusyMessage =
    "The thermal farfield cannot be changed while a calculation is running.\r\n"
    "Press OK again when it has ended.";

class MiscForm : public QWidget {
 public:
  MiscForm(Model& model, Prompts& prompts, BusyState& busy, QWidget* parent = nullptr);

  // Shows the store's texts, options and box colours.
  void Refresh();

  NumericField* Box(int index) const { return boxes_->Box(index); }
  QRadioButton* Option(CrystalOption o) const;
  QRadioButton* Option(MixingOption o) const;
  QPushButton* OkButton() const { return ok_; }

 private:
  void cmdOK_Click();
  void UpdateFarfieldBoxes();

  Model& m_;
  Prompts& prompts_;
  BusyState& busy_;
  NumericFamily* boxes_;
  QRadioButton* settling_;
  QRadioButton* drip_;
  QRadioButton* local_;
  QRadioButton* mix_;
  QRadioButton* displace_;
  QPushButton* ok_;
};

}  // namespace zelvane::ui

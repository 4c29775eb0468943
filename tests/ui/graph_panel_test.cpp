// The graph panes of the main window: the limit boxes, the selectors, the
// mouse read-out and repainting at a new size.
#include "ui/mainwindow/graph_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "database/database.h"
#include "recording_prompts.h"
#include "state/field_rules.h"
#include "support/test_model.h"

namespace zelvane::ui {
namespace {

using testing::RecordingPrompts;

// Drives a real graph panel in a shown, active window through simulated keys, clicks and mouse
// moves, then compares three places that must agree: the widget text, the model's form fields and
// the plotter's stored frames, lines and unit text. Fixture setup builds a 20-node column with a
// constant gas mass and plots it once, so each test starts from known limits. Typing only fills a
// widget; Enter or a loss of focus is what commits it, and the second line edit exists to take the
// focus away.
class GraphPanelTest : public ::testing::Test {
 protected:
  // The node count must be set before DimensionArrays sizes the column's arrays, and MassGas is
  // filled only after that. The window has to be active before a test runs, because the focus
  // checks depend on real focus changes.
  void SetUp() override {
    LoadDatabase(m);
    m.col.NumNodes = 20;
    m.col.NodeSpacing = 10.0;
    DimensionArrays(m);
    m.fields.MainForm.lblLength = "2.00";
    for (int n = 1; n <= 20; ++n) m.col.MassGas(n) = 5.0;
    panel = new GraphPanel(m, prompts);
    other = new QLineEdit;
    auto* v = new QVBoxLayout(&window);
    v->addWidget(panel, 1);
    v->addWidget(other);
    panel->RefreshSelections();
    window.resize(900, 600);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    panel->PlotResults();
  }
  // Ctrl+A selects the old text so that the keys replace it instead of adding to it. Nothing is
  // committed here: the caller sends Enter or moves the focus.
  void Type(QWidget* w, const QString& text) {
    w->setFocus();
    QApplication::processEvents();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, text);
  }
  // The darkest pixel column of a row of the pane's picture.
  static int DarkColumn(const QImage& img, int row) {
    // Starts at pure white and compares strictly, so an all-white row gives -1 and a tie gives the
    // leftmost column. Two columns at each side are skipped, which keeps an edge line from
    // winning.
    int best = -1, value = 255 * 3;
    for (int x = 2; x < img.width() - 2; ++x) {
      const QRgb p = img.pixel(x, row);
      const int v = qRed(p) + qGreen(p) + qBlue(p);
      if (v < value) {
        value = v;
        best = x;
      }
    }
    return best;
  }

  // Order matters: m refers into tm, and the panel, which the layout makes a child of window, is
  // built on m and prompts. Members are destroyed in reverse, so window deletes the panel while
  // both still exist.
  zelvane::testing::TestModel tm;
  Model& m = tm.model;
  RecordingPrompts prompts;
  QWidget window;
  GraphPanel* panel = nullptr;
  QLineEdit* other = nullptr;
};

TEST_F(GraphPanelTest, StartUpSelectionsAndControls) {
  EXPECT_EQ(panel->GraphSelect(1)->currentText(), "Mass - Phases");
  EXPECT_EQ(panel->GraphSelect(4)->currentText(), "Oxide wt % - Bulk");
  EXPECT_EQ(panel->AutoScale(2)->text(), "AutoScale");
  EXPECT_EQ(panel->AutoScale(1)->text(), "Autoscale");
  EXPECT_TRUE(panel->AutoScale(3)->isChecked());
  // Pane 2 shows "Mass - Gas", 5 at every node and 0 at iteration 0: 0 to 5.15.
  EXPECT_EQ(panel->LimitBox(2)->text(), "0.00");
  EXPECT_EQ(panel->LimitBox(6)->text(), "5.15");
  EXPECT_EQ(panel->TickLabel()->text(), "2 nodes");
}

TEST_F(GraphPanelTest, EnterInAMinimumBoxMovesToItsMaximumAndRedraws) {
  panel->AutoScale(2)->click();
  ASSERT_EQ(m.fields.MainForm.chkAutoScale(2), kUnchecked);
  Type(panel->LimitBox(2), QStringLiteral("2"));
  QTest::keyClick(panel->LimitBox(2), Qt::Key_Return);
  EXPECT_EQ(panel->LimitBox(2)->text(), "2.00");
  EXPECT_TRUE(panel->LimitBox(6)->hasFocus());
  EXPECT_EQ(panel->Plotter().Pane(2).frames[0].left, 2.0f);
  // The new maximum, 0.05, lies below the minimum of 2 just entered; it is still taken without a
  // prompt, and the frame then runs from 2 to 0.05.
  Type(panel->LimitBox(6), QStringLiteral("0.05"));
  QTest::keyClick(panel->LimitBox(6), Qt::Key_Return);
  EXPECT_TRUE(panel->LimitBox(6)->hasFocus());  // Enter in a maximum box keeps the focus
  EXPECT_EQ(panel->LimitBox(6)->text(), "5.00E-02");
  EXPECT_EQ(panel->Plotter().Pane(2).frames[0].right, 0.05f);
  EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(GraphPanelTest, ALimitThatIsNotANumberIsRefusedAndShowsZero) {
  Type(panel->LimitBox(3), QStringLiteral("abc"));
  // Moving the focus away triggers the check; the box then takes the focus back.
  other->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text, "Illegal value entered!");
  EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(prompts.beeps, 1);
  EXPECT_EQ(panel->LimitBox(3)->text(), "0.00");
  EXPECT_TRUE(panel->LimitBox(3)->hasFocus());
}

TEST_F(GraphPanelTest, ATypedGraphTypeRedrawsOnlyWhenTheSelectorLosesTheFocus) {
  EXPECT_EQ(panel->Plotter().UnitText(2), "wt. %");
  Type(panel->GraphSelect(2), QStringLiteral("Pressure"));
  QApplication::processEvents();
  panel->RefreshSelections();  // the run refreshes the labels: the typed text stays
  EXPECT_EQ(panel->GraphSelect(2)->currentText(), "Pressure");
  EXPECT_EQ(panel->Plotter().UnitText(2), "wt. %");
  EXPECT_EQ(m.fields.MainForm.GraphSelect(2).Text(), "Mass - Gas");
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(m.fields.MainForm.GraphSelect(2).Text(), "Pressure");
  EXPECT_EQ(panel->Plotter().UnitText(2), "Bars");
}

TEST_F(GraphPanelTest, TheReadOutNamesNodeOneAtTheBottomAndNAtTheTop) {
  GraphPane* pane = panel->Pane(2);
  const QRect r = pane->contentsRect();
  QTest::mouseMove(pane, QPoint(r.center().x(), r.bottom()));
  QApplication::processEvents();
  EXPECT_TRUE(pane->toolTip().startsWith("Node: 1  X: ")) << pane->toolTip().toStdString();
  QTest::mouseMove(pane, QPoint(r.center().x(), r.top()));
  QApplication::processEvents();
  EXPECT_TRUE(pane->toolTip().startsWith("Node: 20  X: ")) << pane->toolTip().toStdString();
  // The top is the column's full length: 20 nodes of 10 cm make 2 m.
  EXPECT_TRUE(pane->toolTip().endsWith("Y: 2")) << pane->toolTip().toStdString();
}

TEST_F(GraphPanelTest, AResizedWindowRepaintsItsPanesAtTheNewSize) {
  // Pane 2: MassGas 5 everywhere between manual limits 0 and 10: a vertical
  // black line in the middle of the pane, whatever its size.
  panel->AutoScale(2)->click();
  // Both the model's fields and the boxes are set, since setText, unlike typing and Enter, does
  // not commit an entry.
  m.fields.MainForm.tbInput(2) = "0";
  m.fields.MainForm.tbInput(6) = "10";
  panel->LimitBox(2)->setText("0");
  panel->LimitBox(6)->setText("10");
  panel->PlotResults();
  // Counted before the resize: an equal count afterwards shows that repainting reuses the stored
  // lines and adds none.
  const int lines = static_cast<int>(panel->Plotter().Pane(2).lines.size());
  QImage small = panel->Pane(2)->Render();
  EXPECT_NEAR(DarkColumn(small, small.height() / 2), small.width() / 2, 2);
  window.resize(1400, 900);
  QApplication::processEvents();
  QImage large = panel->Pane(2)->Render();
  EXPECT_GT(large.width(), small.width() + 50);
  EXPECT_NEAR(DarkColumn(large, large.height() / 2), large.width() / 2, 2);
  EXPECT_EQ(static_cast<int>(panel->Plotter().Pane(2).lines.size()), lines);
}

}  // namespace
}  // namespace zelvane::ui

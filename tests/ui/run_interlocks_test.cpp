// Names for assistive tools, and what the dialogs refuse while a run goes on.
// The run is the stand-in engine's loop, which yields to the windows until it
// is halted: each check runs from a timer inside that loop, then halts it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "recording_prompts.h"
#include "ui/common/numeric_field.h"
#include "ui/dialogs/bulk_dialogs.h"
#include "ui/dialogs/bulk_form.h"
#include "ui/dialogs/infiltrant_form.h"
#include "ui/dialogs/inflation_form.h"
#include "ui/dialogs/liquidus_form.h"
#include "ui/mainwindow/graph_pane.h"
#include "ui/mainwindow/program.h"

namespace zelvane::ui {
namespace {

using testing::RecordingPrompts;

struct LoopEngine : RunEngine {
  std::function<void(Model&)> run;
  void InitiallizeForms(Model& m, const std::filesystem::path& folder,
                        const std::function<void()>& tablesBuilt) override {
    zelvane::InitiallizeForms(m, folder, tablesBuilt);
  }
  void ZVControl(Model& m) override {
    if (run) run(m);
  }
  void CloseFiles(Model&) override {}
};

class RunInterlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("zelvane-interlocks-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    program_ = std::make_unique<Program>(folder_, &prompts, &engine);
    ASSERT_TRUE(program_->Start());
    prompts.boxes.clear();  // the missing setup file
    QTest::mouseClick(program_->databaseWindow()->OkButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program_->mainWindow()));
  }
  void TearDown() override {
    program_.reset();
    std::filesystem::remove_all(folder_);
  }

  // Starts a run, calls `check` from inside its loop, then halts it. The
  // check must have run by the time Start returns.
  void DuringRun(const std::function<void()>& check) {
    bool checked = false;
    engine.run = [&](Model& m) {
      QTimer::singleShot(10, &program_->mainWindow(), [&] {
        ASSERT_EQ(program_->busy().Current(), Calculation::Run);
        check();
        checked = true;
        QTest::mouseClick(Button(&program_->mainWindow(), "cmdHalt"), Qt::LeftButton);
      });
      StandInEngine().ZVControl(m);
    };
    QTest::mouseClick(Button(&program_->mainWindow(), "CmdStart"), Qt::LeftButton);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(program_->busy().Busy());
  }

  static QPushButton* Button(QWidget* window, const char* name) {
    auto* b = window->findChild<QPushButton*>(QString::fromUtf8(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  static NumericField* Box(QWidget* window, const char* name) {
    auto* b = dynamic_cast<NumericField*>(window->findChild<QLineEdit*>(QString::fromUtf8(name)));
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  static QString AccessibleName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
  }

  RecordingPrompts prompts;
  LoopEngine engine;
  std::filesystem::path folder_;
  std::unique_ptr<Program> program_;
};

TEST_F(RunInterlocksTest, EveryNumericBoxPaneAndTheProgressPanelHaveAccessibleNames) {
  BulkDialogs& d = program_->bulkDialogs();
  MainWindow& main = program_->mainWindow();
  // The trace labels take the database's element symbols when shown.
  d.Bulk().ShowDialog();
  d.Infiltrant().ShowDialog();
  d.Inflation().ShowDialog();
  const std::vector<QWidget*> windows = {&main,
                                         &d.Bulk(),
                                         &d.Infiltrant(),
                                         &d.Inflation(),
                                         &program_->miscForm(),
                                         &program_->setupDialogs().Options()};
  for (QWidget* w : windows) {
    int boxes = 0;
    for (QLineEdit* e : w->findChildren<QLineEdit*>()) {
      if (!dynamic_cast<NumericField*>(e)) continue;
      ++boxes;
      EXPECT_FALSE(AccessibleName(e).isEmpty())
          << e->objectName().toStdString() << " in " << w->objectName().toStdString();
    }
    if (w != &program_->setupDialogs().Options()) {
      EXPECT_GT(boxes, 0) << w->objectName().toStdString();
    }
  }
  // A label beside its box is the box's buddy, so its access key reaches it.
  EXPECT_EQ(AccessibleName(Box(&d.Bulk(), "tbInput(1)")), QStringLiteral("Number of nodes"));
  const NumericField* flux = Box(&d.Infiltrant(), "txtbxFluxRate(0)");
  ASSERT_NE(flux, nullptr);
  bool fluxBuddied = false;
  for (QLabel* l : d.Infiltrant().findChildren<QLabel*>()) fluxBuddied |= l->buddy() == flux;
  EXPECT_TRUE(fluxBuddied);
  // A box beside a button is named by the button; a second box of a row by
  // the row caption and its column heading.
  EXPECT_FALSE(AccessibleName(Box(&d.Inflation(), "tbInput(3)")).isEmpty());
  EXPECT_EQ(AccessibleName(Box(&program_->miscForm(), "tbInput(3)")), QStringLiteral("Maximum T Bottom"));
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(AccessibleName(main.GraphPane(i)), QStringLiteral("Graph %1").arg(i));
    EXPECT_FALSE(AccessibleName(main.findChild<QLineEdit*>(QStringLiteral("tbInput(%1)").arg(i))).isEmpty());
  }
  EXPECT_FALSE(AccessibleName(main.findChild<QWidget*>(QStringLiteral("PictProgress"))).isEmpty());
  for (QWidget* w : {static_cast<QWidget*>(&d.Bulk()), static_cast<QWidget*>(&d.Infiltrant()),
                     static_cast<QWidget*>(&d.Inflation())})
    w->hide();
}

TEST_F(RunInterlocksTest, BulkNodeCountAndOkAreDisabledDuringARun) {
  BulkForm& bulk = program_->bulkDialogs().Bulk();
  EXPECT_TRUE(Box(&bulk, "tbInput(1)")->isEnabled());
  DuringRun([&] {
    EXPECT_FALSE(Box(&bulk, "tbInput(1)")->isEnabled());
    EXPECT_FALSE(Button(&bulk, "cmdOK")->isEnabled());
  });
  EXPECT_TRUE(Box(&bulk, "tbInput(1)")->isEnabled());
  EXPECT_TRUE(Button(&bulk, "cmdOK")->isEnabled());
}

TEST_F(RunInterlocksTest, BulkFindLiquidusIsDisabledAndRefusedDuringARun) {
  BulkForm& bulk = program_->bulkDialogs().Bulk();
  DuringRun([&] {
    EXPECT_FALSE(Button(&bulk, "Liquidus")->isEnabled());
    bulk.Liquidus_Click();  // a click that reaches it anyway starts nothing
    EXPECT_FALSE(program_->bulkDialogs().Liquidus().isVisible());
    EXPECT_EQ(program_->busy().Current(), Calculation::Run);
  });
}

TEST_F(RunInterlocksTest, InfiltrantFindCommandsAreDisabledAndRefusedDuringARun) {
  InfiltrantForm& inf = program_->bulkDialogs().Infiltrant();
  DuringRun([&] {
    for (const char* name : {"cmdFindProperties", "cdFindLiquid", "cmdFindLiquidusT", "cmdOK"})
      EXPECT_FALSE(Button(&inf, name)->isEnabled()) << name;
    inf.cmdFindProperties_Click();
    inf.cdFindLiquid_Click();
    inf.cmdFindLiquidusT_Click();
    EXPECT_FALSE(program_->bulkDialogs().Liquidus().isVisible());
    EXPECT_EQ(program_->busy().Current(), Calculation::Run);
  });
}

TEST_F(RunInterlocksTest, InflationFindCommandsAreDisabledAndRefusedDuringARun) {
  InflationForm& inf = program_->bulkDialogs().Inflation();
  DuringRun([&] {
    for (const char* name : {"cmdFindProperties", "cmdFindLiquidusT", "cmdOK"})
      EXPECT_FALSE(Button(&inf, name)->isEnabled()) << name;
    inf.cmdFindProperties_Click();
    inf.cmdFindLiquidusT_Click();
    EXPECT_FALSE(program_->bulkDialogs().Liquidus().isVisible());
    EXPECT_EQ(program_->busy().Current(), Calculation::Run);
  });
}

TEST_F(RunInterlocksTest, OptionsOkIsDisabledAndRefusedDuringARun) {
  OptionsDialog& options = program_->setupDialogs().Options();
  options.show();
  DuringRun([&] {
    EXPECT_FALSE(options.OkButton()->isEnabled());
    const int beeps = prompts.beeps;
    options.cmdOK_Click();
    EXPECT_EQ(prompts.beeps, beeps + 1);
    EXPECT_TRUE(options.isVisible());  // refused: the dialog stays open
  });
  EXPECT_TRUE(options.OkButton()->isEnabled());
  options.hide();
}

}  // namespace
}  // namespace zelvane::ui

// A started program in an empty program folder, for the tests of the main
// window, the dialogs and the node viewer: typing into boxes and leaving
// them, message boxes recorded.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <array>
#include <filesystem>

#include "recording_prompts.h"
#include "state/field_rules.h"
#include "ui/mainwindow/program.h"

namespace zelvane::ui::testing {

// Oxides: SiO2 1, Al2O3 3, Fe2O3 4, FeO 6, H2O 13, CO2 14, S 15.
constexpr std::array<double, 15> kViewNodeLiquid = {50.0, 1.5, 15.98, 1.2,  0.05, 8.5, 0.17, 8.0,
                                                    11.5, 2.6, 0.15,  0.15, 0.2,  0.0, 0.0};

// A program started in an empty program folder of its own (named after the
// test), with the message boxes recorded; the folder goes with the test.
class ProgramTest : public ::testing::Test {
 protected:
  // The run engine the program is given (null: the program's own).
  explicit ProgramTest(RunEngine* engine = nullptr) : engine_(engine) {}
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ =
        std::filesystem::temp_directory_path() / ("zelvane-" + std::string(test->test_suite_name()) + "-" +
                                                  std::to_string(::getpid()) + "-" + test->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    program_ = std::make_unique<Program>(folder_, &prompts, engine_);
    ASSERT_TRUE(program_->Start());
    prompts.boxes.clear();  // the missing setup file
  }
  void TearDown() override {
    program_.reset();
    std::filesystem::remove_all(folder_);
  }
  Model& M() { return program_->model(); }
  MainWindow& Main() { return program_->mainWindow(); }
  // The database window's OK, as the user closes it: the main window shows.
  void CloseDatabaseWindow() {
    QTest::mouseClick(program_->databaseWindow()->OkButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    prompts.boxes.clear();
  }

  RecordingPrompts prompts;
  std::unique_ptr<Program> program_;
  std::filesystem::path folder_;

 private:
  RunEngine* engine_;
};

// The same with the database window closed and the main window shown.
class MainWindowShownTest : public ProgramTest {
 protected:
  using ProgramTest::ProgramTest;
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    CloseDatabaseWindow();
  }
};

// The dialogs' tests: the program started, its database window still up.
class DialogTest : public ProgramTest {
 protected:
  // Types text over the whole box (an empty text empties it) and leaves it.
  static void Type(NumericField* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    if (text.isEmpty())
      QTest::keyClick(box, Qt::Key_Backspace);
    else
      QTest::keyClicks(box, text);
    box->CommitEdit();
    QApplication::processEvents();
  }
  // Types text and presses Enter.
  static void TypeEnter(NumericField* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
  }
  // A column of N nodes at 1200 C and 1000 bar, liquid of kViewNodeLiquid, three
  // phases booked in slots 1..3 (10, 15 and 5 g), 2 g of gas, 100 g in all.
  static void ViewNodeColumn(Model& m, int N) {
    m.col.NumNodes = N;
    m.db.phases.NumEndMembers(29) = 6;  // the full gas model
    DimensionArrays(m);
    for (int n = 1; n <= N; ++n) {
      m.col.Temperature(n) = 1473.15;
      m.col.Pressure(n) = 1000;
      m.col.LiqDensity(n) = 27;
      m.col.SolidDensity(n) = 31;
      m.col.FLiq(n) = 0.5;
      m.col.SLiq(n) = 1.5;
      m.col.LiqViscosity(n) = 1;
      m.col.MassLiq(n) = 68;
      m.col.MassSolid(n) = 30;
      for (int i = 1; i <= 15; ++i) {
        m.col.LiqOxide(n, i) = kViewNodeLiquid[static_cast<std::size_t>(i - 1)];
        m.col.SolidOxide(n, i) = kViewNodeLiquid[static_cast<std::size_t>(i - 1)];
      }
      const double sums[10] = {10, 25, 30, 30, 30, 30, 30, 30, 30, 30};
      for (int j = 1; j <= 10; ++j) m.col.PhaseMass(n, j) = sums[j - 1];
      m.col.MassGas(n) = 2;
    }
    m.col.PhaseOrder.Fill(0);
    m.col.PhaseOrder(1) = 1;
    m.col.PhaseOrder(2) = 4;
    m.col.PhaseOrder(3) = 9;
    m.run.NeedInitial = false;
    m.fields.ViewNodeForm.ViewedNode = 1;
  }
  QStringList Messages() {
    QStringList l;
    for (const auto& b : prompts.boxes) l << b.text;
    prompts.boxes.clear();
    return l;
  }
};

}  // namespace zelvane::ui::testing

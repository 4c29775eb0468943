// A started program in an empty program folder, for the tests of the dialogs
// and the node viewer: typing into boxes and leaving them, message boxes
// recorded.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <filesystem>

#include "recording_prompts.h"
#include "ui/mainwindow/program.h"

namespace zelvane::ui::testing {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("zelvane-dlg-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    program_ = std::make_unique<Program>(folder_, &prompts);
    ASSERT_TRUE(program_->Start());
    prompts.boxes.clear();
  }
  void TearDown() override {
    program_.reset();
    std::filesystem::remove_all(folder_);
  }
  Model& M() { return program_->model(); }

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
  QStringList Messages() {
    QStringList l;
    for (const auto& b : prompts.boxes) l << b.text;
    prompts.boxes.clear();
    return l;
  }

  RecordingPrompts prompts;
  std::filesystem::path folder_;
  std::unique_ptr<Program> program_;
};

}  // namespace zelvane::ui::testing

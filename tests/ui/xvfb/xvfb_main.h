// The main function of the window test programs that run in a real X server
// (offscreen where no platform is set): a QApplication that stays up when its
// last window closes, and the first argument, if any, as the folder or file
// for the pictures.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <string>

namespace zelvane::ui::testing {

inline int RunWindowTests(int argc, char** argv, std::string& pictures) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) pictures = argv[1];
  return RUN_ALL_TESTS();
}

}  // namespace zelvane::ui::testing

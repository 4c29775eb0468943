// Renders the diffusion and the compaction dialogs, each with a refused entry
// and its message box over it, to PNG files in the folder ZELVANE_RENDER_DIR
// names (for looking at them under Xvfb); skipped without it.
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>

#include "dialog_fixture.h"
#include "files/setup_commands.h"
#include "ui/dialogs/compact_form.h"
#include "ui/dialogs/setup_dialogs.h"

namespace zelvane::ui {
namespace {

class LimitsRender : public testing::MainWindowShownTest {};

void Type(NumericField* box, const QString& text) {
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, text);
  box->CommitEdit();
  QApplication::processEvents();
}

TEST_F(LimitsRender, SavesTheRefusals) {
  const char* dir = std::getenv("ZELVANE_RENDER_DIR");
  if (!dir) GTEST_SKIP() << "ZELVANE_RENDER_DIR not set";
  // The example column: its rules' step sets where a coefficient would crawl.
  SetupFileNames names;
  ASSERT_TRUE(OpenSetupCommand(M(), names, std::filesystem::path(ZELVANE_EXAMPLES) / "basalt-column.zvd"));
  QString name;
  QWidget* dialog = nullptr;
  // A real box over its dialog, kept open until the screen is grabbed.
  prompts.onBox = [&](const testing::RecordingPrompts::Box& b) {
    QMessageBox box(QMessageBox::Warning, b.title, b.text, QMessageBox::Ok, b.parent);
    box.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::qWait(200);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = box.frameGeometry()
                           .united(dialog->frameGeometry())
                           .adjusted(-10, -10, 10, 10)
                           .intersected(screen->geometry());
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    EXPECT_TRUE(shot.save(QString::fromUtf8(dir) + "/" + name + ".png")) << name.toStdString();
    box.close();
  };

  program_->setupDialogs().ShowDiffusion();
  DiffusionDialog& d = program_->setupDialogs().Diffusion();
  d.move(20, 20);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  dialog = &d;
  name = QStringLiteral("diffusion-mgo-1e10-refused");
  Type(d.Boxes()->Box(8), QStringLiteral("1e10"));
  ASSERT_EQ(prompts.boxes.size(), 1u);
  prompts.boxes.clear();
  d.hide();

  CompactForm& c = program_->compactForm();
  c.show();
  c.move(20, 20);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  dialog = &c;
  name = QStringLiteral("compaction-liquid-viscosity-0-refused");
  Type(c.Box(4), QStringLiteral("0"));
  name = QStringLiteral("compaction-solid-viscosity-1e308-refused");
  Type(c.Box(3), QStringLiteral("1e308"));
  EXPECT_EQ(prompts.boxes.size(), 2u);
}

}  // namespace
}  // namespace zelvane::ui

// The diffusion and the compaction dialogs, each with a refused entry and its
// message box over it, as the user sees them: each refusal's box stands over
// its dialog and shows its text whole, on the screen, with ink where the text
// stands in the picture (see pictures.h; ZELVANE_RENDER_DIR keeps the
// pictures to look at). And the diffusion dialog's Soret switch and OK, which
// judge a Soret coefficient typed while the switch was clear.
#include <QCheckBox>

#include "dialog_fixture.h"
#include "driver/run_loop.h"
#include "files/setup_commands.h"
#include "files/setup_file.h"
#include "pictures.h"
#include "support/file_text.h"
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

// The example column with its initial state: the step of its rules sets
// where a coefficient would crawl.
void ExampleWithInitialState(Model& m) {
  SetupFileNames names;
  ASSERT_TRUE(OpenSetupCommand(m, names, std::filesystem::path(ZELVANE_EXAMPLES) / "basalt-column.zvd"));
  ASSERT_TRUE(CmdFindInitial(m).Succeeded);
}

TEST_F(LimitsRender, RefusalsAreSeenWhole) {
  ExampleWithInitialState(M());
  if (HasFatalFailure()) return;
  testing::Pictures pictures;
  QString name;
  QWidget* dialog = nullptr;
  prompts.onBox = [&](const testing::RecordingPrompts::Box& b) { pictures.ExpectBoxSeen(b, dialog, name); };

  program_->setupDialogs().ShowDiffusion();
  DiffusionDialog& d = program_->setupDialogs().Diffusion();
  d.move(20, 20);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  dialog = &d;
  name = QStringLiteral("diffusion-mgo-1e10-refused");
  Type(d.Boxes()->Box(8), QStringLiteral("1e10"));
  EXPECT_EQ(prompts.boxes.size(), 1u);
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
  name = QStringLiteral("compaction-grain-radius-0.004-refused");
  Type(c.Box(2), QStringLiteral("0.004"));
  EXPECT_EQ(c.Box(2)->text(), "0.30");  // the stored radius stays
  EXPECT_EQ(prompts.boxes.size(), 3u);
  prompts.onBox = nullptr;
}

// A Soret coefficient of 1e10 1/K typed while "Include Soret diffusion" is
// clear is taken (the Soret term does not run); ticking the switch tells
// that the run would refuse it, and OK refuses it: the window stays and the
// setup file is not written, until the coefficient is one the run takes.
TEST_F(LimitsRender, ASoretCoefficientIsToldAtTheSwitchAndRefusedAtOk) {
  ExampleWithInitialState(M());
  if (HasFatalFailure()) return;
  M().settings.diffusion.MassD(kMgO, kMgO) = 1e-5;
  const std::filesystem::path setupFile = folder_ / kSetupFileName;
  const std::string setupBefore = zelvane::testing::ReadFile(setupFile);
  testing::Pictures pictures;
  QString name;
  QWidget* dialog = nullptr;
  prompts.onBox = [&](const testing::RecordingPrompts::Box& b) { pictures.ExpectBoxSeen(b, dialog, name); };

  program_->setupDialogs().ShowDiffusion();
  DiffusionDialog& d = program_->setupDialogs().Diffusion();
  d.move(20, 20);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  dialog = &d;
  Type(d.Boxes()->Box(kNumOxides + kMgO), QStringLiteral("1e10"));
  EXPECT_TRUE(prompts.boxes.empty());
  EXPECT_EQ(M().settings.diffusion.SoretCoef(kMgO), 1e10);

  name = QStringLiteral("diffusion-soret-switch-told");
  auto* tick = d.findChild<QCheckBox*>(QStringLiteral("chkUseSoret"));
  ASSERT_NE(tick, nullptr);
  QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(6, tick->height() / 2));
  EXPECT_TRUE(tick->isChecked());
  ASSERT_EQ(prompts.boxes.size(), 1u);
  const QString soret = QStringLiteral("Soret coefficient of MgO (Setup Diffusion Coefs) is 1.00E+10 1/K");
  EXPECT_TRUE(prompts.boxes[0].text.startsWith(soret)) << prompts.boxes[0].text.toStdString();

  name = QStringLiteral("diffusion-soret-ok-refused");
  QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  ASSERT_EQ(prompts.boxes.size(), 2u);
  EXPECT_TRUE(prompts.boxes[1].text.startsWith(soret)) << prompts.boxes[1].text.toStdString();
  EXPECT_FALSE(prompts.boxes[1].text.contains(QStringLiteral("multiplier")));
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(zelvane::testing::ReadFile(setupFile), setupBefore);
  prompts.onBox = nullptr;

  // A coefficient the run takes: OK writes it and closes.
  Type(d.Boxes()->Box(kNumOxides + kMgO), QStringLiteral("1e-2"));
  QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  EXPECT_EQ(prompts.boxes.size(), 2u);
  EXPECT_FALSE(d.isVisible());
  EXPECT_NE(zelvane::testing::ReadFile(setupFile), setupBefore);
}

}  // namespace
}  // namespace zelvane::ui

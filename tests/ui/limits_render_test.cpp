// The diffusion and the compaction dialogs, each with a refused entry and its
// message box over it, as the user sees them: each refusal's box stands over
// its dialog and shows its text whole, on the screen, with ink where the text
// stands in the picture (see pictures.h; ZELVANE_RENDER_DIR keeps the
// pictures to look at).
#include "dialog_fixture.h"
#include "files/setup_commands.h"
#include "pictures.h"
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

TEST_F(LimitsRender, RefusalsAreSeenWhole) {
  // The example column: its rules' step sets where a coefficient would crawl.
  SetupFileNames names;
  ASSERT_TRUE(OpenSetupCommand(M(), names, std::filesystem::path(ZELVANE_EXAMPLES) / "basalt-column.zvd"));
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
  EXPECT_EQ(prompts.boxes.size(), 2u);
  prompts.onBox = nullptr;
}

}  // namespace
}  // namespace zelvane::ui

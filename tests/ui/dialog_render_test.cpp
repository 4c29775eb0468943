// Renders the settings and magma dialogs and the node viewer to PNG files in the folder
// ZELVANE_RENDER_DIR names (for looking at them under Xvfb); skipped without it.
#include <QPixmap>

#include "dialog_fixture.h"
#include "driver/view_node.h"
#include "state/field_rules.h"
#include "ui/dialogs/bulk_dialogs.h"
#include "ui/dialogs/bulk_form.h"
#include "ui/dialogs/infiltrant_form.h"
#include "ui/dialogs/inflation_form.h"

namespace zelvane::ui {
namespace {

class DialogRender : public testing::DialogTest {};

TEST_F(DialogRender, SavesPictures) {
  const char* dir = std::getenv("ZELVANE_RENDER_DIR");
  if (!dir) GTEST_SKIP() << "ZELVANE_RENDER_DIR not set";
  auto save = [dir](QWidget& w, const char* name) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(100);
    EXPECT_TRUE(w.grab().save(QString::fromUtf8(dir) + "/" + name));
  };
  save(program_->miscForm(), "misc_form.png");
  save(program_->compactForm(), "compact_form.png");
  // The magma dialogs as their menu commands show them.
  BulkDialogs& magma = program_->bulkDialogs();
  magma.Bulk().ShowDialog();
  save(magma.Bulk(), "bulk_form.png");
  magma.Infiltrant().ShowDialog();
  save(magma.Infiltrant(), "infiltrant_form.png");
  magma.Inflation().ShowDialog();
  save(magma.Inflation(), "inflation_form.png");
  EXPECT_EQ(magma.Infiltrant().findChild<QLabel*>(QStringLiteral("LabelTrace(1)"))->text(),
            QStringLiteral("Cl"));

  Model& m = M();
  ViewNodeColumn(m, 5);
  for (int n = 1; n <= 5; ++n) {
    for (int e = 1; e <= 40; ++e) m.col.TraceLiq(n, e) = m.col.TraceSolid(n, e) = 10;
    m.col.GasCompMass(n, 1) = 90;
    m.col.GasCompMass(n, 2) = 10;
  }
  m.fields.ViewNodeForm.ViewedNode = 2;
  UpdateViewNode(m);
  program_->viewNodeForm().ViewButton(NodeView::Liquid)->click();
  save(program_->viewNodeForm(), "view_node_form.png");
}

}  // namespace
}  // namespace zelvane::ui

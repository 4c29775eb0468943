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
  EXPECT_EQ(magma.Infiltrant().findChild<QLabel*>(QStringLiteral("LabelTrace(1)"))->text(), QStringLiteral("Cl"));

  Model& m = M();
  m.col.NumNodes = 5;
  DimensionArrays(m);
  for (int n = 1; n <= 5; ++n) {
    m.col.Temperature(n) = 1473.15;
    m.col.Pressure(n) = 1000;
    m.col.LiqDensity(n) = 27;
    m.col.SolidDensity(n) = 31;
    m.col.MassLiq(n) = 68;
    m.col.MassSolid(n) = 30;
    m.col.MassGas(n) = 2;
    const double liquid[15] = {50, 1.5, 15.98, 1.2, 0.05, 8.5, 0.17, 8, 11.5, 2.6, 0.15, 0.15, 0.2, 0, 0};
    for (int i = 1; i <= 15; ++i) m.col.LiqOxide(n, i) = m.col.SolidOxide(n, i) = liquid[i - 1];
    for (int j = 1; j <= 10; ++j) m.col.PhaseMass(n, j) = j == 1 ? 10 : j == 2 ? 25 : 30;
    for (int e = 1; e <= 40; ++e) m.col.TraceLiq(n, e) = m.col.TraceSolid(n, e) = 10;
    m.col.GasCompMass(n, 1) = 90;
    m.col.GasCompMass(n, 2) = 10;
  }
  m.col.PhaseOrder.Fill(0);
  m.col.PhaseOrder(1) = 1;
  m.col.PhaseOrder(2) = 4;
  m.col.PhaseOrder(3) = 9;
  m.fields.ViewNodeForm.ViewedNode = 2;
  UpdateViewNode(m);
  program_->viewNodeForm().ViewButton(NodeView::Liquid)->click();
  save(program_->viewNodeForm(), "view_node_form.png");
}

}  // namespace
}  // namespace zelvane::ui

// The miscellaneous settings and compaction dialogs through their widgets.
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "dialog_fixture.h"
#include "state/field_rules.h"

namespace zelvane::ui {
namespace {

using testing::DialogTest;

class CompactFormTest : public DialogTest {
 protected:
  CompactForm& F() { return program_->compactForm(); }
};

// The length follows from the load texts: grain radius 0.3 mm is 0.03 cm, and the viscosities 5e14
// and 11 Pa s count ten times higher, so 0.03 x (0.0015 x 5e15 / 110)^0.5 / 100 = 78.33.
TEST_F(CompactFormTest, ShowsTheScalesOfTheLoadTexts) {
  EXPECT_EQ(F().LengthScale()->text(), "78.33");
  EXPECT_EQ(F().TimeScale()->text(), "25,127.74");
  EXPECT_EQ(F().Velocity()->text(), "3.61E-06");
  EXPECT_EQ(F().windowTitle(), " Setup Compaction Parameters");
}

// A refused entry leaves the stored setting: the box shows it again.
TEST_F(CompactFormTest, ChecksRewriteOrKeepTheStoredValue) {
  // An accepted entry is rewritten with the box's own number of decimals, four for box 1 and two
  // for box 0, so the text compared is the formatted one and not the typed one.
  Type(F().Box(1), "2");
  EXPECT_EQ(F().Box(1)->text(), "2.0000");
  EXPECT_TRUE(Messages().isEmpty());
  Type(F().Box(1), "-0.1");
  EXPECT_EQ(F().Box(1)->text(), "2.0000");
  EXPECT_EQ(Messages(), QStringList{"Illegal value entered!"});
  // Only the refusal beeps; the accepted "2" before it added nothing to the count.
  EXPECT_EQ(prompts.beeps, 1);
  Type(F().Box(0), "0.8");
  Type(F().Box(0), "abc");
  EXPECT_EQ(F().Box(0)->text(), "0.80");
  EXPECT_EQ(M().fields.CompactForm.txtbxInput(0).Text(), "0.80");
  // Messages() hands over what has gathered and empties the list, so this call drops the refusal
  // of "abc" and later comparisons see only their own messages.
  Messages();
  // A zero liquid viscosity would leave the length and velocity scales
  // undefined: refused with the setting named, the stored value shown, the
  // scales kept.
  Type(F().Box(4), "12");
  EXPECT_EQ(F().LengthScale()->text(), "75.00");  // 0.03 cm x (0.0015 x 5e15 / 120)^0.5 / 100
  Type(F().Box(4), "0");
  EXPECT_EQ(F().Box(4)->text(), "12.00");
  EXPECT_EQ(M().fields.CompactForm.txtbxInput(4).Text(), "12.00");
  Messages();
  // Going back to 11 first makes the kept scales recognisable: they must read 78.33 again, the
  // value for 11, and not the 75.00 of 12.
  Type(F().Box(4), "11");
  Type(F().Box(4), "0");
  EXPECT_EQ(
      Messages(),
      QStringList{"Illegal value entered!\nLiquid viscosity (Pa s) (Setup Compaction) must be above 0."});
  EXPECT_EQ(F().LengthScale()->text(), "78.33");
  EXPECT_EQ(F().Velocity()->text(), "3.61E-06");
}

// The ring runs through boxes 1 to 6 and leaves out box 0: Enter in the last one returns to box 1.
TEST_F(CompactFormTest, EnterMovesToTheNextBoxAndFromSixToOne) {
  F().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F()));
  // hasFocus() is true only for a widget in the active window, so the form must be shown, exposed
  // and activated before the keys are sent.
  F().activateWindow();
  TypeEnter(F().Box(2), "0.6");
  EXPECT_EQ(F().Box(2)->text(), "0.60");
  EXPECT_TRUE(F().Box(3)->hasFocus());
  TypeEnter(F().Box(6), "0.3");
  EXPECT_TRUE(F().Box(1)->hasFocus());
}

TEST_F(CompactFormTest, ParvellAsksFirst) {
  // One answer for each click: the first declines and must change nothing, the second accepts. Two
  // recorded boxes then prove that the question is put on both clicks.
  prompts.answers = {false, true};
  QTest::mouseClick(F().ParvellButton(), Qt::LeftButton);
  EXPECT_EQ(F().Box(1)->text(), "0.0500");  // as the start-up's setup read shows it
  QTest::mouseClick(F().ParvellButton(), Qt::LeftButton);
  EXPECT_EQ(F().Box(1)->text(), "0.001");
  // Box 1 is a liquid fraction, which the length formula does not use, so the scale stays although
  // the box has changed.
  EXPECT_EQ(F().LengthScale()->text(), "78.33");
  ASSERT_EQ(prompts.boxes.size(), 2u);
  EXPECT_EQ(prompts.boxes[0].text, "Do you wish to use the values from Parvell's Rovaradiz study?");
}

class MiscFormTest : public DialogTest {
 protected:
  MiscForm& F() { return program_->miscForm(); }
  QString MainLabel(const char* name) {
    auto* l = program_->mainWindow().findChild<QLabel*>(QString::fromLatin1(name));
    // EXPECT and not ASSERT, since ASSERT needs a function that returns void. A missing label
    // gives an empty text, so the caller's comparison fails instead of reading through null.
    EXPECT_NE(l, nullptr) << name;
    return l ? l->text() : QString();
  }
};

// A refused entry leaves the stored setting (what the box showed before it
// was typed), which the setup file then keeps.
TEST_F(MiscFormTest, ARefusedEntryKeepsTheStoredValue) {
  struct Case {
    int box;
    const char* typed;
  } cases[] = {{11, ""},     {2, "2600"},        {15, "2500.01"}, {15, "-1"},
               {9, "0.10x"}, {9, "1.5"},         {4, "-1"},       {0, "1"},
               {6, "abc"},   {17, "2147483648"}, {17, "3e9"},     {17, "-2147483649"}};
  for (const auto& c : cases) {
    // Read before typing, so each case compares with whatever the box held at that moment and
    // needs no table of defaults.
    const std::string stored = M().fields.MiscForm.tbInput(c.box).Text();
    Type(F().Box(c.box), QString::fromLatin1(c.typed));
    EXPECT_EQ(F().Box(c.box)->text().toStdString(), stored) << c.box << " " << c.typed;
    EXPECT_EQ(M().fields.MiscForm.tbInput(c.box).Text(), stored);
    EXPECT_EQ(Messages(), QStringList{"Illegal value entered!"}) << c.box;
  }
  // The edges of what a pass counts to, as whole numbers of 32 bits.
  Type(F().Box(17), "2147483647");
  EXPECT_EQ(F().Box(17)->text(), "2147483647");
  Type(F().Box(17), "-2147483648");
  EXPECT_EQ(F().Box(17)->text(), "-2147483648");
  // Limits differ from box to box: box 2 takes -100 where box 15 refuses -1, and box 16 takes 9999
  // where box 15 stops at 2500.
  Type(F().Box(2), "-100");
  EXPECT_EQ(F().Box(2)->text(), "-100.00");
  Type(F().Box(16), "9999");
  EXPECT_EQ(F().Box(16)->text(), "9999.00");
  Type(F().Box(15), "2500");
  EXPECT_EQ(F().Box(15)->text(), "2500.00");
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(MiscFormTest, FarfieldThicknessMessagesAndBoxes) {
  // The thickness is kept as a whole number, so 2.5 becomes 2, and the message names the number
  // kept.
  Type(F().Box(14), "2.5");
  EXPECT_EQ(F().Box(14)->text(), "2");
  EXPECT_TRUE(F().Box(15)->isEnabled());
  EXPECT_EQ(Messages(),
            QStringList{"Farfield thickness set to 2 ...\nSet initial farfield top and bottom T in "
                        "fields below."});
  Type(F().Box(14), "0");
  EXPECT_FALSE(F().Box(15)->isEnabled());
  EXPECT_FALSE(F().Box(16)->isEnabled());
  EXPECT_EQ(Messages(),
            QStringList{"Farfield thickness set to 0 ...\nInitial top and bottom node temperatures are "
                        "set in 'Setup Bulk' window."});
  Type(F().Box(14), "1");
  Messages();
  Type(F().Box(14), "4");
  EXPECT_EQ(F().Box(14)->text(), "1");  // refused: the stored thickness stays
  EXPECT_TRUE(F().Box(15)->isEnabled());
  const QStringList m = Messages();
  // Stops the test here if a message is missing, because the lines below index both. A refusal
  // gives two: the refusal itself, then the notice for the thickness that stays in force.
  ASSERT_EQ(m.size(), 2);
  EXPECT_EQ(m[0], "Illegal value entered!");
  EXPECT_TRUE(m[1].startsWith("Farfield thickness set to 1 ..."));
}

TEST_F(MiscFormTest, CoolingRateAndGasVelocityReachTheMainWindow) {
  Type(F().Box(6), "-0.5");
  EXPECT_EQ(F().Box(6)->text(), "-0.50000");
  EXPECT_EQ(MainLabel("lblTopCoolRate"), "-0.50000");
  // The box holds a rate per day and the model one per second, hence the division by 86400.
  EXPECT_NEAR(*M().settings.boundary.TopCoolRate, -0.5 / 86400, 1e-18);
  Type(F().Box(6), "abc");
  EXPECT_EQ(F().Box(6)->text(), "-0.50000");
  Messages();
  // The rate in force is the one the box (and the setup file) keeps, so a
  // restart on the saved file cools at the same rate.
  Type(F().Box(6), "-0.123456");
  EXPECT_EQ(F().Box(6)->text(), "-0.12346");
  EXPECT_EQ(*M().settings.boundary.TopCoolRate, -0.12346 / 86400);
  // Rounds to zero at the box's five decimals, so the rate in force must be exactly 0 and not
  // 0.000004 / 86400.
  Type(F().Box(7), "0.000004");
  EXPECT_EQ(F().Box(7)->text(), "0.00000");
  EXPECT_EQ(*M().settings.boundary.BottomCoolRate, 0.0);
  Type(F().Box(6), "-0.5");

  SetOption(M(), RunConstraintOption::Infiltrate, true);
  M().settings.infiltration.FluxRate = 1.0 / 86400;  // 1 cm/day
  // A positive entry multiplies the flux: 1 cm/day x 2 shows 2.000000. A negative one is a count
  // of nodes per iteration, shown without its sign, so -1 shows 1.00.
  Type(F().Box(12), "2");
  EXPECT_EQ(F().Box(12)->text(), "2");
  EXPECT_EQ(MainLabel("lblVwater"), "2.000000");
  EXPECT_EQ(M().fields.MainForm.lblVwaterToolTip, "V(water) = fluxrate * Vwater parameter");
  Type(F().Box(12), "-1");
  EXPECT_EQ(MainLabel("lblVwater"), "1.00");
  EXPECT_EQ(M().fields.MainForm.lblVwaterToolTip, "V(water) = -1.00 nodes per iteration");
  // A product this small would read as zero in fixed decimals, so the label changes to exponent
  // form.
  Type(F().Box(12), "1E-09");
  EXPECT_EQ(MainLabel("lblVwater"), "1.00E-09");
}

TEST_F(MiscFormTest, DripColoursTheBoxesAndNamesTheMainLabel) {
  // Clicks near the top left corner, where the option's indicator is drawn; the default is the
  // widget's centre, which may miss a short caption in a wide widget.
  QTest::mouseClick(F().Option(CrystalOption::Drip), Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_EQ(M().fields.MiscForm.tbInputBackColor(13), kWhite);
  EXPECT_EQ(M().fields.MiscForm.tbInputBackColor(0), kMiscShaded);
  EXPECT_TRUE(F().Box(13)->styleSheet().contains("255, 255, 255"));
  EXPECT_TRUE(F().Box(0)->styleSheet().contains("196, 196, 196"));
  EXPECT_EQ(MainLabel("lblSettling"), "Drip");
  // A shaded box still takes input.
  Type(F().Box(0), "0.5");
  EXPECT_EQ(F().Box(0)->text(), "0.50");
}

TEST_F(MiscFormTest, OkResizesTheFarfieldOnlyWhenItChanged) {
  Model& m = M();
  m.col.NumNodes = 5;
  m.fields.MiscForm.tbInput(14).Set("1");
  DimensionArrays(m);
  // Cleared by hand, so that finding it set later can only come from the resize.
  m.run.NeedInitial = false;
  F().show();
  QTest::mouseClick(F().OkButton(), Qt::LeftButton);
  EXPECT_FALSE(F().isVisible());
  EXPECT_FALSE(m.run.NeedInitial);
  EXPECT_EQ(m.col.Temperature.Lower(), -5);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "ZVsetup.zvd"));

  F().show();
  Type(F().Box(14), "2");
  Messages();
  EXPECT_EQ(m.col.Temperature.Lower(), -5);  // not before OK
  {
    // Nor during a calculation: refused with a message, the window stays.
    BusyScope run(program_->busy(), Calculation::Run);
    QTest::mouseClick(F().OkButton(), Qt::LeftButton);
    EXPECT_EQ(m.col.Temperature.Lower(), -5);
    EXPECT_FALSE(m.run.NeedInitial);
    EXPECT_TRUE(F().isVisible());
    EXPECT_EQ(Messages(), QStringList{"The thermal farfield cannot be changed while a calculation is "
                                      "running.\nPress OK again when it has ended."});
  }
  QTest::mouseClick(F().OkButton(), Qt::LeftButton);
  // Each unit of thickness adds one column length at either end: with 5 nodes and thickness 2 the
  // indices run from -2 x 5 = -10 to 5 + 2 x 5 = 15.
  EXPECT_EQ(m.col.Temperature.Lower(), -10);
  EXPECT_EQ(m.col.Temperature.Upper(), 15);
  EXPECT_TRUE(m.run.NeedInitial);

  // Enter in a box checks it first and then clicks OK; a refusal keeps the window.
  F().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F()));
  TypeEnter(F().Box(11), "500");
  EXPECT_TRUE(F().isVisible());
  EXPECT_EQ(Messages(), QStringList{"Illegal value entered!"});
  TypeEnter(F().Box(11), "5");
  EXPECT_FALSE(F().isVisible());
  EXPECT_EQ(m.fields.MiscForm.tbInput(11).Text(), "5");
}

TEST_F(MiscFormTest, ShowsWhatTheStoreHolds) {
  // Fetches the form before the store changes, so that a form built on first use cannot pick up
  // the new value while being built; the refresh has to bring it.
  F();
  M().fields.MiscForm.tbInput(8).Set("0.05");
  M().host().RefreshDialogs();
  EXPECT_EQ(F().Box(8)->text(), "0.05");
}

}  // namespace
}  // namespace zelvane::ui

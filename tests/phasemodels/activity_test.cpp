// The activity dispatcher: every rule of its table, each against the model
// it names called directly with the rule's mapping, with the entries of A
// the rule does not name left as they were.
#include "phasemodels/activity.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "phasemodels/feldspar.h"
#include "phasemodels/garnet.h"
#include "phasemodels/liquid_model.h"
#include "phasemodels/olivine_opx.h"
#include "phasemodels/pyroxene.h"
#include "phasemodels/rhomb_oxide.h"
#include "phasemodels/spinel.h"
#include "phasemodels_fixture.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

// Both the hand-applied mappings and the GetActivity calls read these constants, so the two sides
// of an exact comparison see identical conditions. T is in kelvin, as the 8.3143 * T of the liquid
// test requires.
constexpr double T = 1400.0, P = 5000.0;

// A with every entry set to a value no rule writes.
Array1<double> Untouched() {
  Array1<double> A(Bounds(1, 15));
  // Each entry gets its own value, 101 to 115, so a write to the wrong slot shows as well as a
  // missing or extra one. The NaN test at the end relies on A(1) being 101.
  for (int i = 1; i <= 15; ++i) A(i) = 100.0 + i;
  return A;
}

// One row of the table. The loop runs setup on the same options and phase table for row after row
// without resetting them, so a setting made by one row stays in force for the later ones. A new
// row has to set whatever its outcome depends on, or it takes over what an earlier row left.
struct Rule {
  const char* what;
  int phase;
  std::function<void(ThermoOptions&, PhaseTable&)> setup;
  std::vector<double> X;
  // Equals the number of elements in X, and selects the mapping as much as the phase does: under
  // PyxModel 2, four fractions are converted to model variables while two are taken as the
  // variables themselves. For gas with three end-members, passing two makes the third 1 - 0.5 -
  // 0.3.
  int NumX;
  // The rule's mapping applied by hand to A (which starts as Untouched()).
  std::function<void(Workspace&, Array1<double>& A, int& Failed)> expected;
  // Expected even when the rule fails, and it then tells which stage refused. An oxide fraction of
  // 1.2 stopped by the range check leaves "Ideal", while a spinel refused inside its model already
  // carries "Sack & Ghiorso".
  const char* name;
  // Stated as a literal, 0 or -1, because comparing GetActivity with the model alone would still
  // pass if the model began to refuse these fractions and both sides failed alike.
  int failed;  // the outcome the rule gives these fractions
};

void Simple(ThermoOptions& o, int phase, bool simple) { o.SimpleModel(phase) = simple; }

// clang-format off
std::vector<Rule> Rules() {
  double d = 0;  // results the rule discards
  // Remainders are written out as 1.0 - 0.5 - 0.4 and not as 0.1 because the results are compared
  // for exact equality: in doubles that difference is 0.09999999999999998. Simplifying or
  // reordering such an expression can change the last bits and break a row.
  return {
    {"olivine", 1, [](ThermoOptions&, PhaseTable&) {}, {0.8, 0.2}, 2,
     [](Workspace& ws, Array1<double>& A, int& F) { ActOlivine(ws, T, P, 0.8, A(1), A(2), F); },
     "Sack & Ghiorso, 1989", 0},
    {"olivine on the simple model", 1, [](ThermoOptions& o, PhaseTable&) { Simple(o, 1, true); }, {0.3, 0.7}, 2,
     [](Workspace& ws, Array1<double>& A, int& F) { ActOlivine(ws, T, P, 0.3, A(1), A(2), F); },
     "Sack & Ghiorso, 1989", 0},
    {"ternary plagioclase", 2, [](ThermoOptions&, PhaseTable& t) { t.NumEndMembers(2) = 3; }, {0.5, 0.4, 0.1}, 3,
     [](Workspace& ws, Array1<double>& A, int&) { ActFeldspar(ws, T, P, 0.5, 0.4, 1.0 - 0.5 - 0.4, A(1), A(2), A(3)); },
     "Elkins & Grove, 1990", 0},
    {"binary plagioclase", 2, [](ThermoOptions&, PhaseTable& t) { t.NumEndMembers(2) = 2; }, {0.3, 0.7}, 2,
     [&d](Workspace& ws, Array1<double>& A, int&) { ActFeldspar(ws, T, P, 0.3, 0.7, 0.0, A(1), A(2), d); },
     "Elkins & Grove, 1990", 0},
    {"plagioclase on the simple model skips the range check", 2,
     [](ThermoOptions& o, PhaseTable& t) { Simple(o, 2, true); t.NumEndMembers(2) = 2; }, {1.2}, 1,
     [](Workspace&, Array1<double>& A, int&) { A(1) = 1.2; A(2) = 1.0 - 1.2; }, "Elkins & Grove, 1990", 0},
    {"plagioclase off the simple model is range checked", 2,
     [](ThermoOptions& o, PhaseTable& t) { Simple(o, 2, false); t.NumEndMembers(2) = 2; }, {1.2}, 1,
     [](Workspace&, Array1<double>&, int& F) { F = -1; }, "Ideal", -1},
    {"ternary alkali feldspar", 3, [](ThermoOptions& o, PhaseTable& t) { Simple(o, 3, false); t.NumEndMembers(3) = 3; },
     {0.05, 0.35, 0.6}, 3,
     [](Workspace& ws, Array1<double>& A, int&) { ActFeldspar(ws, T, P, 0.05, 0.35, 1.0 - 0.05 - 0.35, A(1), A(2), A(3)); },
     "Elkins & Grove, 1990", 0},
    {"ternary alkali feldspar, one fraction", 3,
     [](ThermoOptions& o, PhaseTable& t) { Simple(o, 3, false); t.NumEndMembers(3) = 3; }, {0.2}, 1,
     [](Workspace& ws, Array1<double>& A, int&) { ActFeldspar(ws, T, P, 0.2, 0.8, 0.0, A(1), A(2), A(3)); },
     "Elkins & Grove, 1990", 0},
    {"binary alkali feldspar", 3, [](ThermoOptions& o, PhaseTable& t) { Simple(o, 3, false); t.NumEndMembers(3) = 2; },
     {0.7, 0.3}, 2,
     [&d](Workspace& ws, Array1<double>& A, int&) { ActFeldspar(ws, T, P, 0.0, 0.7, 0.3, d, A(1), A(2)); },
     "Elkins & Grove, 1990", 0},
    {"alkali feldspar on the simple model", 3, [](ThermoOptions& o, PhaseTable& t) { Simple(o, 3, true); t.NumEndMembers(3) = 1; },
     {1.0}, 1, [](Workspace&, Array1<double>& A, int&) { A(1) = 1.0; }, "Ideal", 0},
    {"orthopyroxene, simple pyroxene model", 4, [](ThermoOptions& o, PhaseTable& t) { o.PyxModel = 1; t.NumEndMembers(4) = 3; },
     {0.5, 0.49, 0.01}, 3,
     [](Workspace& ws, Array1<double>& A, int& F) { ActOpx(ws, T, P, 0.5, A(1), A(2), F); A(3) = (1.0 - 0.5 - 0.49) / 2.0; },
     "Modified Sack & Ghiorso, 1989", 0},
    {"orthopyroxene, half remainder below 1e-5", 4, [](ThermoOptions& o, PhaseTable& t) { o.PyxModel = 1; t.NumEndMembers(4) = 3; },
     {0.5, 0.49999}, 2,
     [](Workspace& ws, Array1<double>& A, int& F) { ActOpx(ws, T, P, 0.5, A(1), A(2), F); A(3) = 0.0; },
     "Modified Sack & Ghiorso, 1989", 0},
    {"orthopyroxene is never range checked", 4,
     [](ThermoOptions& o, PhaseTable& t) { o.PyxModel = 1; Simple(o, 4, false); t.NumEndMembers(4) = 3; }, {1.5}, 1,
     [](Workspace& ws, Array1<double>& A, int& F) { ActOpx(ws, T, P, 1.5, A(1), A(2), F); },
     "Modified Sack & Ghiorso, 1989", -1},
    {"quadrilateral pyroxene, four fractions", 4, [](ThermoOptions& o, PhaseTable&) { o.PyxModel = 2; },
     {0.4, 0.2, 0.3, 0.1}, 4,
     [&d](Workspace& ws, Array1<double>& A, int& F) {
       // The fourth fraction, 0.1, counts twice in c2 and once in c7, and c1 takes what is left:
       // c2 = 0.4, c7 = 0.4, c1 = 0.2. The three still add up to 1.
       const double c2 = 2 * 0.1 + 0.2, c7 = 0.1 + 0.3, c1 = 1 - c2 - c7;
       double s1 = 0, s2 = 0;
       // The four middle components are absent and go in as 0. The model's seventh and eighth
       // activities close the gap and land in A(3) and A(4).
       ActPyroxene(ws, T, P, c1, c2, 0, 0, 0, 0, c7, s1, s2, A(1), A(2), d, d, d, d, A(3), A(4), F, nullptr);
     }, "Sack & Ghiorso", 0},
    {"quadrilateral pyroxene, model variables", 5, [](ThermoOptions& o, PhaseTable&) { o.PyxModel = 2; Simple(o, 5, false); },
     {0.4, 0.2}, 2,
     [&d](Workspace& ws, Array1<double>& A, int& F) {
       double s1 = 0, s2 = 0;
       // With two values no conversion takes place: 0.4 and 0.2 go in as c1 and c2, and c7 is the
       // remaining 0.4. Just three activities are kept, so A(4) has to stay at 104.
       ActPyroxene(ws, T, P, 0.4, 0.2, 0, 0, 0, 0, 1 - 0.4 - 0.2, s1, s2, A(1), A(2), d, d, d, d, A(3), d, F, nullptr);
     }, "Sack & Ghiorso", 0},
    {"eight-component pyroxene", 5, [](ThermoOptions& o, PhaseTable&) { o.PyxModel = 3; Simple(o, 5, false); },
     {0.3, 0.1, 0.05, 0.05, 0.05, 0.05, 0.2, 0.2}, 8,
     [](Workspace& ws, Array1<double>& A, int& F) {
       // The eighth fraction is formed by difference from the other seven, giving R = 0.2, and is
       // not read from X.
       const double R = 1 - 0.3 - 0.1 - 0.05 - 0.05 - 0.05 - 0.05 - 0.2;
       // Here c2 = 0.5, c7 = 0.4 and the four middle components take 0.2, which leaves c1 = -0.1.
       // The row still expects outcome 0, so a negative c1 alone must not count as a failure.
       const double c2 = 2 * R + 0.1, c7 = R + 0.2, c1 = 1 - c2 - 0.05 - 0.05 - 0.05 - 0.05 - c7;
       double s1 = 0, s2 = 0;
       ActPyroxene(ws, T, P, c1, c2, 0.05, 0.05, 0.05, 0.05, c7, s1, s2, A(1), A(2), A(3), A(4), A(5), A(6), A(7),
                   A(8), F, nullptr);
     }, "Sack & Ghiorso, 1989", 0},
    {"eight-component pyroxene, model variables", 4, [](ThermoOptions& o, PhaseTable&) { o.PyxModel = 3; },
     {0.3, 0.1, 0.05, 0.05, 0.05, 0.05}, 6,
     [](Workspace& ws, Array1<double>& A, int& F) {
       double s1 = 0, s2 = 0;
       // Six values are the model variables as they stand, and the seventh is the remainder, 0.4.
       // All eight activities are still returned, two more than the values given.
       ActPyroxene(ws, T, P, 0.3, 0.1, 0.05, 0.05, 0.05, 0.05, 1 - 0.3 - 0.1 - 0.05 - 0.05 - 0.05 - 0.05, s1, s2,
                   A(1), A(2), A(3), A(4), A(5), A(6), A(7), A(8), F, nullptr);
     }, "Sack & Ghiorso, 1989", 0},
    {"high-Ca pyroxene under the simple pyroxene model", 5,
     [](ThermoOptions& o, PhaseTable&) { o.PyxModel = 1; Simple(o, 5, false); }, {0.6, 0.4}, 2,
     [](Workspace&, Array1<double>&, int&) {}, "Ideal", 0},
    {"high-Ca pyroxene on the simple model", 5, [](ThermoOptions& o, PhaseTable& t) { o.PyxModel = 2; Simple(o, 5, true); t.NumEndMembers(5) = 2; },
     {0.6}, 1, [](Workspace&, Array1<double>& A, int&) { A(1) = 0.6; A(2) = 1.0 - 0.6; }, "Ideal", 0},
    {"rhombohedral oxide", 6, [](ThermoOptions& o, PhaseTable&) { Simple(o, 6, false); }, {0.3, 0.2, 0.1, 0.4}, 4,
     [](Workspace& ws, Array1<double>& A, int& F) {
       double s1 = 0, s2 = 0, s3 = 0;
       // Three fractions go in and the fourth, 0.4, is left to the model, yet four activities come
       // back in the order of the end-members.
       ActRhombOxide(ws, 6, T, P, 3, 0.3, 0.2, 0.1, s1, s2, s3, A(1), A(2), A(3), A(4), F);
     }, "Sack & Ghiorso", 0},
    {"rhombohedral oxide out of range", 6, [](ThermoOptions& o, PhaseTable&) { Simple(o, 6, false); }, {0.1, 1.2, 0.0, 0.0}, 4,
     [](Workspace&, Array1<double>&, int& F) { F = -1; }, "Ideal", -1},
    {"rhombohedral oxide on the simple model", 6, [](ThermoOptions& o, PhaseTable&) { Simple(o, 6, true); }, {0.3, 0.2, 0.1}, 3,
     [](Workspace&, Array1<double>& A, int&) { A(1) = 0.3; A(2) = 0.2; A(3) = 0.1; A(4) = 1.0 - 0.3 - 0.2 - 0.1; }, "Ideal", 0},
    {"spinel, eight end-members", 7, [](ThermoOptions& o, PhaseTable&) { Simple(o, 7, false); },
     {0.2, 0.1, 0.1, 0.15, 0.2, 0.05, 0.1, 0.1}, 8,
     [](Workspace& ws, Array1<double>& A, int& F) {
       const double R = 1 - 0.2 - 0.1 - 0.1 - 0.15 - 0.2 - 0.05 - 0.1;
       // With R = 0.1 the four arguments are 0.5, 0.2, 0.15 and 0.25. They sum to 1.1, so they are
       // variables of the model and must not be checked as if they were fractions of a whole.
       ActSpinel(ws, T, 0.2 + 2 * 0.05 + 0.1 + R, 0.1 + R, 0.1 + 0.05, 0.15 + 0.1, A(1), A(2), A(3), A(4), A(5), A(6),
                 A(7), A(8), F);
     }, "Sack & Ghiorso", 0},
    {"spinel, five end-members", 7, [](ThermoOptions& o, PhaseTable&) { Simple(o, 7, false); }, {0.3, 0.1, 0.1, 0.2, 0.3}, 5,
     [&d](Workspace& ws, Array1<double>& A, int& F) {
       // Five end-members need no conversion: the first four fractions are the variables and the
       // fifth is implied. A(6) to A(8) must keep 106 to 108.
       ActSpinel(ws, T, 0.3, 0.1, 0.1, 0.2, A(1), A(2), A(3), A(4), A(5), d, d, d, F);
     }, "Sack & Ghiorso", 0},
    {"spinel is refused by its model, not by the range check", 7, [](ThermoOptions& o, PhaseTable&) { Simple(o, 7, false); },
     {-0.1, 0.1, 0.1, 0.2, 0.7}, 5, [](Workspace&, Array1<double>&, int& F) { F = -1; }, "Sack & Ghiorso", -1},
    {"spinel on the simple model", 7, [](ThermoOptions& o, PhaseTable& t) { Simple(o, 7, true); t.NumEndMembers(7) = 8; },
     {0.5, 0.5}, 2, [](Workspace&, Array1<double>& A, int&) { A(1) = 0.5; A(2) = 0.5; }, "Ideal", 0},
    {"garnet", 11, [](ThermoOptions& o, PhaseTable&) { Simple(o, 11, false); }, {0.2, 0.5, 0.3}, 3,
     [](Workspace& ws, Array1<double>& A, int&) { ActGarnet(ws, T, P, 0.2, 0.5, 1 - 0.2 - 0.5, A(1), A(2), A(3)); },
     "Ganguly et al. 1996", 0},
    {"garnet on the simple model", 11, [](ThermoOptions& o, PhaseTable&) { Simple(o, 11, true); }, {0.2, 0.5}, 2,
     [](Workspace&, Array1<double>& A, int&) { A(1) = 0.2; A(2) = 0.5; A(3) = 1.0 - 0.2 - 0.5; }, "Ideal", 0},
    {"hematite-ilmenite", 12, [](ThermoOptions& o, PhaseTable&) { Simple(o, 12, false); }, {0.6, 0.4}, 2,
     [&d](Workspace& ws, Array1<double>& A, int& F) {
       double s1 = 0, s2 = 0, s3 = 0;
       // The two-member phase uses the same model with its second and third variables at 0. Its
       // second activity is the model's fourth, not its second.
       ActRhombOxide(ws, 12, T, P, 3, 0.6, 0, 0, s1, s2, s3, A(1), d, d, A(2), F);
     }, "Sack & Ghiorso", 0},
    {"magnetite-ulvospinel", 13, [](ThermoOptions& o, PhaseTable&) { Simple(o, 13, false); }, {0.6, 0.4}, 2,
     [&d](Workspace& ws, Array1<double>& A, int& F) {
       // The order is crossed on both sides: the first fraction, 0.6, is the model's fourth
       // variable and the remaining 0.4 its third, so the third activity belongs in A(2) and the
       // fourth in A(1).
       ActSpinel(ws, T, 0, 0, 1 - 0.6, 0.6, d, d, A(2), A(1), d, d, d, d, F);
     }, "Sack & Ghiorso, 1989", 0},
    {"magnetite-ulvospinel on the simple model", 13, [](ThermoOptions& o, PhaseTable&) { Simple(o, 13, true); }, {0.6}, 1,
     [](Workspace&, Array1<double>& A, int&) { A(1) = 0.6; A(2) = 1.0 - 0.6; }, "Ideal", 0},
    {"biotite", 18, [](ThermoOptions& o, PhaseTable&) { Simple(o, 18, false); }, {0.5}, 1,
     [](Workspace&, Array1<double>& A, int&) { A(1) = 0.125; A(2) = 0.125; }, "Ideal", 0},
    {"cummingtonite", 19, [](ThermoOptions&, PhaseTable&) {}, {0.5}, 1,
     [](Workspace&, Array1<double>& A, int&) { A(1) = 0.0078125; A(2) = 0.0078125; }, "Ideal", 0},
    {"gas, every fraction given", 29, [](ThermoOptions&, PhaseTable& t) { t.NumEndMembers(29) = 3; }, {0.5, 0.3, 0.2}, 3,
     [](Workspace&, Array1<double>& A, int&) { A(1) = 0.5; A(2) = 0.3; A(3) = 0.2; }, "Duan et al. EOS", 0},
    {"gas, last by difference", 29, [](ThermoOptions&, PhaseTable& t) { t.NumEndMembers(29) = 3; }, {0.5, 0.3}, 2,
     [](Workspace&, Array1<double>& A, int&) { A(1) = 0.5; A(2) = 0.3; A(3) = 1.0 - 0.5 - 0.3; }, "Duan et al. EOS", 0},
    {"ideal, remainder", 10, [](ThermoOptions&, PhaseTable&) {}, {0.25}, 1,
     [](Workspace&, Array1<double>& A, int&) { A(1) = 0.25; A(2) = 0.75; }, "Ideal", 0},
    {"ideal, remainder not above 1e-7", 10, [](ThermoOptions&, PhaseTable&) {}, {1.0 - 5e-8}, 1,
     [](Workspace&, Array1<double>& A, int&) { A(1) = 1.0 - 5e-8; }, "Ideal", 0},
    {"ideal, one end-member", 16, [](ThermoOptions&, PhaseTable&) {}, {1.0}, 1,
     [](Workspace&, Array1<double>& A, int&) { A(1) = 1.0; }, "Ideal", 0},
    {"no such phase", 39, [](ThermoOptions&, PhaseTable&) {}, {1.0}, 1,
     [](Workspace&, Array1<double>&, int& F) { F = -1; }, "Ideal", -1},
  };
}
// clang-format on

class GetActivityTest : public PhaseModelTest {};

// For each row the expected array comes from applying the mapping by hand, then GetActivity runs
// on the same workspace and settings, and outcome, name and all fifteen entries are compared.
TEST_F(GetActivityTest, EveryRuleCallsItsModelWithItsMapping) {
  for (const Rule& r : Rules()) {
    SCOPED_TRACE(r.what);
    r.setup(options(), phases());
    Array1<double> X(Bounds(1, 15));
    for (size_t i = 0; i < r.X.size(); ++i) X(static_cast<int>(i) + 1) = r.X[i];

    Array1<double> expected = Untouched();
    int expectedFailed = 0;
    r.expected(ws, expected, expectedFailed);
    EXPECT_EQ(expectedFailed, r.failed) << "the model itself";

    Array1<double> A = Untouched();
    // Neither 7 nor "none" is a possible result, so a path that returns without setting the
    // outcome or the name is caught.
    int Failed = 7;
    std::string name = "none";
    GetActivity(ws, r.phase, T, P, X, r.NumX, A, Failed, &name);
    EXPECT_EQ(Failed, expectedFailed);
    EXPECT_EQ(name, r.name);
    // Exact equality also covers the refused rows: where the hand mapping writes nothing, a
    // failure must leave A as it was.
    for (int i = 1; i <= 15; ++i) EXPECT_EQ(A(i), expected(i)) << "A(" << i << ")";
  }
  // Rows that end in -1 are included, so an ordinary refusal is signalled through Failed alone and
  // writes no report.
  EXPECT_EQ(Log(), "");
}

TEST_F(GetActivityTest, SpinelHandsOnTheSiteFormulaAndMagnetiteUlvospinelDoesNot) {
  options().SimpleModel(7) = false;
  options().SimpleModel(13) = false;
  Array1<double> A = Untouched();
  int Failed = 7;
  std::string site;
  GetActivity(ws, 7, T, P, Fractions({0.3, 0.1, 0.1, 0.2, 0.3}), 5, A, Failed, nullptr, &site);
  EXPECT_EQ(Failed, 0);
  EXPECT_EQ(site.substr(0, 4), "[Mg:");
  // Phase 13 goes through the same spinel model, so the marker shows that the dispatcher leaves
  // the caller's string alone there.
  site = "kept";
  GetActivity(ws, 13, T, P, Fractions({0.6, 0.4}), 2, A, Failed, nullptr, &site);
  EXPECT_EQ(Failed, 0);
  EXPECT_EQ(site, "kept");
}

TEST_F(GetActivityTest, ARunTimeErrorIsReportedWithThePaddedPhaseName) {
  options().SimpleModel(12) = false;
  Array1<double> A(Bounds(1, 1));  // too short for the hematite activity
  A(1) = 5.0;
  int Failed = 0;
  std::string name;
  GetActivity(ws, 12, T, P, Fractions({0.6, 0.4}), 2, A, Failed, &name);
  // Trailing blanks fill the phase name to 15 characters, here and in the Garnet and Melilite
  // reports below.
  EXPECT_EQ(Log(), "\r\nSubscript out of range error in subroutine GetActivity for phase Hem-Ilm        ");
  EXPECT_EQ(Failed, -1);
  // A trapped error of the dispatcher shows in Failed and the log but does not raise the shared
  // flag, unlike the liquid model's failure below.
  EXPECT_FALSE(ws.flags.ErrorFlag);

  // Without error trapping the error passes to the caller.
  ws.flags.TrapErrors = false;
  EXPECT_THROW(GetActivity(ws, 12, T, P, Fractions({0.6, 0.4}), 2, A, Failed), SysError);
}

TEST_F(GetActivityTest, AModelsRunTimeErrorWithoutItsOwnHandlerReachesTheDispatcher) {
  // Garnet has no handler: an overflow near 0 K is the dispatcher's to report.
  options().SimpleModel(11) = false;
  Array1<double> A = Untouched();
  int Failed = 0;
  GetActivity(ws, 11, 1e-3, P, Fractions({0.2, 0.5, 0.3}), 3, A, Failed);
  EXPECT_EQ(Log(), "\r\nOverflow error in subroutine GetActivity for phase Garnet         ");
  EXPECT_EQ(Failed, -1);
}

TEST_F(GetActivityTest, SecondLiquidActivitiesFromTheLiquidModel) {
  // Standard states of the liquid components, J/mol, by hand.
  for (int k = 1; k <= 15; ++k) ws.ss.LiqG0(k) = -1.0e6 + 1000.0 * k;
  Array1<double> X = Fractions({0.5, 0.02, 0.15, 0.01, 0.0, 0.08, 0.0, 0.1, 0.1, 0.03, 0.01});
  Array1<double> mu(Bounds(1, 15)), s(Bounds(1, 15)), h(Bounds(1, 15));
  // Reference potentials, taken with the same X, T and P that GetActivity receives.
  u_Liquid(ws, 0, X, mu, s, h, T, P);
  Array1<double> A = Untouched();
  int Failed = 7;
  std::string name;
  GetActivity(ws, 38, T, P, X, 15, A, Failed, &name);
  EXPECT_EQ(Failed, 0);
  EXPECT_EQ(name, "Ideal");
  for (int k = 1; k <= 15; ++k) {
    // A component that is absent must give exactly 0. For the others the activity is exp((mu - G0)
    // / RT) with RT about 11640 J/mol, so a potential one RT below its standard state gives about
    // 0.368. The tolerance is relative because activities can differ by orders of magnitude.
    if (X(k) <= 0.0)
      EXPECT_EQ(A(k), 0.0) << k;
    else
      EXPECT_NEAR(A(k), std::exp((mu(k) - ws.ss.LiqG0(k)) / (8.3143 * T)), 1e-12 * A(k)) << k;
  }
  EXPECT_FALSE(ws.flags.ErrorFlag);
  EXPECT_EQ(Log(), "");
}

TEST_F(GetActivityTest, ASecondLiquidTheLiquidModelCannotEvaluateIsRefused) {
  // Water and CO2 only: the liquid model reports and flags the failure.
  Array1<double> A = Untouched();
  int Failed = 0;
  GetActivity(ws, 38, T, P, Fractions({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.6, 0.4}), 15, A, Failed);
  EXPECT_EQ(Failed, -1);
  EXPECT_TRUE(ws.flags.ErrorFlag);  // the liquid model's flag
  // A search and not an exact match, so the test does not fix which kind of run-time error the
  // liquid model meets.
  EXPECT_NE(Log().find("error in subroutine u_Liquid."), std::string::npos);
}

TEST_F(GetActivityTest, AFractionThatIsNotANumberNeverPassesAsAnActivity) {
  // The ideal phases take their fractions unchecked; a NaN raises there.
  Array1<double> A = Untouched();
  int Failed = 0;
  GetActivity(ws, 10, T, P, Fractions({std::nan("")}), 1, A, Failed);
  EXPECT_EQ(Failed, -1);
  EXPECT_EQ(Log(), "\r\nOverflow error in subroutine GetActivity for phase Melilite       ");
  // Still the value from Untouched(): the error has to arise before the NaN is stored.
  EXPECT_EQ(A(1), 101.0);
}

}  // namespace
}  // namespace zelvane

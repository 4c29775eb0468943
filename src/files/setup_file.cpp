#include "files/setup_file.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <system_error>

#include "database/database.h"
#include "files/text_file.h"
#include "files/text_forms.h"
#include "state/field_rules.h"
#include "state/setting_ranges.h"
#include "state/sys_error.h"

namespace zelvane {
namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader = "Data from reaction-transport program (NiO and CoO not currently used):";
constexpr const char* kExcludeHeading = "Phase                       Exclude";
constexpr const char* kDistributionSymbolsLead = "Phase           ";
constexpr const char* kMassDColumns =
    "\"      ,    Si,    Ti,    Al,  Fe+3,    Cr,  Fe+2,    Mn,    Mg"
    ",    Ca,    Na,     K,     P,   H2O,   CO2,     S\"";
constexpr const char* kTab = "\t";

// Items i = from..to joined by `sep` (none after the last).
template <class F>
std::string Join(int from, int to, std::string_view sep, F&& item) {
  std::string out;
  for (int i = from; i <= to; ++i) {
    if (i > from) out += sep;
    out += item(i);
  }
  return out;
}

// The items that small values must survive: partition coefficients and
// trace-element concentrations.
std::string Full(double v) { return GeneralText(v); }

// A cooling rate in K/s as stored, in °C per day. The reader divides the
// stored number by 86400; for the largest rates the product rounds beyond
// the largest double, which is written instead, so that the file reads back
// to the same rate.
double PerDay(double rateKPerS) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  return std::clamp(rateKPerS * 86400, -kLargest, kLargest);
}

std::string SymbolLine(const PhaseTable& ph) {
  return Join(1, kNumTrace, ", \t", [&](int e) { return ph.TraceSymbol(e); });
}

}  // namespace

namespace {

// What the setup file holds, wherever it comes from: the model's own state,
// or the default setup.
struct SetupSource {
  const ColumnState& c;
  const Settings& s;
  const FieldStore& f;
  const PhaseTable& ph;
  const SpeciesTable& sp;
  const Array2<double>& PartitionD;
};

std::string SetupText(const SetupSource& src) {
  const ColumnState& c = src.c;
  const Settings& s = src.s;
  const FieldStore& f = src.f;
  const PhaseTable& ph = src.ph;
  const SpeciesTable& sp = src.sp;
  const int n = c.NumNodes;
  if (!ValidNodeCount(n))
    throw ModelError("The number of nodes must lie between 1 and " + std::to_string(kMaxNodes) + ".");
  const std::string& multiplierText = f.MiscForm.tbInput(9);
  const auto multiplier = ParseNumber(multiplierText);
  if (!multiplier) throw ModelError("The time step multiplier '" + multiplierText + "' is not a number.");

  LineWriter w;
  // 1 header
  w.Line(kHeader);
  w.Line(BoolText(f.MainForm.optionInfiltrate) + ", " + BoolText(f.MainForm.optionCompact));
  w.Line(FormatNumber(PerDay(ValueOf(s.boundary.TopCoolRate)), "###.0000000") + "," +
         FormatNumber(PerDay(ValueOf(s.boundary.BottomCoolRate)), "###.0000000") + "," +
         FormatNumber(s.infiltration.TInfiltrant, "Fixed") + "," +
         FormatNumber(s.boundary.PressureTop, "Fixed") + "," +
         FormatNumber(s.infiltration.InfilEntropy, "Fixed") + "," +
         FormatNumber(s.infiltration.RhoInfiltrant, "###.000000"));
  w.Line(BoolText(f.InfiltrantForm.optionUseFirstLiq) + ", " + BoolText(f.InfiltrantForm.optionUseListed));
  w.Item(PrintForm(n)).Item(",").Zone();
  w.Item(FormatNumber(s.infiltration.FluxRate, "#.000000000")).Item(",").Zone();
  w.Item(FormatNumber(ValueOf(c.ColumnLengthV), "Fixed")).Item(",").Zone();
  w.Line(FormatNumber(*multiplier, "0.00000"));

  // 2 activity models
  w.Line("Activity model flags:");
  w.Line(Join(1, kNumPhases, ", ", [&](int p) { return BoolText(s.thermo.SimpleModel(p)); }));

  // 3 infiltrant
  w.Line("Infiltrant");
  w.Line(Join(1, kNumOxides, ", ",
              [&](int i) { return FormatNumber(s.infiltration.InfiltrantOxide(i), "###.00000"); }));
  w.Line("Infiltrant trace element concentrations:");
  w.Line(SymbolLine(ph));
  w.Line(Join(1, kNumTrace, ",\t", [&](int e) { return Full(s.infiltration.InfiltrantTrace(e)); }));
  w.EndLine();

  // 4 nodes
  for (int node = 1; node <= n; ++node) {
    w.Line(FormatNumber(c.InitialTemperature(node), "fixed") + ", " + Join(1, kNumOxides, ", ", [&](int i) {
             return FormatNumber(c.InputBulkOxide(node, i), "###.00000");
           }));
    w.Line(Join(1, kNumTrace, ", ", [&](int e) { return Full(c.TraceBulkInit(node, e)); }));
  }
  w.EndLine();

  // 5 excluded phases
  w.Line(kExcludeHeading);
  for (int p = 1; p <= kNumPhases; ++p)
    w.Item(ph.PhaseName(p)).Item(",").Zone().Line(BoolText(s.thermo.Excluded(p)));
  w.EndLine();

  // 6 partition coefficients
  w.Line("Distribution coefficients:");
  w.Item(kDistributionSymbolsLead);
  for (int e = 1; e <= kNumTrace; ++e) w.Item(ph.TraceSymbol(e)).Item(kTab);
  w.EndLine();
  for (int p = 1; p <= kNumPhases; ++p)
    w.Line(ph.PhaseName(p) + "," +
           Join(1, kNumTrace, ",\t", [&](int e) { return Full(src.PartitionD(e, p)); }));
  w.EndLine();

  // 7 compaction
  w.Line("Compaction parameters:");
  for (int i = 0; i <= 6; ++i) w.Item(f.CompactForm.txtbxInput(i).Text()).Item(",  ");
  w.Item(std::to_string(f.CompactForm.chkConstantRho)).Item(",  ");
  w.Line(PrintForm(f.CompactForm.chkConstantVis));
  w.EndLine();

  // 8 miscellaneous
  const auto& box = f.MiscForm.tbInput;
  w.Line("Miscellaneous Options");
  w.Line(BoolText(f.MiscForm.optionDisplace) + ", " + BoolText(f.MiscForm.optionMix));
  w.Line(BoolText(f.MiscForm.OptionDrip) + ", " + FormatFieldText(box(13).Text(), "fixed") + ", " +
         BoolText(f.MiscForm.optionLocal) + ", " + BoolText(f.MiscForm.optionBottomAccum) + ", " +
         FormatFieldText(box(0).Text(), "fixed"));
  for (int i = 1; i <= 17; ++i) {
    switch (i) {
      case 1:
      case 6:
      case 7:
      case 9:
        w.Line(FormatFieldText(box(i).Text(), "scientific"));
        break;
      case 11:
      case 14:
      case 17:
        w.Line(box(i).Text());
        break;
      default:
        w.Line(FormatFieldText(box(i).Text(), "fixed"));
        break;
    }
  }
  w.EndLine();

  // 9 BigD
  w.Line("BigD Flags:");
  w.Line(Join(0, 14, ", ", [&](int k) { return BoolText(s.trace.UseBigD(k)); }));
  for (int k = 1; k <= 3; ++k) w.Line(PrintForm(s.trace.BigDTiO2(k)));
  w.EndLine();

  // 10 graphs
  w.Line("Graphic window options:");
  for (int i = 1; i <= 4; ++i) w.Line(f.MainForm.GraphSelect(i).Text());
  w.Line(f.MainForm.comboTraceSelect.Text());
  w.Line(f.MainForm.comboOxideSelect.Text());
  w.EndLine();

  // 11 run options
  w.Line("Run Options:");
  for (auto option : MainFormFields::kSavedRunOptions) w.Line(PrintForm(f.MainForm.*option));

  // 12 diffusion
  w.Line("Mass D coefficients (diagonal only)");
  w.Line(kMassDColumns);
  for (int i = 1; i <= kNumOxides; ++i)
    w.Line(sp.OxideName(i) + ", " + Join(1, kNumOxides, ", ", [&](int j) {
             return FormatNumber(s.diffusion.MassD(i, j), "scientific");
           }));

  // 13 Soret and trace diffusion
  w.Line("Soret flag, " + PrintForm(f.SetupDiffusionForm.chkUseSoret));
  for (int i = 1; i <= kNumOxides; ++i)
    w.Line(sp.OxideName(i) + ", " + FormatNumber(s.diffusion.SoretCoef(i), "scientific"));
  w.Line("D(trace-liq), " + FormatFieldText(f.SetupDiffusionForm.txtbxOxide(31).Text(), "scientific"));
  w.Line("D(gas), " + FormatFieldText(f.SetupDiffusionForm.txtbxOxide(32).Text(), "scientific"));

  // 14 inflation
  const InflationSettings& infl = s.inflation;
  w.Line("Inflation values, " + PrintForm(f.InflationForm.chkInflate) + ", " +
         FormatNumber(infl.HInflate, "###.00000") + ", " + FormatNumber(infl.RhoInflate, "###.00000") + ", " +
         FormatNumber(infl.InflMaxHeight, "###.00000") + ", " + FormatNumber(infl.InflTime, "###.00000") +
         ", " + FormatNumber(infl.TInflate, "fixed") + ", " + f.InflationForm.tbInput(3).Text() + ", " +
         BoolText(f.InflationForm.optFillCenter) + ", " + BoolText(f.InflationForm.optFillTop));
  w.Line(Join(1, kNumOxides, ", ", [&](int i) { return FormatNumber(infl.InflationOxide(i), "###.00000"); }));
  w.Line(SymbolLine(ph));
  w.Line(Join(1, kNumTrace, ",\t", [&](int e) { return Full(infl.InflationTrace(e)); }));

  // 15 silica slope
  w.Line(FormatNumber(s.thermo.SilicaLiqSlope, "fixed"));
  return w.Take();
}

// The lowest temperature the bulk dialog keeps for the end nodes and the
// infiltrant (600 C).
constexpr double kLowestSetupT = 873.15;

// The default setup: every setting a setup file carries, as a program
// started without one has it. The dialogs' design values (the field store as
// built) and the settings as built, with these choices of their own:
// - the column: four nodes 1 cm thick (the reader's default grid), at the
//   temperature `nodeT` but not below 600 C, without oxides or trace elements;
// - the top pressure 1 bar and the infiltrant at 600 C, the least values the
//   bulk dialog keeps;
// - compaction as the run constraint, as start-up selects it;
// - the activity models as the phase table builds them;
// - the built-in partition coefficients, with BigD disabled ("Disable BigD"
//   is checked at design, and the built-in set is meant to be used as it is).
struct DefaultSetup {
  explicit DefaultSetup(double nodeT) {
    col.NumNodes = 4;
    col.ColumnLengthV = 4.0;
    col.InitialTemperature.Resize(Bounds(1, col.NumNodes));
    col.InitialTemperature.Fill(std::max(nodeT, kLowestSetupT));
    settings.boundary.PressureTop = 1.0;
    settings.infiltration.TInfiltrant = kLowestSetupT;
    fields.MainForm.optionInfiltrate = false;
    fields.MainForm.optionCompact = true;
    SetBuiltSimpleModel(settings.thermo);
    settings.trace.UseBigD(0) = true;
    SetTormaneCoefs(trace);
  }
  ColumnState col;
  Settings settings;
  FieldStore fields;
  TraceTables trace;
};

}  // namespace

std::string SetupFileText(const Model& m) {
  return SetupText({m.col, m.settings, m.fields, m.db.phases, m.db.species, m.db.trace.PartitionD});
}

std::string DefaultSetupText(const Model& m, double nodeT) {
  const DefaultSetup d(nodeT);
  return SetupText({d.col, d.settings, d.fields, m.db.phases, m.db.species, d.trace.PartitionD});
}

void WriteSetupFile(const Model& m, const fs::path& folder) {
  const std::string text = SetupFileText(m);
  ReplaceFile(folder / kSetupFileName, text);
}

// --- reading ----------------------------------------------------------------------

namespace {

// The field reader of the setup file. Every read is given the name of its
// field, as the dialogs and the file know it, and keeps where it started, so
// that a read that stops can tell the line and the field it stopped at.
class SetupReader {
 public:
  explicit SetupReader(std::string text) : r_(std::move(text)) {}
  std::string Text(std::string name) {
    Mark(std::move(name));
    return r_.Text();
  }
  double Number(std::string name) {
    Mark(std::move(name));
    return r_.Number();
  }
  bool Boolean(std::string name) {
    Mark(std::move(name));
    return r_.Boolean();
  }
  // The rest of the line as one text.
  std::string Line(std::string name) {
    Mark(std::move(name));
    return r_.Line();
  }
  void Skip(const std::string& name, int fields = 1) {
    for (int i = 0; i < fields; ++i) Text(name);
  }
  // A step of the read after its fields: a failure there names the step.
  void After(std::string step) {
    line_ = 0;
    name_ = std::move(step);
  }
  // Whether the read stopped at a field (not at a step after them).
  bool AtField() const { return line_ > 0; }
  // "line 3, field 4: Pressure at top (bar) (Setup Bulk)"; empty before the
  // first read.
  std::string Where() const {
    if (line_ <= 0) return name_;
    return "line " + std::to_string(line_) + ", field " + std::to_string(field_) + ": " + name_;
  }

 private:
  void Mark(std::string name) {
    line_ = r_.LineNumber();
    field_ = r_.FieldOnLine();
    name_ = std::move(name);
  }
  FieldReader r_;
  int line_ = 0;
  int field_ = 0;
  std::string name_;
};

// A check-box state; a box takes only 0, 1 and 2.
int CheckState(SetupReader& r, std::string name) {
  const int state = CInt(r.Number(std::move(name)));
  if (!ValidCheckState(state)) throw ModelError("Invalid property value");
  return state;
}

// A field text into a field of the store; a text the field refuses is a
// read failure.
void StoreText(FieldText& field, const std::string& text) {
  if (!field.Set(text)) throw ModelError("Invalid property value");
}

// The same for a numeric box: its text must be a number.
void StoreNumericText(FieldText& field, const std::string& text) {
  if (!ParseNumber(text)) ThrowSysError(SysErrorKind::TypeMismatch);
  StoreText(field, text);
}

double NumberOf(const FieldText& field) {
  const auto v = ParseNumber(field.Text());
  if (!v) ThrowSysError(SysErrorKind::TypeMismatch);
  return *v;
}

// Scales an oxide composition to 100 wt% when its sum is above 0. A sum or
// a scaled value that overflows raises "Overflow" (so the bulk dialog's sum
// of the shown node stays finite too).
template <class At>
void Normalise(At&& at) {
  double sum = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) sum = Finite(sum + at(i));
  if (sum <= 0.0) return;
  const double scale = Div(100.0, sum);
  double scaled = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) scaled = Finite(scaled + Finite(at(i) * scale));
  for (int i = 1; i <= kNumOxides; ++i) at(i) *= scale;
}

// Default texts of the compaction boxes for values of 0 or below, and the
// pattern each box is shown in.
struct CompactionBox {
  const char* defaultText;
  const char* pattern;
};
constexpr CompactionBox kCompactionBoxes[7] = {
    {"0.60", "fixed"},  {"0.10", "0.0000"},       {"0.30", "fixed"}, {"5e14", "scientific"},
    {"11.00", "fixed"}, {"0.0015", "scientific"}, {"0.30", "fixed"},
};

void ReadSections(Model& m, SetupReader& r, double& TopT, double& BottomT, int& Nodes) {
  ColumnState& c = m.col;
  Settings& s = m.settings;
  FieldStore& f = m.fields;
  const PhaseTable& ph = m.db.phases;
  const SpeciesTable& sp = m.db.species;
  const auto oxide = [&](int i) { return UnpaddedText(sp.OxideName(i)); };
  const auto trace = [&](int e) { return UnpaddedText(ph.TraceSymbol(e)); };
  const auto phase = [&](int p) { return UnpaddedText(ph.PhaseName(p)); };
  const auto misc = [](int i) { return MiscBoxName(i) + " (Setup Miscellaneous)"; };
  const std::string bulk = " (Setup Bulk)", infiltrant = " (Setup Infiltrant)";
  const std::string inflation = " (Setup Inflation)", diffusion = " (Setup Diffusion Coefs)";

  // 1 header
  r.Skip("the file's heading");
  SetOption(m, RunConstraintOption::Infiltrate, r.Boolean("Infiltration (main window)"));
  SetOption(m, RunConstraintOption::Compact, r.Boolean("Compaction (main window)"));
  // The cooling rates are stored per day and held per second; each is
  // converted as it is read, so that a read stopping on this line leaves no
  // rate in the wrong unit.
  s.boundary.TopCoolRate = r.Number("Top cooling rate (C/day)") / 86400;
  s.boundary.BottomCoolRate = r.Number("Bottom cooling rate (C/day)") / 86400;
  s.infiltration.TInfiltrant = r.Number("Temperature of the infiltrant (K)" + infiltrant);
  s.boundary.PressureTop = r.Number("Pressure at top (bar)" + bulk);
  s.infiltration.InfilEntropy = r.Number("Entropy of the infiltrant (J/K g)" + infiltrant);
  s.infiltration.RhoInfiltrant = r.Number("Density of the infiltrant" + infiltrant);
  SetOption(m, InfiltrantSourceOption::UseFirstLiq, r.Boolean("Use the first liquid" + infiltrant));
  SetOption(m, InfiltrantSourceOption::UseListed, r.Boolean("Use the listed composition" + infiltrant));
  const int nodes = CInt(r.Number("Number of nodes" + bulk));
  if (!ValidNodeCount(nodes))
    throw ModelError("Node count " + std::to_string(nodes) + " outside 1 to " + std::to_string(kMaxNodes));
  c.NumNodes = nodes;
  s.infiltration.FluxRate = r.Number("Flux rate (cm/s)" + infiltrant);
  c.ColumnLengthV = r.Number("Column length (cm)" + bulk);
  StoreText(f.MiscForm.tbInput(9), FormatNumber(r.Number(misc(9)), "0.00000"));
  Nodes = c.NumNodes;
  c.ColumnLength = ValueOf(c.ColumnLengthV);
  c.NodeSpacing = ValueOf(c.ColumnLengthV) / c.NumNodes;
  DimensionArrays(m);

  // 2 activity models
  r.Skip("the heading of the activity model flags");
  for (int p = 1; p <= kNumPhases; ++p)
    s.thermo.SimpleModel(p) = r.Boolean("Activity model flag of " + phase(p) + " (Options)");
  ReconcilePyroxeneModel(s.thermo);
  OptionsForm_UpdateDisplay(m);
  ApplyActivityOptions(m);

  // 3 infiltrant
  r.Skip("the heading of the infiltrant");
  for (int i = 1; i <= kNumOxides; ++i)
    s.infiltration.InfiltrantOxide(i) = r.Number(oxide(i) + " of the infiltrant" + infiltrant);
  Normalise([&](int i) -> double& { return s.infiltration.InfiltrantOxide(i); });
  r.Skip("the heading of the infiltrant's trace elements");
  r.Skip("the infiltrant's trace-element symbols", kNumTrace);
  for (int e = 1; e <= kNumTrace; ++e)
    s.infiltration.InfiltrantTrace(e) = r.Number(trace(e) + " of the infiltrant" + infiltrant);
  r.Skip("the blank line after the infiltrant");

  // 4 nodes
  for (int n = 1; n <= c.NumNodes; ++n) {
    const std::string node = " of node " + std::to_string(n) + bulk;
    c.Temperature(n) = r.Number("Temperature (K)" + node);
    c.InitialTemperature(n) = c.Temperature(n);
    for (int i = 1; i <= kNumOxides; ++i) {
      c.InputBulkOxide(n, i) = r.Number(oxide(i) + node);
      c.BulkOxide(n, i) = c.InputBulkOxide(n, i);
    }
    Normalise([&](int i) -> double& { return c.InputBulkOxide(n, i); });
    for (int e = 1; e <= kNumTrace; ++e) c.TraceBulkInit(n, e) = r.Number(trace(e) + node);
  }
  TopT = c.InitialTemperature(c.NumNodes);
  BottomT = c.InitialTemperature(1);

  // 5 excluded phases
  r.Skip("the heading of the excluded phases", 2);
  for (int p = 1; p <= kNumPhases; ++p) {
    r.Skip("the name of " + phase(p) + " (Excluded Phases)");
    s.thermo.Excluded(p) = r.Boolean("Exclude " + phase(p) + " (Excluded Phases)");
  }
  s.thermo.Excluded(8) = true;  // NephelineSS and LeuciteSS are always excluded
  s.thermo.Excluded(9) = true;

  // 6 partition coefficients: kept as read; one outside the range of the
  // partition-coefficient dialog is named after the read.
  r.Skip("the heading of the distribution coefficients", 3);
  for (int p = 1; p <= kNumPhases; ++p) {
    r.Skip("the name of " + phase(p) + " (Partition Coefficients)");
    for (int e = 1; e <= kNumTrace; ++e)
      m.db.trace.PartitionD(e, p) =
          r.Number("D(" + trace(e) + ") of " + phase(p) + " (Partition Coefficients)");
  }

  // 7 compaction
  r.Skip("the heading of the compaction parameters", 2);
  for (int i = 0; i <= 6; ++i) {
    double v = r.Number(CompactBoxName(i) + " (Setup Compaction)");
    if (v <= 0.0) v = *ParseNumber(kCompactionBoxes[i].defaultText);
    StoreText(f.CompactForm.txtbxInput(i), FormatNumber(v, kCompactionBoxes[i].pattern));
  }
  f.CompactForm.chkConstantRho = CheckState(r, "Constant density (Setup Compaction)");
  f.CompactForm.chkConstantVis = CheckState(r, "Constant viscosity (Setup Compaction)");
  ShowExcludedPhases(m);

  // 8 miscellaneous
  auto& box = f.MiscForm.tbInput;
  r.Skip("the heading of the miscellaneous options", 2);
  const bool displace = r.Boolean("Displace (Setup Miscellaneous)");
  SetOption(m, MixingOption::Displace, displace);
  if (displace) f.MainForm.lblMixing = "Displace";
  const bool mix = r.Boolean("Mix (Setup Miscellaneous)");
  SetOption(m, MixingOption::Mix, mix);
  if (mix) f.MainForm.lblMixing = "Mixed";
  const bool drip = r.Boolean("Drip (Setup Miscellaneous)");
  SetOption(m, CrystalOption::Drip, drip);
  if (drip) f.MainForm.lblSettling = "Drip";
  StoreNumericText(box(13), r.Text(misc(13)));
  const bool local = r.Boolean("Local equilibrium (Setup Miscellaneous)");
  SetOption(m, CrystalOption::Local, local);
  if (local) f.MainForm.lblSettling = "Local";
  const bool settling = r.Boolean("Crystal settling (Setup Miscellaneous)");
  SetOption(m, CrystalOption::BottomAccum, settling);
  if (settling) f.MainForm.lblSettling = "Xtl set'lg";
  StoreNumericText(box(0), r.Text(misc(0)));
  for (int i = 1; i <= 17; ++i) {
    if (i == 15 || i == 16)
      StoreText(box(i), FormatNumber(r.Number(misc(i)), "fixed"));
    else
      StoreNumericText(box(i), r.Text(misc(i)));
    if (i == 6) s.boundary.TopCoolRate = NumberOf(box(6)) / 86400;
    if (i == 7) s.boundary.BottomCoolRate = NumberOf(box(7)) / 86400;
  }
  DimensionFarfield(m);

  // 9 BigD
  r.Skip("the heading of the BigD flags", 2);
  for (int k = 0; k <= 14; ++k)
    s.trace.UseBigD(k) = r.Boolean("BigD flag " + std::to_string(k) + " (BigD options)");
  for (int k = 1; k <= 3; ++k)
    s.trace.BigDTiO2(k) = r.Number("TiO2 of pyroxene " + std::to_string(k) + " (BigD options)");

  // 10 graphs
  r.Skip("the heading of the graph options", 2);
  for (int i = 1; i <= 4; ++i)
    StoreText(f.MainForm.GraphSelect(i), r.Text("Graph " + std::to_string(i) + " (main window)"));
  // The pick lists hold the padded names; a stored selection matches a name
  // that occurs in it, padding included.
  const std::string traceSelect = r.Text("Trace element selection (main window)");
  for (int e = 1; e <= kNumTrace; ++e) {
    if (traceSelect.find(ph.TraceSymbol(e)) != std::string::npos) {
      StoreText(f.MainForm.comboTraceSelect, ph.TraceSymbol(e));
      break;
    }
  }
  const std::string oxideSelect = r.Text("Oxide selection (main window)");
  for (int i = 1; i <= kNumOxides; ++i)
    if (oxideSelect.find(sp.OxideName(i)) != std::string::npos)
      StoreText(f.MainForm.comboOxideSelect, sp.OxideName(i));

  // 11 run options
  r.Skip("the heading of the run options", 2);
  for (const auto option : MainFormFields::kSavedRunOptions) {
    const int state = CheckState(r, std::string(RunOptionTextOf(option).caption) + " (main window)");
    if (option == &MainFormFields::chkPauseOnError)
      SetPauseOnErrorBox(m, state);
    else
      f.MainForm.*option = state;
  }

  // 12 diffusion
  r.Skip("the heading of the Mass D coefficients");
  r.Line("the column heading of the Mass D coefficients");
  for (int i = 1; i <= kNumOxides; ++i) {
    r.Skip("the row name of " + oxide(i) + " (Mass D coefficients)");
    for (int j = 1; j <= kNumOxides; ++j)
      s.diffusion.MassD(i, j) = r.Number("Mass D(" + oxide(i) + ", " + oxide(j) + ")" + diffusion);
  }
  s.diffusion.MBOxide = 1;
  for (int i = kNumOxides; i >= 1; --i)
    if (s.diffusion.MassD(i, i) == 0.0) s.diffusion.MBOxide = i;
  if (s.diffusion.MBOxide == 1) s.diffusion.MassD(1, 1) = 0.0;

  // 13 Soret and trace diffusion
  r.Skip("the label of the Soret flag");
  f.SetupDiffusionForm.chkUseSoret = CheckState(r, "Include Soret diffusion" + diffusion);
  for (int i = 1; i <= kNumOxides; ++i) {
    r.Skip("the row name of " + oxide(i) + " (Soret coefficients)");
    s.diffusion.SoretCoef(i) = r.Number("Soret coefficient of " + oxide(i) + diffusion);
  }
  r.Skip("the label of D(trace-liq)");
  StoreNumericText(f.SetupDiffusionForm.txtbxOxide(31), r.Text("D(trace-liq)" + diffusion));
  r.Skip("the label of D(gas)");
  StoreNumericText(f.SetupDiffusionForm.txtbxOxide(32), r.Text("D(gas)" + diffusion));

  // 14 inflation
  InflationSettings& infl = s.inflation;
  r.Skip("the label of the inflation values");
  SetInflateCheck(m, CheckState(r, "Inflate" + inflation));
  infl.HInflate = r.Number("Entropy of the magma (J/K g)" + inflation);
  infl.RhoInflate = r.Number("Density of the magma" + inflation);
  infl.InflMaxHeight = r.Number("Maximum height (cm)" + inflation);
  infl.InflTime = r.Number("Inflation time (s)" + inflation);
  infl.TInflate = r.Number("Magma temperature (K)" + inflation);
  StoreNumericText(f.InflationForm.tbInput(3), r.Text("Source node" + inflation));
  SetOption(m, FillOption::Center, r.Boolean("Fill at the centre" + inflation));
  SetOption(m, FillOption::Top, r.Boolean("Fill at the top" + inflation));
  for (int i = 1; i <= kNumOxides; ++i) {
    infl.InflationOxide(i) = r.Number(oxide(i) + " of the inflation magma" + inflation);
    f.InflationForm.tbOxide(i) = FormatNumber(infl.InflationOxide(i), "##.0000");
  }
  r.Line("the inflation magma's trace-element symbols");
  for (int e = 1; e <= kNumTrace; ++e) {
    infl.InflationTrace(e) = r.Number(trace(e) + " of the inflation magma" + inflation);
    f.InflationForm.tbTrace(e) = FormatNumber(infl.InflationTrace(e), "##.0000");
  }

  // 15 silica slope
  s.thermo.SilicaLiqSlope = r.Number("Silica slope of the liquid (J/mol K)");
}

// The gas-velocity label: a multiplier of the flux or of the compaction
// velocity, or (negative) a number of nodes per time step. A velocity that
// overflows raises "Overflow".
std::string GasVelocityLabel(const Model& m) {
  const FieldStore& f = m.fields;
  const Settings& s = m.settings;
  const double v = NumberOf(f.MiscForm.tbInput(12));
  double velocity = 0.0;
  if (v >= 0.0)
    velocity = Finite(v * (f.MainForm.optionInfiltrate ? s.infiltration.FluxRate
                                                       : CompactionVelocity(f.CompactForm).value_or(0.0)));
  else if (s.boundary.TimeStep > 0.0)
    velocity = Div(Finite(std::fabs(v) * m.col.NodeSpacing), s.boundary.TimeStep);
  return GasVelocityCaption(velocity);
}

// The steps of a complete read that settle the model as the dialogs then
// show it: the bulk dialog's refill (which also gives end temperatures, an
// infiltrant temperature and a top pressure that are not there yet their
// least values) and the BigD boxes, showing the file's switches.
void SettleRead(Model& m) {
  FieldStore& f = m.fields;
  const TraceSwitches& t = m.settings.trace;
  BulkForm_UpdateFields(m);
  SetDisableBigDCheck(m, t.UseBigD(0) ? kChecked : kUnchecked);
  ShowBigDOptions(m);
  for (int k = 1; k <= 3; ++k) f.BigDform.txtbxTi(k) = FormatNumber(t.BigDTiO2(k), "fixed");
}

// The steps after a complete read: caption (when a file was read), bulk
// fields and BigD boxes, graphs and the gas-velocity label.
void FinishRead(Model& m, bool fromFile) {
  FieldStore& f = m.fields;
  // A gas velocity that overflows is a read failure: found before any of
  // the steps runs, so that none of them runs then.
  GasVelocityLabel(m);
  if (fromFile) f.MainForm.Caption = std::string(" Zelvane [") + kSetupFileName + "]";
  SettleRead(m);
  m.host().RedrawGraphs();
  f.MainForm.lblVwater = GasVelocityLabel(m);
}

// After a read that stopped: the model takes the setup as Save would write
// it. A read stopped part-way leaves a model that no file describes: the
// sections it never reached keep what the model held before, some of them
// derived values that only a whole read sets (the oxide closed by mass
// balance, from the Mass D coefficients; the BigD switches as their boxes
// show them). Reading back the text Save would write, with the steps of a
// complete read that settle the model, leaves the model as a program started
// on that text has it, so that Save, then a run, runs as a restart on the
// saved file does. The settling may itself change what Save writes (an end
// temperature or a column length that was not there takes its least value):
// the text is then read back once more, after which it stands. The caption,
// the graphs and the gas-velocity label are left alone. Nothing is told when
// the model's own text cannot be written or read back (Save would then fail
// and say so); the model keeps what it holds.
void TakeWhatSaveWrites(Model& m) {
  try {
    std::string text = SetupFileText(m);
    for (int round = 0; round < 2; ++round) {
      SetupReader r(text);
      double TopT = 0.0, BottomT = 0.0;
      int Nodes = 0;
      ReadSections(m, r, TopT, BottomT, Nodes);
      SettleRead(m);
      std::string settled = SetupFileText(m);
      if (settled == text) return;
      text = std::move(settled);
    }
  } catch (const std::exception&) {
  }
}

}  // namespace

SetupReadResult ReadSetupFile(Model& m, const fs::path& folder, double& TopT, double& BottomT, int& Nodes,
                              const std::string& fileName) {
  Host& host = m.host();
  ColumnState& c = m.col;
  Settings& s = m.settings;
  host.SetModuleText("Reloading initial data...");
  std::string where;  // the field or the step a failure stopped at
  bool atField = false;
  try {
    // A defined default state, so that a missing file leaves a usable model
    // and a file read in part leaves no node it did not reach below the
    // lowest temperature the bulk dialog keeps (the caller's temperature is
    // 0 K at start-up).
    s.thermo.SilicaLiqSlope = 0.0;
    c.NumNodes = 4;
    for (auto* t : {&c.Temperature, &c.InitialTemperature}) {
      t->Resize(Bounds(1, 4));
      t->Fill(std::max(TopT, kLowestSetupT));
    }
    DimensionArrays(m);
    TopT = 1273.15;
    BottomT = 1000.0;
    s.infiltration.InfilEntropy = 0.0;
    s.infiltration.RhoInfiltrant = 0.0;
    c.NodeSpacing = 1.0;
    c.PhaseOrder.Fill(0);

    const fs::path file = folder / fileName;
    std::error_code ec;
    if (!fs::exists(file, ec)) {
      host.ShowMessage(
          "The file '" + fileName + "' cannot be found....\r\n   Check all input values for correctness!",
          MessageIcon::Exclamation);
      // A missing file reads as the default setup, through the same steps as
      // a file, so that the program then stands exactly as after reading the
      // file it writes next. TopT, BottomT and Nodes keep the reader's
      // defaults: there was no file to take them from.
      SetupReader r(DefaultSetupText(m, c.Temperature(1)));
      double defaultTop = TopT, defaultBottom = BottomT;
      int defaultNodes = Nodes;
      ReadSections(m, r, defaultTop, defaultBottom, defaultNodes);
      FinishRead(m, false);
      m.run.SetupReadInPart = false;
      m.run.SetupReadStop.clear();
      host.RefreshRunLabels();
      host.RefreshDialogs();
      return SetupReadResult::Missing;
    }
    SetupReader r(ReadTextFile(file));
    try {
      ReadSections(m, r, TopT, BottomT, Nodes);
      r.After("the gas-velocity label (" + MiscBoxName(12) + " (Setup Miscellaneous))");
      FinishRead(m, true);
    } catch (const std::exception&) {
      where = r.Where();
      atField = r.AtField();
      throw;
    }
  } catch (const std::exception& e) {
    host.Beep();
    if (c.NumNodes > 0) {
      try {
        DimensionArrays(m);
      } catch (const std::exception&) {
        // The arrays keep their last sizing.
      }
    }
    // What was read stays; what was not keeps the values it had, as the
    // setup file would then hold them. Until the user saves the setup or a
    // file is read whole, the model does not run and no automatic save
    // writes those values over the user's file.
    TakeWhatSaveWrites(m);
    m.run.SetupReadInPart = true;
    m.run.SetupReadStop = where;
    std::string stop;
    if (!where.empty())
      stop = "\r\n   Stopped at " + where + (atField ? "; nothing after it was read." : ".");
    host.ShowMessage(ErrorText(e) + " error opening or reading " + fileName + stop +
                         "\r\n   Check all input values for correctness",
                     MessageIcon::Exclamation);
    host.RefreshRunLabels();
    host.RefreshDialogs();
    return SetupReadResult::Failed;
  }
  m.run.SetupReadInPart = false;
  m.run.SetupReadStop.clear();
  host.RefreshRunLabels();
  host.RefreshDialogs();
  return SetupReadResult::Complete;
}

bool UpdateSetupFile(const Model& m, const fs::path& folder) {
  if (m.run.SetupReadInPart) return false;
  WriteSetupFile(m, folder);
  return true;
}

}  // namespace zelvane

#include "files/output_file.h"

#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "files/text_file.h"
#include "files/text_forms.h"
#include "state/active_phase_set.h"
#include "state/sys_error.h"

namespace zelvane {
namespace fs = std::filesystem;

double MgNumberOf(double mgo, double feo, const Array1<double>& oxideMW) {
  if (mgo <= 0.0 && feo <= 0.0) return 0.0;
  const double mg = Div(mgo, oxideMW(kMgO));
  const double fe = Div(feo, oxideMW(kFeO));
  return Div(mg, mg + fe);
}

namespace {

constexpr std::string_view kHeadingStart = "Iteration: ";
constexpr const char* kCheckValues = "\r\n            Check all input values for correctness";

// The 16 columns of the property rows, in file order.
enum Prop : int {
  kPropLiqViscosity = 1,
  kPropLiqDensity,
  kPropSolidDensity,
  kPropTemperature,
  kPropPressure,
  kPropFLiq,
  kPropSTotal,
  kPropSLiq,
  kPropSSolid,
  kPropCpBulk,
  kPropSGas,
  kPropRhoGas,
  kPropMassGas,
  kPropMassSolid,
  kPropMassLiq,
  kPropLogFO2,
  kNumProps = kPropLogFO2
};

constexpr const char* kPropertyHeader =
    "Liq Viscosity   Liq Density   Solid Density  Temperature  Pressure    F(liquid)    S(total)    "
    "S(liquid)   S(solid)   Cp(bulk)     S(water)     Rho(water)     Mass(water)    Mass(solid)      "
    "Mass(liquid)           F(O2)";

constexpr const char* kTopFarfield = "Top farfield temperature:";
constexpr const char* kBottomFarfield = "Bottom farfield temperature:";

// The text a message box shows for a failure: the system text followed by
// what was being done, or the failure's own sentence.
std::string FailureText(const std::exception& e, const char* doing) {
  if (dynamic_cast<const SysError*>(&e))
    return std::string(e.what()) + " error " + doing + " " + kOutputFileName;
  return e.what();
}

bool IsBlank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// --- writing -------------------------------------------------------------------

// Items of a block; a value that is not finite cannot be read back and
// raises "Overflow".
std::string Fmt(double v, std::string_view pattern) { return FormatNumber(Finite(v), pattern); }
std::string Gen(double v) { return GeneralText(Finite(v)); }
std::string Prn(double v) { return PrintForm(Finite(v)); }

// One line of items separated by ", ".
void ListLine(LineWriter& w, int first, int last, const std::function<std::string(int)>& item) {
  for (int i = first; i <= last; ++i) {
    if (i > first) w.Item(", ");
    w.Item(item(i));
  }
  w.EndLine();
}

// A farfield section: the values in order, `firstLine` of them on the first
// line and N on every further line, then one empty line.
void FarfieldLines(LineWriter& w, const std::vector<double>& values, int firstLine, int N) {
  std::size_t i = 0;
  int perLine = firstLine;
  while (i < values.size()) {
    for (int k = 0; k < perLine && i < values.size(); ++k, ++i) {
      if (k > 0) w.Item(", ");
      w.Item(Fmt(values[i], "Fixed"));
    }
    w.EndLine();
    perLine = N;
  }
  w.EndLine();
}

// --- scanning the file ------------------------------------------------------------

bool IsHeading(std::string_view line) { return line.substr(0, kHeadingStart.size()) == kHeadingStart; }

// The iteration number of a heading line: the rest of the line as a whole
// number ("Type mismatch" when it is none, "Overflow" beyond 32 bits).
std::int32_t HeadingNumber(std::string_view line) {
  const auto v = ParseNumber(line.substr(kHeadingStart.size()));
  if (!v) ThrowSysError(SysErrorKind::TypeMismatch);
  return static_cast<std::int32_t>(CLng(*v));
}

// The same for the cut-back, which names the line of a heading it cannot read.
std::int32_t HeadingNumberAt(std::string_view line, int fileLine) {
  try {
    return HeadingNumber(line);
  } catch (const SysError& e) {
    throw ModelError(std::string(kOutputFileName) + " is damaged at line " + std::to_string(fileLine) +
                     ": the block heading there holds no iteration number (" + e.what() + ").");
  }
}

// The lines of the output file, each read when it is first looked at; the
// scan for block headings and the reading of a block share it, so that only
// one block is ever held and nothing after the block loaded is read.
class OutputLines {
 public:
  explicit OutputLines(const fs::path& path) : r_(path) {}
  bool Has() {
    if (!read_) {
      has_ = r_.Next(line_);
      read_ = true;
    }
    return has_;
  }
  const std::string& Current() {  // Latin-1 bytes; only while Has()
    Has();
    return line_;
  }
  int Number() {  // of Current
    Has();
    return r_.LineNumber();
  }
  void Advance() { read_ = false; }

 private:
  LineReader r_;
  std::string line_;
  bool read_ = false, has_ = false;
};

// --- reading a block ----------------------------------------------------------------

// One block as read from the file, before anything of the model changes.
struct SavedBlock {
  std::int32_t Iteration = 0;
  int N = 0;
  double PressureTop = 0.0, NodeSpacing = 0.0, TotalTime = 0.0;
  Array1<int> PhaseCount;
  Array2<int> PhaseList;   // (1..N, 1..15)
  Array2<double> Xstable;  // (1..N, 1..60)
  Array2<double> BulkOxide, LiqOxide, SolidOxide;
  Array1<int> PhaseOrder;  // (1..10)
  Array2<double> PhaseMass, PhaseComp;
  int NumGas = 0;  // gas species per node line of the block
  Array2<double> GasCompMass;
  Array2<double> TraceLiq, TraceSolid, TraceGas, TraceBulk;
  Array2<double> Props;  // (1..N, 1..16)
  int BottomNode = 0, TopNode = 0, TopNode0 = 0;
  double PileTop = 0.0, PileTop0 = 0.0, InitTop = 0.0;
  Array2<double> Grid;  // (1..N, 1..3): GridPoint, VSolid, VLiquid
  double TopNodeEntropy = 0.0;
  std::vector<double> UpperFarfield;      // Temperature(N + 1) upward
  std::vector<double> LowerFarfield;      // Temperature(0) downward
  Array1<double> MgBulk, MgLiq, MgSolid;  // filled for the first block only
};

// Reads the lines of one block, from the line after its heading up to the
// next heading or the end of the file, and names the file line of a damage.
class BlockReader {
 public:
  BlockReader(OutputLines& lines, std::int32_t iteration) : lines_(lines), iteration_(iteration) {}

  std::string Line() {
    if (AtEnd()) ThrowSysError(SysErrorKind::InputPastEnd);
    std::string text = FromLatin1(lines_.Current());
    lines_.Advance();
    return text;
  }
  // The fields of one line, as the field reader splits a line that ends.
  std::vector<std::string> Fields() { return FieldReader(Line() + "\n").Fields(); }
  bool AtEnd() { return !lines_.Has() || IsHeading(lines_.Current()); }
  int FileLine() { return lines_.Number(); }

  // One line of exactly `count` numbers.
  std::vector<double> Values(std::size_t count) {
    const int line = FileLine();
    std::vector<double> v = Numbers(Fields());
    if (v.size() != count)
      Damaged(line, std::to_string(v.size()) + (v.size() == 1 ? " value" : " values") + " where " +
                        std::to_string(count) + " belong");
    return v;
  }

  // One line of numbers whose count the line gives; a blank line has none.
  std::vector<double> AnyValues() {
    const std::vector<std::string> f = Fields();
    if (f.size() == 1 && IsBlank(f[0])) return {};
    return Numbers(f);
  }

  // A whole number within [lo, hi] read from the file.
  int Whole(double v, int lo, int hi, const std::string& what, int line) const {
    const double r = std::nearbyint(v);
    if (!(r >= lo && r <= hi))
      Damaged(line, what + " of " + GeneralText(v) + " lies outside " + std::to_string(lo) + " to " +
                        std::to_string(hi));
    return static_cast<int>(r);
  }

  [[noreturn]] void Damaged(int line, const std::string& what) const {
    throw ModelError("Iteration " + GeneralText(iteration_) + " of " + kOutputFileName +
                     " is damaged at line " + std::to_string(line) + ": " + what + ".");
  }

 private:
  static std::vector<double> Numbers(const std::vector<std::string>& fields) {
    std::vector<double> v;
    v.reserve(fields.size());
    for (const auto& f : fields) v.push_back(FieldNumber(f));
    return v;
  }

  OutputLines& lines_;
  std::int32_t iteration_;
};

// A section of N lines of `cols` numbers each, after its heading.
void Rows(BlockReader& r, Array2<double>& a, int N, int cols) {
  a.Resize(Bounds(1, N), Bounds(1, cols));
  r.Line();
  for (int n = 1; n <= N; ++n) {
    const auto v = r.Values(static_cast<std::size_t>(cols));
    for (int j = 1; j <= cols; ++j) a(n, j) = v[static_cast<std::size_t>(j - 1)];
  }
}

// The farfield of N nodes may hold c slabs (c = 0..3) or the shape of the
// temperature array in force, which is what an older block of the same
// column carries.
bool FarfieldFits(std::size_t upper, std::size_t lower, int N, const ColumnState& present) {
  const std::size_t n = static_cast<std::size_t>(N);
  if (upper == 0 && lower == 0) return true;
  for (std::size_t c = 1; c <= static_cast<std::size_t>(kMaxFarfieldSlabs); ++c)
    if (upper == c * n && lower == c * n + 1) return true;
  const Array1<double>& T = present.Temperature;
  if (N != present.NumNodes || T.Empty() || T.Lower() > 1 || T.Upper() < N) return false;
  return upper == static_cast<std::size_t>(T.Upper() - N) && lower == static_cast<std::size_t>(1 - T.Lower());
}

// `runNodes`: the node count of the run's first block, for every later block
// of the file; a run never changes its node count, so a block of another
// count is damage, never a column to size the model to.
SavedBlock ParseBlock(OutputLines& lines, std::int32_t k, const ColumnState& present,
                      std::optional<int> runNodes) {
  BlockReader r(lines, k);
  SavedBlock b;
  b.Iteration = k;
  b.PressureTop = r.Values(1)[0];

  int line = r.FileLine();
  const auto grid = r.Values(3);
  const int N = r.Whole(grid[0], 1, kMaxNodes, "a node count", line);
  if (runNodes && N != *runNodes)
    r.Damaged(line, std::to_string(N) + (N == 1 ? " node" : " nodes") + " where the run's first block has " +
                        std::to_string(*runNodes) + " (a run keeps its node count)");
  b.N = N;
  b.NodeSpacing = grid[1];
  b.TotalTime = grid[2];
  Finite(N * b.NodeSpacing);  // the column length it gives must be a number
  const auto nodes = Bounds(1, N);

  r.Line();
  b.PhaseCount.Resize(nodes);
  b.PhaseList.Resize(nodes, Bounds(1, kMaxAssemblage));
  b.Xstable.Resize(nodes, Bounds(1, kSolutionSize));
  for (int n = 1; n <= N; ++n) {
    line = r.FileLine();
    const auto v = r.Values(2 + kMaxAssemblage + kSolutionSize);
    b.PhaseCount(n) = r.Whole(v[1], 0, kMaxAssemblage, "a phase count", line);
    for (int j = 1; j <= kMaxAssemblage; ++j)
      b.PhaseList(n, j) = r.Whole(v[static_cast<std::size_t>(1 + j)], 0, kNumPhases, "a phase number", line);
    for (int j = 1; j <= kSolutionSize; ++j)
      b.Xstable(n, j) = v[static_cast<std::size_t>(1 + kMaxAssemblage + j)];
  }

  Rows(r, b.BulkOxide, N, kNumOxides);
  Rows(r, b.LiqOxide, N, kNumOxides);
  Rows(r, b.SolidOxide, N, kNumOxides);

  r.Line();
  line = r.FileLine();
  const auto order = r.Values(kNumSlots);
  b.PhaseOrder.Resize(Bounds(1, kNumSlots));
  for (int j = 1; j <= kNumSlots; ++j)
    b.PhaseOrder(j) = r.Whole(order[static_cast<std::size_t>(j - 1)], 0, kNumPhases, "a phase number", line);

  Rows(r, b.PhaseMass, N, kNumSlots);
  Rows(r, b.PhaseComp, N, kNumCompIndex);

  // The gas species: as many as the block's lines hold, the same on each.
  r.Line();
  std::vector<std::vector<double>> gas;
  for (int n = 1; n <= N; ++n) {
    line = r.FileLine();
    gas.push_back(r.AnyValues());
    const std::size_t count = gas.back().size();
    if (count > static_cast<std::size_t>(kMaxGasSpecies))
      r.Damaged(line, std::to_string(count) + " gas species where at most " + std::to_string(kMaxGasSpecies) +
                          " belong");
    if (count != gas.front().size())
      r.Damaged(line, std::to_string(count) + " gas species where " + std::to_string(gas.front().size()) +
                          " belong");
  }
  b.NumGas = static_cast<int>(gas.front().size());
  b.GasCompMass.Resize(nodes, Bounds(1, b.NumGas));
  for (int n = 1; n <= N; ++n)
    for (int j = 1; j <= b.NumGas; ++j)
      b.GasCompMass(n, j) = gas[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(j - 1)];

  Rows(r, b.TraceLiq, N, kNumTrace);
  Rows(r, b.TraceSolid, N, kNumTrace);
  Rows(r, b.TraceGas, N, kNumTrace);
  Rows(r, b.TraceBulk, N, kNumTrace);
  Rows(r, b.Props, N, kNumProps);

  // Six lines of a label and a value.
  double pair[6];
  int pairLine[6];
  for (int i = 0; i < 6; ++i) {
    pairLine[i] = r.FileLine();
    const auto f = r.Fields();
    if (f.size() != 2) r.Damaged(pairLine[i], "a label and a value expected");
    pair[i] = FieldNumber(f[1]);
  }
  b.BottomNode = r.Whole(pair[0], 0, N, "a bottom node", pairLine[0]);
  b.TopNode = r.Whole(pair[1], 0, N, "a top node", pairLine[1]);
  b.PileTop = pair[2];
  b.TopNode0 = r.Whole(pair[3], 0, N, "a top node", pairLine[3]);
  b.PileTop0 = pair[4];
  b.InitTop = pair[5];

  r.Line();
  Rows(r, b.Grid, N, 3);
  r.Line();
  b.TopNodeEntropy = r.Values(1)[0];

  line = r.FileLine();
  if (r.Line() != kTopFarfield) r.Damaged(line, std::string("\"") + kTopFarfield + "\" expected");
  for (;;) {
    const std::string text = r.Line();
    if (IsBlank(text)) break;
    for (const auto& f : FieldReader(text).Fields()) b.UpperFarfield.push_back(FieldNumber(f));
  }
  line = r.FileLine();
  if (r.Line() != kBottomFarfield) r.Damaged(line, std::string("\"") + kBottomFarfield + "\" expected");
  while (!r.AtEnd()) {
    const std::string text = r.Line();
    if (IsBlank(text)) break;
    for (const auto& f : FieldReader(text).Fields()) b.LowerFarfield.push_back(FieldNumber(f));
  }
  if (!FarfieldFits(b.UpperFarfield.size(), b.LowerFarfield.size(), N, present))
    r.Damaged(line, "a farfield of " + std::to_string(b.UpperFarfield.size()) + " values above and " +
                        std::to_string(b.LowerFarfield.size()) + " below the column fits no farfield of " +
                        std::to_string(N) + (N == 1 ? " node" : " nodes"));
  return b;
}

// The Mg numbers of the iteration-0 profiles, worked out before anything is
// stored so that a failure leaves the model untouched.
void PrepareProfiles(SavedBlock& b, const SpeciesTable& sp) {
  const int N = b.N;
  for (auto* a : {&b.MgBulk, &b.MgLiq, &b.MgSolid}) a->Resize(Bounds(1, N));
  for (int n = 1; n <= N; ++n) {
    b.MgBulk(n) = MgNumberOf(b.BulkOxide(n, kMgO), b.BulkOxide(n, kFeO), sp.OxideMW);
    b.MgLiq(n) = MgNumberOf(b.LiqOxide(n, kMgO), b.LiqOxide(n, kFeO), sp.OxideMW);
    b.MgSolid(n) = MgNumberOf(b.SolidOxide(n, kMgO), b.SolidOxide(n, kFeO), sp.OxideMW);
  }
}

// --- storing a block -------------------------------------------------------------------

template <class A>
bool Nodes1(const A& a, int N, int lower = 1) {
  return !a.Empty() && a.Lower() == lower && a.Upper() == N;
}
template <class A>
bool Nodes2(const A& a, int N, int lo2, int hi2) {
  return !a.Empty() && a.Lower(1) == 1 && a.Upper(1) == N && a.Lower(2) == lo2 && a.Upper(2) == hi2;
}

// Whether every per-node array a block is stored into is sized for N nodes.
bool SizedFor(const Model& m, int N) {
  const ColumnState& c = m.col;
  const InitProfile& i = m.init;
  bool ok = Nodes2(m.nodes.Xstable, N, 0, kSolutionSize) && Nodes2(m.nodes.PhaseList, N, 0, kMaxAssemblage) &&
            Nodes1(m.nodes.PhaseCount, N) && Nodes1(c.FLiq, N, 0) && c.GasCompMass.Lower(1) == 1 &&
            c.GasCompMass.Upper(1) == N;
  for (const auto* a : {&c.BulkOxide, &c.LiqOxide, &c.SolidOxide, &i.InitLiqOxide, &i.InitSolidOxide})
    ok = ok && Nodes2(*a, N, 1, kNumOxides);
  for (const auto* a : {&c.PhaseMass, &i.InitPhaseMass}) ok = ok && Nodes2(*a, N, 1, kNumSlots);
  for (const auto* a : {&c.TraceGas, &i.InitTraceLiq, &i.InitTraceSolid, &i.InitTraceGas})
    ok = ok && Nodes2(*a, N, 1, kNumTrace);
  ok = ok && Nodes2(c.PhaseComp, N, 1, kNumCompIndex);
  for (const auto* a : {&c.LiqViscosity,     &c.LiqDensity,     &c.SolidDensity,
                        &c.Pressure,         &c.STotal,         &c.SLiq,
                        &c.SSolid,           &c.CpBulk,         &c.SGas,
                        &c.RhoGas,           &c.MassGas,        &c.MassSolid,
                        &c.MassLiq,          &c.LogFO2,         &c.GridPoint,
                        &c.VSolid,           &c.VLiquid,        &i.InitFLiq,
                        &i.InitLiqViscosity, &i.InitLiqDensity, &i.InitSolidDensity,
                        &i.InitSLiq,         &i.InitSSolid,     &i.InitSTotal,
                        &i.InitMassGas,      &i.InitLogFO2,     &i.InitMgBulk,
                        &i.InitMgLiq,        &i.InitMgSolid})
    ok = ok && Nodes1(*a, N);
  return ok;
}

// Temperature takes the column and the farfield of the block; when the
// block's farfield has another shape, both temperature arrays take that
// shape (InitialTemperature keeps its column values, its farfield becomes
// the block's).
void StoreTemperature(ColumnState& c, const SavedBlock& b) {
  const int N = b.N;
  const int lb = 1 - static_cast<int>(b.LowerFarfield.size());
  const int ub = N + static_cast<int>(b.UpperFarfield.size());
  const auto fits = [&](const Array1<double>& t) { return Nodes1(t, ub, lb); };
  const auto farfield = [&](Array1<double>& t) {
    for (std::size_t i = 0; i < b.UpperFarfield.size(); ++i)
      t(N + 1 + static_cast<int>(i)) = b.UpperFarfield[i];
    for (std::size_t i = 0; i < b.LowerFarfield.size(); ++i) t(-static_cast<int>(i)) = b.LowerFarfield[i];
  };
  if (!fits(c.Temperature)) c.Temperature.Resize(Bounds(lb, ub));
  for (int n = 1; n <= N; ++n) c.Temperature(n) = b.Props(n, kPropTemperature);
  farfield(c.Temperature);
  if (!fits(c.InitialTemperature)) {
    Array1<double> ti(Bounds(lb, ub));
    for (int n = 1; n <= N; ++n)
      if (c.InitialTemperature.InBounds(n)) ti(n) = c.InitialTemperature(n);
    farfield(ti);
    c.InitialTemperature = std::move(ti);
  }
}

// Stores a block that was read whole; nothing here can fail.
void StoreBlock(Model& m, const SavedBlock& b, const FarfieldFields& ff, bool profiles) {
  ColumnState& c = m.col;
  RunVariables& r = m.run;
  NodeAssemblage& a = m.nodes;
  const int N = b.N;
  if (N != c.NumNodes || !SizedFor(m, N)) {
    c.NumNodes = N;
    DimensionArrays(c, a, m.init, r, m.db.phases.NumEndMembers(kGasPhase), ff);
  }
  r.Iteration = b.Iteration;
  m.settings.boundary.PressureTop = b.PressureTop;
  c.NodeSpacing = b.NodeSpacing;
  r.TotalTime = b.TotalTime;
  c.ColumnLength = N * c.NodeSpacing;
  m.host().SetLengthLabel(FormatNumber(c.ColumnLength / 100, "fixed"));

  const int gas = std::min(b.NumGas, c.GasCompMass.Upper(2));
  for (int n = 1; n <= N; ++n) {
    a.PhaseCount(n) = b.PhaseCount(n);
    for (int j = 1; j <= kMaxAssemblage; ++j) a.PhaseList(n, j) = b.PhaseList(n, j);
    for (int j = 1; j <= kSolutionSize; ++j) a.Xstable(n, j) = b.Xstable(n, j);
    for (int k = 1; k <= kNumOxides; ++k) {
      c.BulkOxide(n, k) = b.BulkOxide(n, k);
      c.LiqOxide(n, k) = b.LiqOxide(n, k);
      c.SolidOxide(n, k) = b.SolidOxide(n, k);
    }
    for (int j = 1; j <= kNumSlots; ++j) c.PhaseMass(n, j) = b.PhaseMass(n, j);
    for (int j = 1; j <= kNumCompIndex; ++j) c.PhaseComp(n, j) = b.PhaseComp(n, j);
    for (int j = 1; j <= c.GasCompMass.Upper(2); ++j)
      c.GasCompMass(n, j) = j <= gas ? b.GasCompMass(n, j) : 0.0;
    for (int e = 1; e <= kNumTrace; ++e) {
      c.TraceLiq(n, e) = b.TraceLiq(n, e);
      c.TraceSolid(n, e) = b.TraceSolid(n, e);
      c.TraceGas(n, e) = b.TraceGas(n, e);
      c.TraceBulk(n, e) = b.TraceBulk(n, e);
    }
    c.LiqViscosity(n) = b.Props(n, kPropLiqViscosity);
    c.LiqDensity(n) = b.Props(n, kPropLiqDensity);
    c.SolidDensity(n) = b.Props(n, kPropSolidDensity);
    c.Pressure(n) = b.Props(n, kPropPressure);
    c.FLiq(n) = b.Props(n, kPropFLiq);
    c.STotal(n) = b.Props(n, kPropSTotal);
    c.SLiq(n) = b.Props(n, kPropSLiq);
    c.SSolid(n) = b.Props(n, kPropSSolid);
    c.CpBulk(n) = b.Props(n, kPropCpBulk);
    c.SGas(n) = b.Props(n, kPropSGas);
    c.RhoGas(n) = b.Props(n, kPropRhoGas);
    c.MassGas(n) = b.Props(n, kPropMassGas);
    c.MassSolid(n) = b.Props(n, kPropMassSolid);
    c.MassLiq(n) = b.Props(n, kPropMassLiq);
    c.LogFO2(n) = b.Props(n, kPropLogFO2);
    c.GridPoint(n) = b.Grid(n, 1);
    c.VSolid(n) = b.Grid(n, 2);
    c.VLiquid(n) = b.Grid(n, 3);
  }
  for (int j = 1; j <= kNumSlots; ++j) c.PhaseOrder(j) = b.PhaseOrder(j);
  StoreTemperature(c, b);

  r.BottomNode = b.BottomNode;
  c.TopNode = b.TopNode;
  c.PileTop = b.PileTop;
  r.TopNode0 = b.TopNode0;
  r.PileTop0 = b.PileTop0;
  r.InitTop = b.InitTop;
  r.TopNodeEntropy = b.TopNodeEntropy;

  if (!profiles) return;
  InitProfile& i = m.init;
  for (int n = 1; n <= N; ++n) {
    i.InitFLiq(n) = c.FLiq(n);
    i.InitLiqViscosity(n) = c.LiqViscosity(n);
    i.InitLiqDensity(n) = c.LiqDensity(n);
    i.InitSolidDensity(n) = c.SolidDensity(n);
    i.InitSLiq(n) = c.SLiq(n);
    i.InitSSolid(n) = c.SSolid(n);
    i.InitSTotal(n) = c.STotal(n);
    i.InitMassGas(n) = c.MassGas(n);
    i.InitLogFO2(n) = c.LogFO2(n);
    for (int k = 1; k <= kNumOxides; ++k) {
      i.InitLiqOxide(n, k) = c.LiqOxide(n, k);
      i.InitSolidOxide(n, k) = c.SolidOxide(n, k);
    }
    for (int e = 1; e <= kNumTrace; ++e) {
      i.InitTraceSolid(n, e) = c.TraceSolid(n, e);
      i.InitTraceLiq(n, e) = c.TraceLiq(n, e);
      i.InitTraceGas(n, e) = c.TraceGas(n, e);
    }
    for (int j = 1; j <= kNumSlots; ++j) i.InitPhaseMass(n, j) = c.PhaseMass(n, j);
    i.InitMgBulk(n) = b.MgBulk(n);
    i.InitMgLiq(n) = b.MgLiq(n);
    i.InitMgSolid(n) = b.MgSolid(n);
  }
}

}  // namespace

std::string IterationBlockText(const Model& m) {
  const ColumnState& c = m.col;
  const RunVariables& r = m.run;
  const NodeAssemblage& a = m.nodes;
  const int N = c.NumNodes;
  if (!ValidNodeCount(N))
    throw ModelError("The column has " + std::to_string(N) + " nodes; only a column of 1 to " +
                     std::to_string(kMaxNodes) + " nodes can be saved.");
  LineWriter w;
  w.Line(std::string(kHeadingStart) + Gen(r.Iteration));
  w.Line(Fmt(m.settings.boundary.PressureTop, "Fixed"));
  w.Item(Prn(N)).Item(",").Zone().Item(Fmt(c.NodeSpacing, "Fixed")).Item(",").Zone();
  w.Item(Fmt(r.TotalTime, "Fixed")).EndLine();

  w.Line("Node PhaseCount Phaselist and Xstable:");
  for (int n = 1; n <= N; ++n) {
    ListLine(w, -1, kMaxAssemblage + kSolutionSize, [&](int j) {
      if (j == -1) return Gen(n);
      if (j == 0) return Gen(a.PhaseCount(n));
      if (j <= kMaxAssemblage) return Gen(a.PhaseList(n, j));
      return Gen(a.Xstable(n, j - kMaxAssemblage));
    });
  }

  const auto rows = [&](const char* heading, const Array2<double>& arr, int cols,
                        const std::function<std::string(double)>& form) {
    w.Line(heading);
    for (int n = 1; n <= N; ++n) ListLine(w, 1, cols, [&](int j) { return form(arr(n, j)); });
  };
  const auto fmt = [](const char* pattern) { return [pattern](double v) { return Fmt(v, pattern); }; };

  rows("Bulk Oxides wt %", c.BulkOxide, kNumOxides, fmt("##.00000"));
  rows("Liquid oxides wt %", c.LiqOxide, kNumOxides, fmt("##.00000"));
  rows("Bulk solids wt %", c.SolidOxide, kNumOxides, fmt("##.00000"));
  w.Line("Phase order");
  ListLine(w, 1, kNumSlots, [&](int j) { return Prn(c.PhaseOrder(j)); });
  rows("Cumulative mass of stable phases:", c.PhaseMass, kNumSlots, fmt("0.00000000"));
  rows("Composition of stable phases:", c.PhaseComp, kNumCompIndex, fmt("0.00000000"));
  rows("Mass of Gas Components :", c.GasCompMass, m.db.phases.NumEndMembers(kGasPhase), fmt("0.00000000"));
  rows("Trace Liquid:", c.TraceLiq, kNumTrace, Prn);
  rows("Trace Solid:", c.TraceSolid, kNumTrace, Prn);
  rows("Trace Gas:", c.TraceGas, kNumTrace, Prn);
  rows("Trace Bulk:", c.TraceBulk, kNumTrace, Prn);

  w.Line(kPropertyHeader);
  for (int n = 1; n <= N; ++n) {
    const std::pair<double, const char*> props[kNumProps] = {
        {c.LiqViscosity(n), "fixed"},        {c.LiqDensity(n), "##.000000000"},
        {c.SolidDensity(n), "##.000000000"}, {c.Temperature(n), "####.0000000"},
        {c.Pressure(n), "####.000000"},      {c.FLiq(n), "0.00000000"},
        {c.STotal(n), "####.000000"},        {c.SLiq(n), "####.000000"},
        {c.SSolid(n), "####.000000"},        {c.CpBulk(n), "fixed"},
        {c.SGas(n), "####.000000"},          {c.RhoGas(n), "###.00000"},
        {c.MassGas(n), "###.00000"},         {c.MassSolid(n), "###.0000"},
        {c.MassLiq(n), "###.00000"},         {c.LogFO2(n), "fixed"}};
    ListLine(w, 0, kNumProps - 1, [&](int j) {
      const auto& p = props[static_cast<std::size_t>(j)];
      return Fmt(p.first, p.second);
    });
  }

  w.Item("BottomNode , ").Item(Prn(r.BottomNode)).EndLine();
  w.Item("TopNode    , ").Item(Prn(c.TopNode)).EndLine();
  w.Item("Pile top   , ").Item(Prn(c.PileTop)).EndLine();
  w.Item("TopNode(0) , ").Item(Prn(r.TopNode0)).EndLine();
  w.Item("Pile top(0), ").Item(Prn(r.PileTop0)).EndLine();
  w.Item("InitTop(t) , ").Item(Prn(r.InitTop)).EndLine();
  w.EndLine();

  w.Line("Grid point      V(solid)        V(liquid)");
  for (int n = 1; n <= N; ++n) {
    w.Item(Fmt(c.GridPoint(n), "fixed")).Item(", ").Item(Fmt(c.VSolid(n), "scientific")).Item(", ");
    w.Item(Fmt(c.VLiquid(n), "scientific")).EndLine();
  }
  w.EndLine();
  w.Line(Fmt(r.TopNodeEntropy, "fixed"));

  // The farfield: above the column upward from N + 1, below it downward from 0.
  const Array1<double>& T = c.Temperature;
  std::vector<double> upper, lower;
  for (int i = N + 1; i <= T.Upper(); ++i) upper.push_back(T(i));
  for (int i = 0; i >= T.Lower() && !T.Empty(); --i) lower.push_back(T(i));
  w.Line(kTopFarfield);
  FarfieldLines(w, upper, N, N);
  w.Line(kBottomFarfield);
  FarfieldLines(w, lower, N + 1, N);
  return w.Take();
}

bool WriteOutput(Model& m, const fs::path& folder, OutputStart start) {
  try {
    const std::string block = IterationBlockText(m);
    const fs::path path = folder / kOutputFileName;
    if (start == OutputStart::NewFile)
      ReplaceFile(path, block);
    else
      AppendToFile(path, block);
    return true;
  } catch (const std::exception& e) {
    m.flags.ErrorFlag = true;
    if (!m.flags.TrapErrors) throw;
    m.host().Beep();
    // A value the block cannot hold points at the inputs; a file that could
    // not be written (a full disk, a folder in its place) names itself and
    // is no fault of theirs.
    const bool value = dynamic_cast<const SysError*>(&e) != nullptr;
    m.host().ShowMessage(FailureText(e, "writing") + (value ? kCheckValues : ""), MessageIcon::Exclamation);
    return false;
  }
}

void ReadOutputIteration(Model& m, const fs::path& folder, const FarfieldFields& farfield,
                         std::int32_t& LastIterationSeen, double& CurrentT, double& CurrentP,
                         std::int32_t& RequestedIteration) {
  const bool nextMode = LastIterationSeen == -1;
  m.flags.ErrorFlag = false;
  try {
    // Read the blocks needed into scratch state: the first one always, then
    // the one asked for. The file is read only up to the block found.
    OutputLines lines(folder / kOutputFileName);
    std::int32_t last = LastIterationSeen;
    std::optional<SavedBlock> first, result;
    while (lines.Has()) {
      if (!IsHeading(lines.Current())) {
        lines.Advance();
        continue;
      }
      const std::int32_t k = HeadingNumber(lines.Current());
      last = k;
      lines.Advance();
      const bool wanted = !first || k == RequestedIteration || (nextMode && k > RequestedIteration);
      if (!wanted) continue;
      SavedBlock b = ParseBlock(lines, k, m.col, first ? std::optional<int>(first->N) : std::nullopt);
      if (!first) {
        PrepareProfiles(b, m.db.species);
        first = std::move(b);
        if (RequestedIteration == 0) break;
      } else {
        result = std::move(b);
        break;
      }
    }

    // Every block needed was read whole: store them.
    const SavedBlock* loaded = nullptr;
    if (first) {
      StoreBlock(m, *first, farfield, true);
      loaded = &*first;
    }
    if (result) {
      StoreBlock(m, *result, farfield, false);
      loaded = &*result;
    }
    if (loaded) {
      CurrentT = m.col.Temperature(loaded->N);
      CurrentP = loaded->PressureTop;
    }
    LastIterationSeen = last;
    if (!result && !(first && RequestedIteration == 0)) {
      m.host().ShowMessage("Iteration not found!\r\nLast iteration is: " + GeneralText(last),
                           MessageIcon::Exclamation);
      RequestedIteration = -1;
      m.flags.ErrorFlag = true;
    }
  } catch (const std::exception& e) {
    m.flags.ErrorFlag = true;
    if (!m.flags.TrapErrors) throw;
    m.host().Beep();
    m.host().ShowMessage(FailureText(e, "opening or reading") + kCheckValues, MessageIcon::Exclamation);
  }
}

std::optional<int> StoredNodeCount(const fs::path& folder) {
  try {
    OutputLines lines(folder / kOutputFileName);
    while (lines.Has() && !IsHeading(lines.Current())) lines.Advance();
    if (!lines.Has()) return std::nullopt;
    BlockReader r(lines, HeadingNumber(lines.Current()));
    lines.Advance();
    r.Values(1);  // the top pressure
    const int line = r.FileLine();
    return r.Whole(r.Values(3)[0], 1, kMaxNodes, "a node count", line);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void CutBackOutputFile(const fs::path& folder, std::int32_t n) {
  const fs::path path = folder / kOutputFileName;
  LineReader lines(path);
  FileReplacement out(path, folder / kOutputCopyName);
  std::string line, kept;
  while (lines.Next(line)) {
    if (IsHeading(line) && HeadingNumberAt(line, lines.LineNumber()) > n) break;
    kept.append(line).append("\r\n");
    if (kept.size() >= LineReader::kMaxLine) {
      out.Write(kept);
      kept.clear();
    }
  }
  out.Write(kept);
  out.Commit();
}

}  // namespace zelvane

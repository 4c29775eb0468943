// A copy of the upper part of the column, to put back when a step fails.
//
// The steps at the top of the crystal pile (settling, drip, mixing) rewrite
// the nodes from the pile-top node up in many small steps. When one of them
// fails half-way, the column is put back as it was at entry: the pile top,
// TopNode, every per-node value of the nodes from a first node up to the
// top (the column values of Temperature among them) and their warm starts.
// Nodes below the first node and the farfield are never touched.
//
// The storage is kept between uses, so after the first use at a given
// column size taking a copy allocates nothing.
#pragma once

#include <vector>

namespace zelvane {

struct ColumnState;
struct NodeAssemblage;

class ColumnSnapshot {
 public:
  // Copies nodes firstNode..NumNodes (firstNode raised to 1 when below it),
  // PileTop and TopNode.
  void Take(const ColumnState& col, const NodeAssemblage& nodes, int firstNode);
  // Puts back what the last Take copied. The column must not have been
  // resized in between.
  void Restore(ColumnState& col, NodeAssemblage& nodes) const;

 private:
  int first_ = 1;
  int last_ = 0;
  double pileTop_ = 0.0;
  int topNode_ = 0;
  std::vector<double> reals_;
  std::vector<int> ints_;
};

}  // namespace zelvane

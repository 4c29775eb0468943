// Arrays with their own index bounds.
//
// The model's arrays are indexed as the physics writes them: nodes from 1,
// the liquid fraction from 0, the temperature profile from -c*N to (c+1)*N.
// BArray keeps a lower and an upper bound per dimension, checks every index
// and raises "Subscript out of range" instead of touching memory it does not
// own. Resizing discards the contents: every element becomes zero.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "state/sys_error.h"

namespace zelvane {

template <class T, int Rank>
class BArray {
  static_assert(Rank >= 1 && Rank <= 3, "BArray supports one to three dimensions");

 public:
  // An array with no elements (as before its first sizing).
  BArray() = default;

  // Bounds as (lower, upper) pairs, one per dimension, inclusive.
  template <class... Pairs>
  explicit BArray(Pairs... bounds) {
    static_assert(sizeof...(Pairs) == Rank, "one bound pair per dimension");
    Resize(bounds...);
  }

  // Rebuilds the array with new bounds; every element becomes T{}.
  // An upper bound below its lower bound gives an empty dimension.
  template <class... Pairs>
  void Resize(Pairs... bounds) {
    static_assert(sizeof...(Pairs) == Rank, "one bound pair per dimension");
    const std::pair<int, int> b[] = {std::pair<int, int>(bounds)...};
    std::size_t total = 1;
    for (int d = 0; d < Rank; ++d) {
      lb_[d] = b[d].first;
      const long long n = static_cast<long long>(b[d].second) - b[d].first + 1;
      ext_[d] = n > 0 ? static_cast<int>(n) : 0;
      total *= static_cast<std::size_t>(ext_[d]);
    }
    data_.assign(total, T{});
  }

  // Drops every element (an array that has no elements).
  void Clear() {
    data_.clear();
    ext_.fill(0);
    lb_.fill(0);
  }

  bool Empty() const { return data_.empty(); }
  std::size_t Size() const { return data_.size(); }
  int Lower(int dim = 1) const { return lb_[dim - 1]; }
  int Upper(int dim = 1) const { return lb_[dim - 1] + ext_[dim - 1] - 1; }
  int Extent(int dim = 1) const { return ext_[dim - 1]; }

  bool InBounds(int i) const requires(Rank == 1) { return Inside(0, i); }
  bool InBounds(int i, int j) const requires(Rank == 2) { return Inside(0, i) && Inside(1, j); }

  T& operator()(int i) requires(Rank == 1) { return data_[Offset(i)]; }
  const T& operator()(int i) const requires(Rank == 1) { return data_[Offset(i)]; }
  T& operator()(int i, int j) requires(Rank == 2) { return data_[Offset(i, j)]; }
  const T& operator()(int i, int j) const requires(Rank == 2) { return data_[Offset(i, j)]; }
  T& operator()(int i, int j, int k) requires(Rank == 3) { return data_[Offset(i, j, k)]; }
  const T& operator()(int i, int j, int k) const requires(Rank == 3) { return data_[Offset(i, j, k)]; }

  void Fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }

  // Contiguous storage, last index fastest (not for bool arrays).
  T* Data() requires(!std::is_same_v<T, bool>) { return data_.data(); }
  const T* Data() const requires(!std::is_same_v<T, bool>) { return data_.data(); }

  bool operator==(const BArray& o) const = default;

 private:
  bool Inside(int d, int i) const { return i >= lb_[d] && static_cast<long long>(i) - lb_[d] < ext_[d]; }
  std::size_t Index(int d, int i) const {
    if (!Inside(d, i)) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
    return static_cast<std::size_t>(i - lb_[d]);
  }
  std::size_t Offset(int i) const { return Index(0, i); }
  std::size_t Offset(int i, int j) const {
    return Index(0, i) * static_cast<std::size_t>(ext_[1]) + Index(1, j);
  }
  std::size_t Offset(int i, int j, int k) const {
    return (Index(0, i) * static_cast<std::size_t>(ext_[1]) + Index(1, j)) *
               static_cast<std::size_t>(ext_[2]) +
           Index(2, k);
  }

  std::array<int, Rank> lb_{};
  std::array<int, Rank> ext_{};
  // std::vector<bool> packs bits and hands out proxies, not bool&; a deque
  // keeps real bools.
  std::conditional_t<std::is_same_v<T, bool>, std::deque<bool>, std::vector<T>> data_;
};

template <class T>
using Array1 = BArray<T, 1>;
template <class T>
using Array2 = BArray<T, 2>;
template <class T>
using Array3 = BArray<T, 3>;

// Bound pair helper so that sizes read as in the formulas: Arr(1, N).
inline std::pair<int, int> Bounds(int lower, int upper) { return {lower, upper}; }

}  // namespace zelvane

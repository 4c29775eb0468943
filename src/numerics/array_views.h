// Element access for the inner loops of the numerical kernels.
//
// A kernel checks once that an array holds every index it will use and then
// reaches the elements through a direct view (a pointer, no check per
// element); arrays of any other shape go through a checked view, which uses
// the array's own checks, so that a bad index still fails where it is used.
// A kernel written once over a view type serves both.
#pragma once

#include <cstddef>

#include "state/bounded_array.h"

namespace zelvane::views {

// Whether a holds the elements (1, 1) .. (rows, cols), or 1 .. n, and so
// every element in between.
template <class T>
bool Holds(const Array2<T>& a, int rows, int cols) {
  return a.InBounds(1, 1) && a.InBounds(rows, cols);
}
template <class T>
bool Holds(const Array1<T>& a, int n) {
  return a.InBounds(1) && a.InBounds(n);
}

template <class T>
struct CheckedMatrix {
  Array2<T>& a;
  T& operator()(int i, int j) const { return a(i, j); }
};
template <class T>
struct CheckedVector {
  Array1<T>& a;
  T& operator()(int i) const { return a(i); }
};

// Only for an array that holds (1, 1) and every element it is asked for.
template <class T>
struct DirectMatrix {
  explicit DirectMatrix(Array2<T>& a) : p(&a(1, 1)), ld(a.Extent(2)) {}
  T& operator()(int i, int j) const { return p[(i - 1) * ld + (j - 1)]; }
  T* p;
  std::ptrdiff_t ld;
};
// Only for an array that holds 1 and every element it is asked for.
template <class T>
struct DirectVector {
  explicit DirectVector(Array1<T>& a) : p(&a(1)) {}
  T& operator()(int i) const { return p[i - 1]; }
  T* p;
};

}  // namespace zelvane::views

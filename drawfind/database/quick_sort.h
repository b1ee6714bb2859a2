// The in-place quicksort of record pointer arrays: ranges of 32 or fewer entries are finished by
// insertion sort; larger ranges take the median of first, middle and last as the pivot, partition
// with the pivot's position tracked, skip entries equal to the pivot on both sides, push the
// larger part on an explicit stack and go on with the smaller. Not stable.
#pragma once

#include <cstddef>
#include <utility>

namespace drawfind {

// compare(a, b) returns negative, 0 or positive.
template <typename T, typename Compare>
void QuickSort(T* items, size_t count, const Compare& compare) {
  constexpr size_t kCutoff = 32;
  if (count < 2) return;
  // Signed indexes: the skip over equal entries may step one below the range.
  using Index = std::ptrdiff_t;
  struct Range {
    Index lo, hi;  // inclusive
  };
  Range stack[8 * sizeof(size_t)];
  size_t depth = 0;
  Index lo = 0, hi = static_cast<Index>(count) - 1;
  for (;;) {
    size_t size = static_cast<size_t>(hi - lo + 1);
    if (size <= kCutoff) {
      for (Index i = lo + 1; i <= hi; ++i) {
        T value = items[i];
        Index j = i;
        while (j > lo && compare(items[j - 1], value) > 0) {
          items[j] = items[j - 1];
          --j;
        }
        items[j] = value;
      }
    } else {
      Index mid = lo + static_cast<Index>(size / 2);
      if (compare(items[lo], items[mid]) > 0) std::swap(items[lo], items[mid]);
      if (compare(items[lo], items[hi]) > 0) std::swap(items[lo], items[hi]);
      if (compare(items[mid], items[hi]) > 0) std::swap(items[mid], items[hi]);
      // Invariants: items[lo..left] <= pivot, items[right..hi] > pivot; the pivot moves with
      // the swaps and its position is followed in `mid`.
      Index left = lo, right = hi + 1;
      for (;;) {
        if (mid > left) {
          do ++left;
          while (left < mid && compare(items[left], items[mid]) <= 0);
        }
        if (mid <= left) {
          do ++left;
          while (left <= hi && compare(items[left], items[mid]) <= 0);
        }
        do --right;
        while (right > mid && compare(items[right], items[mid]) > 0);
        if (right < left) break;
        std::swap(items[left], items[right]);
        if (mid == right) mid = left;
      }
      // Entries equal to the pivot next to it need no further sorting.
      ++right;
      if (mid < right) {
        do --right;
        while (right > mid && compare(items[right], items[mid]) == 0);
      }
      if (mid >= right) {
        do --right;
        while (right > lo && compare(items[right], items[mid]) == 0);
      }
      // Parts: [lo, right] and [left, hi].
      bool lowerPart = lo < right, upperPart = left < hi;
      if (right - lo >= hi - left) {
        if (lowerPart) stack[depth++] = {lo, right};
        if (upperPart) {
          lo = left;
          continue;
        }
      } else {
        if (upperPart) stack[depth++] = {left, hi};
        if (lowerPart) {
          hi = right;
          continue;
        }
      }
    }
    if (depth == 0) return;
    --depth;
    lo = stack[depth].lo;
    hi = stack[depth].hi;
  }
}

}  // namespace drawfind

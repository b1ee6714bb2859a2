#pragma once
// GDI+ headers use min and max, which NOMINMAX keeps out of <windows.h>.
#include <windows.h>
// Lean Windows headers leave out the COM types GDI+ declares with.
#include <objidl.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

// The length of (x, y) rounded up: |y| when x is 0, |x| when y is 0, else the
// smallest r not below the larger magnitude with r * r >= x * x + y * y.
#pragma once
#include <windows.h>

namespace mono {
LONG IntHypot(LONG x, LONG y);
}

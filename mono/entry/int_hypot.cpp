// The integer length of a vector, rounded up, as the journal and the device
// fonts measure sizes through a font transform.
#include "int_hypot.h"

#include <cmath>
#include <cstdlib>

namespace mono {

LONG IntHypot(LONG x, LONG y) {
    const long long ax = std::llabs(x), ay = std::llabs(y);
    if (ax == 0) return static_cast<LONG>(ay);
    if (ay == 0) return static_cast<LONG>(ax);
    const long long want = ax * ax + ay * ay, m = ax > ay ? ax : ay;
    // Start near the root and settle on the smallest r >= m with r * r >= want.
    long long r = static_cast<long long>(std::sqrt(static_cast<double>(want)));
    if (r < m) r = m;
    while (r > m && (r - 1) * (r - 1) >= want) --r;
    while (r * r < want) ++r;
    return static_cast<LONG>(r);
}

}  // namespace mono

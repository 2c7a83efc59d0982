// NT 4.0 build: the document sheet's mailbox mask from the user's registry
// values (common/mailbox_user), and the small text helpers of this build.
#include <cstdint>
#include <cstring>
#include <string>
#include "nt40.h"
#include "pages/services.h"

DWORD NVMailboxMaskFromUser(HANDLE hPrinter, const NVDeviceProperty* prop) {
    const LONG n = NVRegGetOldMailBoxNo(hPrinter);
    if (n == -1) {
        const LONG mask = NVRegGetMailBoxNumFlag(hPrinter);
        return mask == -1 ? prop->MultibinBins : DWORD(mask);
    }
    return NVOldMailBoxMask(DWORD(n), prop->MultibinBins);
}

int NVMemcmp(const void* a, const void* b, DWORD n) { return std::memcmp(a, b, n) == 0 ? 0 : -1; }

int NVStrncmp(LPCSTR a, LPCSTR b, DWORD n) {
    for (DWORD i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return 1;
        if (!a[i])
            return 0;
    }
    return 0;
}

LONG NVatol(LPCSTR text) {
    // Long texts wrap around as 32-bit numbers do rather than overflow.
    uint32_t sum = 0, place = 1;
    for (size_t i = std::strlen(text); i-- > 0; place *= 10u) {
        if (NVIsDigit(text[i]))
            sum += uint32_t(text[i] - '0') * place;
        else if (text[i] == '-')
            sum = 0u - sum;
    }
    return LONG(int32_t(sum));
}

int NVIsDigit(int c) { return c >= '0' && c <= '9' ? 1 : 0; }

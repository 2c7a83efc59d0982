/*
 * Maps a printer status code to a pair of a status class and a notification class, plus a small
 * display state. A switch handles single codes, and a range check covers the other 2000s.
 */
#include "status_class.h"

namespace statmon {

StatusClass StatusCodeToClass(int code) {
    switch (code) {
    case 0: return {11, 11};
    case 10: return {12, 12};
    case 100: return {14, 14};
    case 1000: case 1003: case 1004: case 1005: case 1006: case 1007: case 1008: case 1011: case 1012:
        return {1, 1};
    case 1001: return {2, 2};
    case 1002: case 1009: case 1010: return {999, 999};
    case 1013: return {12, 2};
    case 2001: return {7, 7};
    case 4001: return {8, 12};
    case 4002: return {6, 12};
    case 4008: case 4009: case 4012: return {5, 12};
    case 4010: return {3, 12};
    default: break;
    }
    // 2001 is caught by the switch, so for example 2500 gives {13, 13}, while 3000 falls through
    // to {12, 12}.
    if (code >= 2000 && code <= 2999) return {13, 13};
    return {12, 12};
}

int StatusItemState(int code) {
    if (code == 2001) return 1;
    if (code == 4001) return -1;
    return 2;
}

}  // namespace statmon

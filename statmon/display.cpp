/*
 * Maps a status code to the message id and picture type the monitor shows. A failed query or code
 * 0 becomes code 100 or 0, depending on enableGetStatusErr, always with picture 7. The message id
 * comes from that final code.
 */
#include "display.h"

namespace statmon {

static int PictureFor(int code) {
    switch (code) {
    case 10: return 8;
    case 100: return 7;
    case 2001: case 4001: return 6;
    case 4002: return 3;
    case 4008: case 4012: return 4;
    case 4009: return 5;
    case 4010: return 2;
    case 1001: case 1013: return 8;
    default: break;
    }
    // These ranges are reached only after the switch, so 1001 and 1013 keep picture 8 while other
    // 1xxx codes get 1.
    if (code >= 1000 && code <= 1999) return 1;
    if (code >= 2000 && code <= 2999) return 9;
    return 8;
}

static int MessageFor(int code) {
    if (code == 0) return 2002;
    if (code == 10) return 2003;
    if (code == 100) return 2103;
    // For example, code 4002 gives message 6002.
    if (code >= 1000 && code <= 4999) return code + 2000;
    if (code >= 6000 && code <= 6999) return 8000;
    return 2101;
}

StatusDisplay DisplayFor(bool failed, int code, int enableGetStatusErr) {
    StatusDisplay d;
    if (failed || code == 0) {
        d.code = enableGetStatusErr > 0 ? 100 : 0;
        d.pictureType = 7;
    } else {
        d.code = code;
        d.pictureType = PictureFor(code);
    }
    d.messageId = MessageFor(d.code);
    return d;
}

}  // namespace statmon

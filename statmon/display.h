// How the monitor turns a status code into what the user sees: the message
// id of the status text and the type of the status picture.
#pragma once

namespace statmon {

struct StatusDisplay {
    int code;         // the display code after failures are mapped
    int messageId;    // string of the caller's resource library
    int pictureType;  // 1 to 9
};

// failed: the query failed; enableGetStatusErr as the model profile says.
StatusDisplay DisplayFor(bool failed, int code, int enableGetStatusErr);

}  // namespace statmon

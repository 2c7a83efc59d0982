// What a printer status code means to the monitor: the status class handed
// to the outside programs and the notification class behind it.
#pragma once

namespace statmon {

struct StatusClass {
    int stNum;
    int notifyClass;
};

StatusClass StatusCodeToClass(int code);

// Display state of a status item: 1 for 2001, -1 for 4001, else 2.
int StatusItemState(int code);

}  // namespace statmon

#pragma once

namespace quorin::platform {

// The message::GetMinMaxInfo record: the procedure may change the tracking sizes, which bound
// the window's size whoever changes it (the program or the user through the window manager).
struct MinMaxInfo {
    int minTrackWidth = 1;
    int minTrackHeight = 1;
    int maxTrackWidth = 32767;
    int maxTrackHeight = 32767;
};

} // namespace quorin::platform

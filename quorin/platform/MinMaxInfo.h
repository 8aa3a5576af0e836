#pragma once

#include "quorin/Export.h"

namespace quorin::platform {

// The message::GetMinMaxInfo record: the procedure may change the tracking sizes, which bound
// the window's size whoever changes it (the program or the user through the window manager).
struct QUORIN_EXPORT MinMaxInfo {
    // The smallest and the largest outer size the user may drag the window to.
    int minTrackWidth = 1;
    int minTrackHeight = 1;
    int maxTrackWidth = 32767;
    int maxTrackHeight = 32767;
};

} // namespace quorin::platform

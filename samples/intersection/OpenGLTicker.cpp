#include "samples/intersection/OpenGLTicker.h"

#include "samples/intersection/TestView.h"

namespace quorin::intersection {

OpenGLTicker::OpenGLTicker(TestView* view) noexcept : view(view) {}

OpenGLTicker::~OpenGLTicker() {
    // The base destructor would stop the thread only after this part is gone.
    stop();
}

void OpenGLTicker::tick() {
    // A tick before the view's child window exists, or after it went, asks for nothing: the
    // next tick after the window opens paints.
    view->invalidate();
}

} // namespace quorin::intersection

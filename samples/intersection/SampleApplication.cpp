#include "samples/intersection/SampleApplication.h"

#include "quorin/gui/View.h"
#include "quorin/object/Ref.h"
#include "samples/intersection/InterfaceFont.h"
#include "samples/intersection/MainWindow.h"
#include "samples/intersection/OpenGLTicker.h"
#include "samples/intersection/TestView.h"

#include <cstdio>

namespace quorin::intersection {

SampleApplication::SampleApplication() = default;

SampleApplication::~SampleApplication() {
    takeDown();
}

bool SampleApplication::onStart() {
    window = new MainWindow();
    view =
        new TestView(graphics::Rect{0.0f, 0.0f, MainWindow::InitialSize, MainWindow::InitialSize});
    // The view keeps its own reference; this one goes at the end of onStart(), however it ends.
    const auto font = object::make<InterfaceFont>();
    view->setFontSource(font.get());
    // Follows the window's client area on every side.
    view->setAutoresizeMask(gui::View::AnchorLeft | gui::View::AnchorRight | gui::View::AnchorTop |
                            gui::View::AnchorBottom);
    window->addView(view);
    if (!window->show()) {
        std::fputs("intersection: cannot open the main window (no display can be reached; on "
                   "X11, is an X server running and is DISPLAY set?)\n",
                   stderr);
        takeDown();
        return false;
    }
    ticker = new OpenGLTicker(view);
    ticker->setPeriod(OpenGLTicker::RepaintPeriod);
    ticker->start();
    // The window's thread now waits for the OpenGL driver to load and list its configurations,
    // tens of milliseconds before the view is set up and wants its font.
    font->loadAhead();
    return true;
}

bool SampleApplication::onQuit() {
    takeDown();
    return true;
}

void SampleApplication::takeDown() {
    // The ticker names the view's child window until it stops; hiding the window detaches
    // the view and ends the window's thread.
    if (ticker != nullptr) {
        ticker->stop();
    }
    if (window != nullptr) {
        window->hide();
    }
    if (ticker != nullptr) {
        ticker->release();
        ticker = nullptr;
    }
    if (window != nullptr) {
        window->release();
        window = nullptr;
    }
    if (view != nullptr) {
        view->release();
        view = nullptr;
    }
}

} // namespace quorin::intersection

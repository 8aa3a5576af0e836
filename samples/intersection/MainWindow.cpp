/*
 * Sets up the window's title and sizes, and turns a close request into a Quit message.
 */
#include "samples/intersection/MainWindow.h"

#include "quorin/application/Application.h"
#include "quorin/application/Message.h"

namespace quorin::intersection {

MainWindow::MainWindow() {
    setTitle(Title);
    setSize(gui::Size{InitialSize, InitialSize});
    minimumSize = gui::Size{SmallestSize, SmallestSize};
}

MainWindow::~MainWindow() {
    hide();
}

bool MainWindow::closeRequested() {
    // With no current application nothing is posted, yet the answer is the same.
    if (application::Application* program = application::Application::current()) {
        application::Messenger::post(program, application::Message::Quit);
    }
    return true;
}

} // namespace quorin::intersection

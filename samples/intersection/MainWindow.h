#pragma once

#include "quorin/gui/Window.h"

namespace quorin::intersection {

// The program's top-level window, titled "Quorin", 300 x 300 and never smaller than
// 256 x 256. Its close box ends the program: the application takes the window down when it
// quits.
class MainWindow : public gui::Window {
    QUORIN_CLASS_PATH(Window, "MainWindow")

public:
    static constexpr const char* Title = "Quorin";
    static constexpr float InitialSize = 300.0f;
    static constexpr float SmallestSize = 256.0f;

    MainWindow();
    // The window's thread may call the hooks of this class until hide() has stopped it.
    ~MainWindow() override;

    // Asks the application to quit; the window stays open until it hides it.
    bool closeRequested() override;
};

} // namespace quorin::intersection

#pragma once

#include "quorin/application/Application.h"

namespace quorin::intersection {

class MainWindow;
class OpenGLTicker;
class TestView;

// The intersection test's application: it opens the main window with its drawing view and
// starts the redraw ticker when it starts, and takes them down again when it quits.
class SampleApplication : public application::Application {
    QUORIN_CLASS_PATH(Application, "SampleApplication")

public:
    SampleApplication();
    // Takes down what a run left standing (a run that ended without the quit message).
    ~SampleApplication() override;

    // False when the main window cannot be opened (no display): the loop would wait for a
    // close that can never come.
    bool onStart() override;
    bool onQuit() override;

    // Null before onStart() and after onQuit().
    MainWindow* getWindow() const noexcept { return window; }
    TestView* getView() const noexcept { return view; }
    OpenGLTicker* getTicker() const noexcept { return ticker; }

private:
    void takeDown();

    MainWindow* window = nullptr;
    TestView* view = nullptr;
    OpenGLTicker* ticker = nullptr;
};

} // namespace quorin::intersection

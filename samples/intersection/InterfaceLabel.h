#pragma once

#include "quorin/gui3d/StringView.h"
#include "samples/intersection/Label.h"

namespace quorin::intersection {

// Hands the report of the intersecting pairs to a text label of the interface.
class InterfaceLabel : public Label {
    QUORIN_CLASS_PATH(Label, "InterfaceLabel")

public:
    // The view is not held; unbind it (null) before it goes.
    void bind(gui3d::StringView* target) noexcept { view = target; }
    gui3d::StringView* getView() const noexcept { return view; }

    void setText(const char* text) override {
        if (view != nullptr) {
            view->setText(text);
        }
    }

private:
    gui3d::StringView* view = nullptr;
};

} // namespace quorin::intersection

// The FreeType library and the font lock exist before the objects of later start-up steps are
// built, and until after they are destroyed: a factory works from their constructors and
// destructors.
#include "quorin/freetype/FontFactory.h"
#include "quorin/object/Startup.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool usable() {
    try {
        quorin::freetype::FontFactory factory;
        factory.setDirectory("/nonexistent-quorin-fonts");
        return factory.getFonts().isEmpty();
    } catch (...) {
        return false;
    }
}

struct LaterStep {
    bool built = usable();
    ~LaterStep() {
        if (!usable()) {
            std::fputs("no FreeType while the objects of later steps are destroyed\n", stderr);
            std::_Exit(1);
        }
    }
};

LaterStep later QUORIN_STARTUP(QUORIN_STARTUP_STANDARD_STREAMS);

} // namespace

int main() {
    if (!later.built) {
        std::fputs("no FreeType while the objects of later steps are built\n", stderr);
        return 1;
    }
    return 0;
}

// The intersection test: a cube, an axis-aligned box and an oriented box, placed at random
// by the buttons, with the intersecting pairs listed below them.

#include "quorin/object/Ref.h"
#include "samples/intersection/SampleApplication.h"

int main() {
    // Released when main() returns, after the loop has ended.
    const auto program = quorin::object::make<quorin::intersection::SampleApplication>();
    const bool ran = program->run();
    // The loop ends only on the quit message; anything else means the program could not start.
    return ran ? 0 : 1;
}

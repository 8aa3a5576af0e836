#pragma once

// The process-wide objects, in the order they are created before main() runs. They are
// destroyed in the reverse order after main() returns. This list is the one place that order
// is written down: each object's definition carries QUORIN_STARTUP(<its step>), whatever
// library or program it lives in, and the toolchain runs the constructors by step.
//
//   1. the scene's three materials (the intersection program)
//   2. the program's three uniform random ranges
//   3. the registry of rendering contexts and its mutex
//   4. the message-parameter pool, the message pool and the mutex that guards both
//   5. the registry of threads and its mutex
//   6. the thread-local slot of the current thread, then the adoption of the main thread
//   7. the FreeType library handle, then the font lock
//   8. the standard input, output and error streams
//
// Within one step, objects defined in one file are created in the order of their definitions.

#define QUORIN_STARTUP_SCENE_MATERIALS 1001
#define QUORIN_STARTUP_RANDOM_RANGES 1002
#define QUORIN_STARTUP_CONTEXT_REGISTRY 1003
#define QUORIN_STARTUP_MESSAGE_POOLS 1004
#define QUORIN_STARTUP_THREAD_REGISTRY 1005
#define QUORIN_STARTUP_CURRENT_THREAD 1006
#define QUORIN_STARTUP_FREETYPE 1007
#define QUORIN_STARTUP_STANDARD_STREAMS 1008

// Marks a namespace-scope object as created at the given step of the list above.
#define QUORIN_STARTUP(step) __attribute__((init_priority(step)))

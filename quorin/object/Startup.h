#pragma once

// The process-wide objects, in the order they are created before main() runs. They are
// destroyed in the reverse order after main() returns. This list is the one place that order
// is written down: each object's definition carries QUORIN_STARTUP(<its step>), whatever
// library or program it lives in, and the toolchain runs the constructors by step.
//
// A program's own objects come first, before any of the framework's: it names them with
// steps of its reserved range, QUORIN_STARTUP_PROGRAM(1) to
// QUORIN_STARTUP_PROGRAM(QUORIN_STARTUP_PROGRAM_STEPS), lists them in a header of its own
// and gives that header's list the order its objects need. Then the framework's:
//
//   1. the registry of rendering contexts and its mutex
//   2. the message-parameter pools, the message pool, the posted-callable pool and the mutex
//      that guards them
//   3. the registry of threads and its mutex
//   4. the thread-local slot of the current thread, then the adoption of the main thread
//   5. the FreeType library handle, then the font lock
//   6. the standard input, output and error streams
//
// Within one step, objects defined in one file are created in the order of their definitions.

// The steps a program may use, 1 to QUORIN_STARTUP_PROGRAM_STEPS.
#define QUORIN_STARTUP_PROGRAM_STEPS 899
#define QUORIN_STARTUP_PROGRAM(step) (1000 + (step))

#define QUORIN_STARTUP_CONTEXT_REGISTRY 1901
#define QUORIN_STARTUP_MESSAGE_POOLS 1902
#define QUORIN_STARTUP_THREAD_REGISTRY 1903
#define QUORIN_STARTUP_CURRENT_THREAD 1904
#define QUORIN_STARTUP_FREETYPE 1905
#define QUORIN_STARTUP_STANDARD_STREAMS 1906

// Marks a namespace-scope object as created at the given step of the list above.
#define QUORIN_STARTUP(step) __attribute__((init_priority(step)))

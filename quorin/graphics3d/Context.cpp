/*
 * Keeps one record per OpenGL context and gives each thread a quick way to its own. current()
 * answers the thread's cached pointer or falls back to lookup(), which finds or makes the record
 * for the platform's current handle in the shared registry and caches it. makeCurrent() sets the
 * same pointer after a switch, and forget() detaches a record from its handle without destroying
 * it.
 */
#include "quorin/graphics3d/Context.h"

#include "quorin/container/Chain.h"
#include "quorin/graphics3d/Graphics3dException.h"
#include "quorin/object/Startup.h"
#include "quorin/system/Mutex.h"

namespace quorin::graphics3d {

namespace {

// Every record made in the process, and the lock held while the registry is walked or grown.
// The chain holds the only reference to each record and releases them at exit.
struct Registry {
    container::Chain<Context> contexts;
    system::Mutex mutex;
};

Registry registry QUORIN_STARTUP(QUORIN_STARTUP_CONTEXT_REGISTRY);

// A context switched by other means than makeCurrent() goes unnoticed by current() until lookup()
// runs again.
thread_local Context* threadContext = nullptr;

} // namespace

Context::Context()
    : frameBuffer(platform::rendering().currentWindow()),
      window(platform::rendering().currentWindow()),
      renderingContext(platform::rendering().currentContext()) {}

Context::~Context() = default;

void Context::refuseFixedFunction(const char* stack) {
    throw Graphics3dException(types::String::concat(
        types::String::concat("Graphics3dException: the ", stack),
        " drives the fixed-function pipeline, which this OpenGL context (core, "
        "forward-compatible or ES) does not have"));
}

Context* Context::current() {
    if (threadContext != nullptr) {
        return threadContext;
    }
    return lookup();
}

Context* Context::currentOrNull() noexcept {
    return threadContext;
}

Context* Context::lookup() {
    platform::NativeGLContext* const handle = platform::rendering().currentContext();
    if (handle == nullptr) {
        throw Graphics3dException("Graphics3dException: no OpenGL context is current");
    }
    Context* found = nullptr;
    {
        // One guard spans the search and the append: released between them, two threads could each
        // add a record for the same handle.
        system::Mutex::Guard lock(registry.mutex);
        for (Context* context : registry.contexts) {
            if (context->renderingContext == handle) {
                found = context;
                break;
            }
        }
        if (found == nullptr) {
            // If the constructor throws, the registry and threadContext stay as they were.
            found = new Context();
            registry.contexts.append(found);
            found->release(); // the registry's reference is the one that remains
        }
    }
    threadContext = found;
    return found;
}

void Context::forget(platform::NativeGLContext* renderingContext) {
    if (renderingContext == nullptr) {
        return;
    }
    system::Mutex::Guard lock(registry.mutex);
    for (Context* context : registry.contexts) {
        if (context->renderingContext == renderingContext) {
            // lookup() rejects a null handle before it searches, so a cleared record cannot match
            // again.
            context->renderingContext = nullptr;
            if (threadContext == context) {
                threadContext = nullptr;
            }
        }
    }
}

bool Context::makeCurrent() {
    if (renderingContext == nullptr) {
        return false;
    }
    if (!platform::rendering().makeCurrent(window, renderingContext)) {
        return false;
    }
    // Reached only after the switch has succeeded; a refusal above leaves the thread's earlier
    // record in place.
    frameBuffer.refresh();
    threadContext = this;
    return true;
}

} // namespace quorin::graphics3d

/*
 * Builds the table of OpenGL entry points for the context current on the calling thread and offers
 * it per object or process-wide. The constructor resolves each listed name through the platform,
 * refuses a context that lacks a required entry, and only then tries to publish its copy. Static
 * lookups read that shared copy, guarded by an atomic state, while the name lookups work from
 * constant arrays and need no context.
 */
#include "quorin/graphics3d/Extensions.h"

#include "quorin/graphics3d/Graphics3dException.h"

#include "quorin/graphics3d/GL.h"

#include <atomic>

namespace quorin::graphics3d {

namespace {

constexpr const char* names[] = {
#define QUORIN_GRAPHICS3D_ENTRY(extension, name) #name,
    QUORIN_GRAPHICS3D_EXTENSION_ENTRIES(QUORIN_GRAPHICS3D_ENTRY)
#undef QUORIN_GRAPHICS3D_ENTRY
};
// Expanded from the same list as the names and the Entry enum, so one position means the same
// entry in all three.
constexpr const char* extensionNames[] = {
#define QUORIN_GRAPHICS3D_ENTRY(extension, name) extension,
    QUORIN_GRAPHICS3D_EXTENSION_ENTRIES(QUORIN_GRAPHICS3D_ENTRY)
#undef QUORIN_GRAPHICS3D_ENTRY
};
// Adding or removing a list entry means changing Count too, since it sizes the tables and bounds
// the loops.
static_assert(sizeof(names) / sizeof(names[0]) == Extensions::Count);

// Entries the framework calls through without looking first.
constexpr Extensions::Entry required[] = {
    Extensions::Entry::glActiveTextureARB,
    Extensions::Entry::glLoadTransposeMatrixfARB,
};

// The process-wide table. It is written once, by whichever table is built first; the state
// word makes sure of that even when two threads build tables at once, and readers only see
// the table after it is complete.
enum : int { Unpublished, Publishing, Published };
Extensions::Procedure sharedTable[Extensions::Count] = {};
std::atomic<int> sharedState{Unpublished};

} // namespace

Extensions::Extensions() {
    platform::Rendering& rendering = platform::rendering();
    if (rendering.currentContext() == nullptr) {
        throw Graphics3dException("Graphics3dException: no OpenGL context is current");
    }
    extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    for (int i = 0; i < Count; ++i) {
        entries[i] = rendering.getProcAddress(names[i]);
    }
    // Collects all absent required entries before throwing, so one message names them all: if both
    // are null, the second follows the first after a comma.
    types::String missing;
    for (Entry entry : required) {
        if (get(entry) == nullptr) {
            missing.append(missing.isEmpty() ? "" : ", ");
            missing.append(nameOf(entry));
            missing.append(" (");
            missing.append(extensionOf(entry));
            missing.append(")");
        }
    }
    if (!missing.isEmpty()) {
        throw Graphics3dException(
            types::String::concat("Graphics3dException: the OpenGL context lacks ", missing));
    }
    int expected = Unpublished;
    // Only the caller that moves the state from Unpublished to Publishing copies; later tables
    // keep just their own entries.
    if (sharedState.compare_exchange_strong(expected, Publishing, std::memory_order_acquire)) {
        for (int i = 0; i < Count; ++i) {
            sharedTable[i] = entries[i];
        }
        // Release ordering pairs with the acquire load in isPublished, so a reader that sees
        // Published also sees the copied pointers.
        sharedState.store(Published, std::memory_order_release);
    }
}

Extensions::Procedure Extensions::at(int position) const noexcept {
    return position >= 0 && position < Count ? entries[position] : nullptr;
}

const char* Extensions::nameAt(int position) noexcept {
    return position >= 0 && position < Count ? names[position] : nullptr;
}

const char* Extensions::extensionOf(Entry entry) noexcept {
    const int position = static_cast<int>(entry);
    return position >= 0 && position < Count ? extensionNames[position] : nullptr;
}

bool Extensions::isPublished() noexcept {
    return sharedState.load(std::memory_order_acquire) == Published;
}

Extensions::Procedure Extensions::shared(Entry entry) noexcept {
    const int position = static_cast<int>(entry);
    // The state is tested before the table is read, so a half-copied table is never exposed.
    if (!isPublished() || position < 0 || position >= Count) {
        return nullptr;
    }
    return sharedTable[position];
}

} // namespace quorin::graphics3d

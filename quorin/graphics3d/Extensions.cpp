#include "quorin/graphics3d/Extensions.h"

#include "quorin/graphics3d/Graphics3dException.h"

#include "quorin/graphics3d/GL.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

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

bool hasWord(const char* list, const char* word) {
    const std::size_t length = std::strlen(word);
    for (const char* at = list; at != nullptr && (at = std::strstr(at, word)) != nullptr;
         at += length) {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) {
            return true;
        }
    }
    return false;
}

// Whether the current context keeps the fixed-function pipeline, from its version, flags and
// profile. `extensions` is the classic extension string, which such contexts still have.
bool keepsFixedFunction(const char* extensions) {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr) {
        return true;
    }
    if (std::strncmp(version, "OpenGL ES", 9) == 0) {
        return false;
    }
    char* end = nullptr;
    const long major = std::strtol(version, &end, 10);
    const long minor = end != nullptr && *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
    if (major < 3) {
        return true;
    }
    constexpr GLenum contextFlags = 0x821E;
    constexpr GLint forwardCompatibleBit = 0x1;
    constexpr GLenum profileMask = 0x9126;
    constexpr GLint coreProfileBit = 0x1;
    GLint flags = 0;
    glGetIntegerv(contextFlags, &flags);
    if ((flags & forwardCompatibleBit) != 0) {
        return false;
    }
    if (major == 3 && minor < 2) {
        // 3.1 keeps the old pipeline only through this extension; 3.0 keeps it all.
        return minor == 0 || hasWord(extensions, "GL_ARB_compatibility");
    }
    GLint profile = 0;
    glGetIntegerv(profileMask, &profile);
    return (profile & coreProfileBit) == 0;
}

} // namespace

Extensions::Extensions() {
    platform::Rendering& rendering = platform::rendering();
    if (rendering.currentContext() == nullptr) {
        throw Graphics3dException("Graphics3dException: no OpenGL context is current");
    }
    extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    fixedFunction = keepsFixedFunction(extensions);
    // A context without the classic string answered that query with an error that is not
    // its user's.
    for (int i = 0; extensions == nullptr && i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    for (int i = 0; i < Count; ++i) {
        entries[i] = rendering.getProcAddress(names[i]);
    }
    if (!fixedFunction) {
        return;
    }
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
    if (sharedState.compare_exchange_strong(expected, Publishing, std::memory_order_acquire)) {
        for (int i = 0; i < Count; ++i) {
            sharedTable[i] = entries[i];
        }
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

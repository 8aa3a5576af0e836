#pragma once

#include "quorin/Export.h"
#include "quorin/graphics3d/ExtensionList.h"
#include "quorin/object/Object.h"
#include "quorin/platform/Rendering.h"

namespace quorin::graphics3d {

// The extension entry points of one OpenGL rendering context, looked up once when the context's
// record is made. An entry is present exactly when the platform gives an address for its name
// on that context; on GLX that means the context advertises the entry's extension.
//
// The first table built in the process is also published as the process-wide table, through
// which the rest of the framework calls these functions. Two entries are called without a test
// (unit selection for textures, transposed matrix loads), so a context that lacks either is
// refused when its table is built. Both belong to the fixed-function pipeline: a context
// without it (core, forward-compatible or ES) is not refused for them, and its table, which
// lacks what the fixed-function callers need, is never the published one.
class QUORIN_EXPORT Extensions : public object::Object {
    QUORIN_CLASS_PATH(object::Object, "Extensions")

public:
    // An entry point as the window system hands it out.
    using Procedure = platform::Rendering::Procedure;

    // Positions in the table, named after the entry points.
    enum class Entry : int {
#define QUORIN_GRAPHICS3D_ENTRY(extension, name) name,
        QUORIN_GRAPHICS3D_EXTENSION_ENTRIES(QUORIN_GRAPHICS3D_ENTRY)
#undef QUORIN_GRAPHICS3D_ENTRY
    };
    // The number of entry points in the table.
    static constexpr int Count = 292;

    // Reads the table of the OpenGL context current on the calling thread. Throws
    // Graphics3dException, naming what is missing, when no context is current or when the
    // context lacks an entry the framework cannot do without.
    Extensions();
    Extensions(const Extensions&) = delete;
    Extensions& operator=(const Extensions&) = delete;

    // The driver's GL_EXTENSIONS text, as the driver keeps it.
    const char* getExtensions() const noexcept {
        return extensions;
    }

    // Whether the context has the fixed-function pipeline (matrix modes, materials, lights,
    // texture enables, the alpha test): false for core, forward-compatible and ES contexts.
    bool hasFixedFunction() const noexcept {
        return fixedFunction;
    }

    // The entry point of `entry` in this context; null when it lacks it.
    Procedure get(Entry entry) const noexcept {
        return entries[static_cast<int>(entry)];
    }
    template <typename Function>
    // The entry point of `entry`, typed as its function.
    Function get(Entry entry) const noexcept {
        return reinterpret_cast<Function>(get(entry));
    }
    // The entry at a table position (0 to Count - 1); null outside the table.
    Procedure at(int position) const noexcept;

    // The name of the entry point `entry`.
    static const char* nameOf(Entry entry) noexcept {
        return nameAt(static_cast<int>(entry));
    }
    // The entry point name at table position `position`, and the extension that brings `entry`.
    static const char* nameAt(int position) noexcept;
    static const char* extensionOf(Entry entry) noexcept;

    // The process-wide table: null entries until the first table is published.
    static bool isPublished() noexcept;
    static Procedure shared(Entry entry) noexcept;
    template <typename Function>
    // The entry point of `entry` in the process-wide table, typed as its function.
    static Function shared(Entry entry) noexcept {
        return reinterpret_cast<Function>(shared(entry));
    }

private:
    const char* extensions = nullptr;
    Procedure entries[Count] = {};
    bool fixedFunction = true;
};

} // namespace quorin::graphics3d

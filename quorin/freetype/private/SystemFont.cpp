#include "quorin/freetype/private/SystemFont.h"

#if defined(QUORIN_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace quorin::freetype {

#if defined(QUORIN_HAVE_FONTCONFIG)

namespace {

// Each fontconfig object the look-up makes goes when its scope ends, however it ends.
struct Configuration {
    FcConfig* handle = FcInitLoadConfigAndFonts();
    Configuration() = default;
    ~Configuration() {
        if (handle != nullptr) {
            FcConfigDestroy(handle);
        }
    }
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;
};

struct Pattern {
    FcPattern* handle;
    explicit Pattern(FcPattern* handle) noexcept : handle(handle) {}
    ~Pattern() {
        if (handle != nullptr) {
            FcPatternDestroy(handle);
        }
    }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;
};

} // namespace

types::String systemFontPath(const char* pattern) {
    if (pattern == nullptr) {
        return types::String();
    }
    // A configuration of its own rather than the library's process-wide one: it is read as
    // the environment and the installed fonts are now (FONTCONFIG_FILE included), costs about
    // two milliseconds, and leaves nothing behind.
    Configuration configuration;
    if (configuration.handle == nullptr) {
        return types::String();
    }
    Pattern wanted(FcNameParse(reinterpret_cast<const FcChar8*>(pattern)));
    if (wanted.handle == nullptr ||
        !FcConfigSubstitute(configuration.handle, wanted.handle, FcMatchPattern)) {
        return types::String();
    }
    FcDefaultSubstitute(wanted.handle);
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(configuration.handle, wanted.handle, &result));
    FcChar8* file = nullptr;
    if (match.handle == nullptr || result != FcResultMatch ||
        FcPatternGetString(match.handle, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
        return types::String();
    }
    return types::String(reinterpret_cast<const char*>(file));
}

types::String systemFontFor(char32_t code) {
    Configuration configuration;
    if (configuration.handle == nullptr) {
        return types::String();
    }
    Pattern wanted(FcPatternCreate());
    FcCharSet* characters = FcCharSetCreate();
    if (wanted.handle == nullptr || characters == nullptr) {
        if (characters != nullptr) {
            FcCharSetDestroy(characters);
        }
        return types::String();
    }
    FcCharSetAddChar(characters, static_cast<FcChar32>(code));
    FcPatternAddCharSet(wanted.handle, FC_CHARSET, characters);
    FcCharSetDestroy(characters); // the pattern keeps its own reference
    FcPatternAddBool(wanted.handle, FC_SCALABLE, FcTrue);
    if (!FcConfigSubstitute(configuration.handle, wanted.handle, FcMatchPattern)) {
        return types::String();
    }
    FcDefaultSubstitute(wanted.handle);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(configuration.handle, wanted.handle, FcFalse, nullptr, &result);
    if (sorted == nullptr) {
        return types::String();
    }
    // The sort puts the fonts that cover the character first, but answers fonts that do not
    // as well: only one whose own set holds it will do.
    types::String path;
    for (int i = 0; i < sorted->nfont && path.isEmpty(); ++i) {
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch &&
            FcCharSetHasChar(has, static_cast<FcChar32>(code)) &&
            FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
            file != nullptr) {
            path = types::String(reinterpret_cast<const char*>(file));
        }
    }
    FcFontSetDestroy(sorted);
    return path;
}

#else

types::String systemFontFor(char32_t) {
    return types::String();
}

// No fontconfig here (the Windows build): the system offers no font by this way.
types::String systemFontPath(const char*) {
    return types::String();
}

#endif

} // namespace quorin::freetype

// Built with nothing but pkg-config's flags: it calls OpenGL itself, as a program that includes
// the framework's headers may, and checks that the library it runs with is the one its headers
// describe.
#include <quorin/Version.h>
#include <quorin/graphics3d/GL.h>

#include <cstdio>
#include <cstring>

int main(int argc, char**) {
    // Without a context glClear may not run; the call only has to link.
    if (argc > 1000) {
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (std::strcmp(quorin::version(), QUORIN_VERSION_STRING) != 0 ||
        quorin::versionNumber() != QUORIN_VERSION) {
        std::fprintf(stderr, "gl_consumer: the library is %s, the headers %s\n", quorin::version(),
                     QUORIN_VERSION_STRING);
        return 1;
    }
    std::printf("gl_consumer: Quorin %s\n", quorin::version());
    return 0;
}

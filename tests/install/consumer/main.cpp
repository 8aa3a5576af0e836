/*
 * Exercises the installed library from outside: it builds a string, prints it with the current
 * thread's class path, looks for fonts in a directory expected to be missing, and reports the
 * outcome as the exit code.
 */
#include <quorin/container/Chain.h>
#include <quorin/freetype/FontFactory.h>
#include <quorin/object/Exception.h>
#include <quorin/system/Thread.h>
#include <quorin/types/String.h>

#include <cstdio>

int main() {
    quorin::types::String text("Quorin");
    text.append(" installed");
    quorin::system::Thread* thread = quorin::system::Thread::current();
    std::printf("%s %s\n", text.getText(), thread->getClassPath().getText());
    // Links FreeType through the package's dependency lines.
    quorin::freetype::FontFactory fonts;
    fonts.setDirectory("/nonexistent");
    if (!fonts.getFonts().isEmpty()) {
        return 1;
    }
    return text == "Quorin installed" ? 0 : 1;
}

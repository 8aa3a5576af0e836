// Reads its standard input through System::in() and reports on System::out() and
// System::err(), for the standard streams test.
#include "quorin/system/System.h"

#include <cstdio>
#include <cstring>

int main() {
    using quorin::system::System;
    // Exactly five bytes each, with no room for a terminator, so the report prints them with %.5s.
    char first[5] = {};
    char second[5] = {};
    char rest[100];
    const int read1 = System::in().read(first, 5);
    const int skipped = System::in().skip(2);
    const int read2 = System::in().read(second, 5);
    // Of "hello, world!\n" two bytes are left by now, fewer than the 100 asked for; the file test
    // expects 0 here, not 2.
    const int shortRead = System::in().read(rest, 100);

    char report[200];
    std::snprintf(report, sizeof report,
                  "[%.5s][%.5s] read %d, skip %d, read %d, short read %d, available %d\n", first,
                  second, read1, skipped, read2, shortRead, System::in().available());
    const int length = static_cast<int>(std::strlen(report));
    const bool written = System::out().write(report, length) == length;
    System::out().flush();
    const bool errorWritten = System::err().write("error stream\n", 13) == 13;
    System::err().flush();
    // The test asserts exit status 0, so a short write on either stream fails it.
    return written && errorWritten ? 0 : 1;
}

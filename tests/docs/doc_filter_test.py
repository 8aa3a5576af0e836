#!/usr/bin/env python3
"""tools/doc-filter on small headers: which comment documents what, where each brief ends, and
that every line stays where it was (Doxygen's warnings point at the header's lines)."""
import subprocess
import sys

FILTER = sys.argv[1]

# (what it shows, header, lines the output must have, texts it must not have)
CASES = [
    ("a comment above one member: its first sentence is the brief",
     "class A {\npublic:\n    // Opens the file. Answers false when it cannot.\n    bool open();\n};\n",
     ["    /// @brief Opens the file. @details Answers false when it cannot."], ["@name"]),
    ("an abbreviation or a name in lower case ends no sentence",
     "class A {\npublic:\n    // Takes a path, e.g. /tmp. Nothing else.\n    void f();\n"
     "    // Runs first. then() runs after.\n    void g();\n};\n",
     ["    /// @brief Takes a path, e.g. /tmp. @details Nothing else.",
      "    /// @brief Runs first. then() runs after."], []),
    ("a sentence over two lines stays whole",
     "class A {\npublic:\n    // The size in pixels of the\n    // image. Zero when empty.\n    int size();\n};\n",
     ["    /// @brief The size in pixels of the", "    /// image. @details Zero when empty."], []),
    ("a comment above a run is the run's group, shown once",
     "class A {\npublic:\n    // The width and the height.\n    // Both in pixels.\n    int width();\n"
     "    int height();\n};\n",
     ["    /// @name The width and the height.", "    /// Both in pixels.", "    /** @{ */ int width();",
      "    int height(); /** @} */"], ["@brief"]),
    ("a one-line comment with two sentences over a run keeps its second",
     "class A {\npublic:\n    // Sizes. Both in pixels.\n    int width();\n    int height();\n};\n",
     ["    /** @name Sizes.", "    Both in pixels. */ /** @{ */ int width();"], []),
    ("a one-sentence first paragraph is the title",
     "class A {\npublic:\n    // Threads.\n    //\n    // Each runs `entry`.\n    void create();\n"
     "    void resume();\n};\n",
     ["    /// @name Threads.", "    /// Each runs `entry`."], []),
    ("deleted copies are not members of the constructor's group",
     "class A {\npublic:\n    // Opens `path`.\n    explicit A(const char* path);\n"
     "    A(const A&) = delete;\n    A& operator=(const A&) = delete;\n};\n",
     ["    /// @brief Opens `path`.", "    explicit A(const char* path);",
      "    A(const A&) = delete;"], ["@name", "@{"]),
    ("a group title shows no code quotes",
     "class A {\npublic:\n    // The entry of `name`.\n    void* get(int name);\n    void* get(long name);\n};\n",
     ["    /// @name The entry of name."], ["`name`"]),
    ("a comment with a blank line under it is no documentation",
     "namespace n {\n\n// Every member needs String.\n\nclass A {};\n}\n",
     ["// Every member needs String."], ["///"]),
    ("a comment inside a function body is no documentation",
     "class A {\npublic:\n    // Adds one.\n    void add() {\n        // Only the owner writes.\n"
     "        ++count;\n    }\n\n    int count = 0; // the total\n};\n",
     ["        // Only the owner writes.", "    int count = 0; ///< the total"], []),
    ("an attribute or a digit separator does not hide a class's members",
     "class alignas(64) A {\npublic:\n    static constexpr long long wait = 20'000; // nanoseconds\n"
     "    // Opens it.\n    void open();\n};\n",
     ["    static constexpr long long wait = 20'000; ///< nanoseconds",
      "    /// @brief Opens it."], []),
]


def main():
    failures = 0
    for name, header, wanted, unwanted in CASES:
        path = "doc_filter_case.h"
        with open(path, "w", encoding="utf-8") as out:
            out.write(header)
        result = subprocess.run([FILTER, path], capture_output=True, text=True, check=True).stdout
        lines = result.split("\n")
        problems = [f"missing line: {line!r}" for line in wanted if line not in lines]
        problems += [f"has {text!r}" for text in unwanted if text in result]
        if len(lines) != len(header.split("\n")):
            problems.append(f"{len(lines)} lines for {len(header.split(chr(10)))}")
        if problems:
            failures += 1
            print(f"FAIL {name}:\n  " + "\n  ".join(problems) + "\n--- output:\n" + result)
        else:
            print(f"ok   {name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

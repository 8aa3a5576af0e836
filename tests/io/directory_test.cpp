// Directory listings of real directories.
#include "quorin/io/Directory.h"
#include "quorin/io/DirectoryNode.h"
#include "quorin/io/FileOpenException.h"
#include "tests/io/IoTest.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h> // mkfifo: a FIFO among the entries
#endif

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using quorin::io::Directory;
using quorin::io::DirectoryNode;
using quorin::io::SystemFile;
using quorin::test::FileRef;
using quorin::test::finishesWithoutWaiting;
using quorin::test::IoTest;
using quorin::test::openFile;
namespace fs = std::filesystem;

// Keeps the order in which the listing gives its nodes, so comparing two results checks order and
// repeats as well as names. The names are copied into strings, so a result stays valid after the
// listing is scanned again.
std::vector<std::string> namesOf(const Directory& listing) {
    std::vector<std::string> names;
    for (const DirectoryNode& node : listing) {
        names.emplace_back(node.getName().getText());
    }
    return names;
}

// For comparisons where the order of entries does not matter. A set also swallows duplicates, so a
// name listed twice has to be caught by checking getCount() as well.
std::set<std::string> sortedNamesOf(const Directory& listing) {
    const std::vector<std::string> names = namesOf(listing);
    return std::set<std::string>(names.begin(), names.end());
}

// Compares names exactly, letter case included. The pointer is to the listing's own node, so the
// listing must outlive it, and null means that no entry has the name.
const DirectoryNode* find(const Directory& listing, const std::string& name) {
    for (const DirectoryNode& node : listing) {
        if (name == node.getName().getText()) {
            return &node;
        }
    }
    return nullptr;
}

// Each test starts with an empty directory and calls populate() itself when it wants the usual
// entries, so a test can also control exactly what is listed.
class DirectoryTest : public IoTest {
protected:
    // Two files and a subdirectory.
    void populate() {
        directory.write("a.txt", "hello");
        directory.write("b.bin", std::string(300, 'b'));
        fs::create_directory(directory.path("sub"));
    }
    // Only the separator before the last part varies; the directory's own path keeps the
    // separators it has. An empty `last` gives a pattern that ends in the separator.
    std::string pattern(const char* last, char separator = '/') const {
        return directory.path().string() + separator + last;
    }
};

TEST_F(DirectoryTest, ListsEverythingWithAttributesAndSizes) {
    populate();
    Directory listing;
    const std::string all = pattern("*");
    ASSERT_TRUE(listing.list(all.c_str()));
    EXPECT_STREQ(listing.getName().getText(), all.c_str());
    EXPECT_EQ(sortedNamesOf(listing), (std::set<std::string>{".", "..", "a.txt", "b.bin", "sub"}));
    // The two dot entries and the three from populate(). The set above would hide a repeated name,
    // this count does not.
    ASSERT_EQ(listing.getCount(), 5u);

    const std::map<std::string, std::uint32_t> attributes = {
        {".", DirectoryNode::AttributeDirectory},   {"..", DirectoryNode::AttributeDirectory},
        {"sub", DirectoryNode::AttributeDirectory}, {"a.txt", DirectoryNode::AttributeNormal},
        {"b.bin", DirectoryNode::AttributeNormal},
    };
    // The attributes are compared as whole values, not as a mask, so an additional bit on an entry
    // fails too.
    for (const auto& [name, bits] : attributes) {
        SCOPED_TRACE(name);
        const DirectoryNode* node = find(listing, name);
        // Ends the test before a missing entry is dereferenced; the lookups after the loop rely on
        // this having passed for their names.
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getAttributes(), bits);
        EXPECT_EQ(node->isDirectory(), bits == DirectoryNode::AttributeDirectory);
        EXPECT_NE(node->getLastWriteTime().getValue(), 0u);
    }
    EXPECT_EQ(find(listing, "a.txt")->getSize(), 5u);
    EXPECT_EQ(find(listing, "b.bin")->getSize(), 300u);
    // A directory's size is reported as 0, whatever size the file system gives the directory
    // itself.
    EXPECT_EQ(find(listing, "sub")->getSize(), 0u);
    EXPECT_STREQ(listing.getNode(0).getClassPath().getText(), "Object:DirectoryNode");
    EXPECT_STREQ(listing.getClassPath().getText(), "Object:Directory");
}

TEST_F(DirectoryTest, EitherSeparatorListsTheSameDirectory) {
    populate();
    Directory slash;
    Directory backslash;
    ASSERT_TRUE(slash.list(pattern("*", '/').c_str()));
    ASSERT_TRUE(backslash.list(pattern("*", '\\').c_str()));
    // Compared unsorted: both patterns must give the same entries in the same order.
    EXPECT_EQ(namesOf(slash), namesOf(backslash));

    // Here every slash is turned, not just the last one, so a path such as /tmp/x is passed as
    // \tmp\x\sub\*.
    std::string mixed = directory.path().string();
    for (char& c : mixed) {
        if (c == '/') {
            c = '\\';
        }
    }
    Directory windowsStyle;
    ASSERT_TRUE(windowsStyle.list((mixed + "\\sub\\*").c_str()));
    // An empty directory still has its two dot entries, so listing it with "*" succeeds.
    EXPECT_EQ(sortedNamesOf(windowsStyle), (std::set<std::string>{".", ".."}));
}

TEST_F(DirectoryTest, ScanningAgainGivesTheSameEntriesNotTwiceAsMany) {
    populate();
    Directory listing;
    ASSERT_TRUE(listing.list(pattern("*").c_str()));
    const std::vector<std::string> first = namesOf(listing);
    ASSERT_TRUE(listing.scan());
    // scan() takes no pattern and repeats the one last given to list(). Entries added to the old
    // ones instead of replacing them would make ten names here, not five.
    EXPECT_EQ(namesOf(listing), first);

    directory.write("c.txt", "new");
    ASSERT_TRUE(listing.scan());
    EXPECT_EQ(listing.getCount(), 6u) << "a scan reads the directory afresh";
}

TEST_F(DirectoryTest, AMissingDirectoryFailsAndLeavesNoEntries) {
    populate();
    Directory listing;
    // Fills the listing first, so that the zero count after the failure shows that old entries
    // were dropped.
    ASSERT_TRUE(listing.list(pattern("*").c_str()));
    EXPECT_FALSE(listing.list(directory.path("missing/*").c_str()));
    EXPECT_EQ(listing.getCount(), 0u) << "the previous entries are gone";
    EXPECT_FALSE(listing.list(directory.path("a.txt/*").c_str())) << "a file is no directory";
    EXPECT_EQ(listing.getCount(), 0u);
    EXPECT_FALSE(listing.list(nullptr));
}

TEST_F(DirectoryTest, WildcardsSelectEntries) {
    populate();
    directory.write("ab.txt", "");
#ifndef _WIN32
    directory.write("A.TXT", ""); // the same file as a.txt where names ignore case
#endif
    // Each set is the complete answer, so a surplus name fails as a missing one does. "sub.*"
    // finds "sub" although it has no dot, while "a.*" leaves out "ab.txt". In "*t*x*t" against
    // "a.txt", the first star takes "a." and the other two take nothing.
    const struct {
        const char* last;
        std::set<std::string> names;
    } cases[] = {
        {"*.txt", {"a.txt", "ab.txt"}},
        {"?.txt", {"a.txt"}},
        {"a*", {"a.txt", "ab.txt"}},
        {"*b*", {"ab.txt", "b.bin", "sub"}},
        {"?", {"."}},
        {"??", {".."}},
#ifdef _WIN32
        // The system's own rules: "*.*" is every name, and names ignore case.
        {"*.*", {".", "..", "a.txt", "ab.txt", "b.bin", "sub"}},
#else
        // "*.*" is every name, with an extension or without one.
        {"*.*", {".", "..", "a.txt", "ab.txt", "b.bin", "A.TXT", "sub"}},
        // Letter case counts.
        {"*.TXT", {"A.TXT"}},
        {"A*", {"A.TXT"}},
#endif
        {"sub.*", {"sub"}},
        {"a.*", {"a.txt"}},
        {"*.t*", {"a.txt", "ab.txt"}},
        {"b.bin", {"b.bin"}},
        {"s?b", {"sub"}},
        {"*t*x*t", {"a.txt", "ab.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        Directory listing;
        // list() answers false when nothing matches, so every case in the table needs at least one
        // expected name.
        ASSERT_TRUE(listing.list(pattern(c.last).c_str()));
        EXPECT_EQ(sortedNamesOf(listing), c.names);
    }
}

// Nothing matching in a directory that exists answers false, as a missing directory does.
TEST_F(DirectoryTest, NothingMatchingFailsWithNoEntries) {
    populate();
    Directory listing;
    EXPECT_FALSE(listing.list(pattern("*.ttf").c_str()));
    EXPECT_EQ(listing.getCount(), 0u);
    EXPECT_FALSE(listing.list(pattern("").c_str())) << "an empty last part matches no name";
}

TEST_F(DirectoryTest, APatternWithoutADirectoryListsTheCurrentOne) {
    populate();
    // The current directory belongs to the whole process. It is put back before the first
    // assertion, because a failed ASSERT returns at once and would leave later tests in this
    // temporary directory.
    const fs::path previous = fs::current_path();
    fs::current_path(directory.path());
    Directory listing;
    const bool listed = listing.list("*.txt");
    fs::current_path(previous);
    ASSERT_TRUE(listed);
    EXPECT_EQ(sortedNamesOf(listing), (std::set<std::string>{"a.txt"}));
}

// Linux names are at most 255 bytes, within the 259 characters a record holds.
TEST_F(DirectoryTest, TheLongestNameComesBackWhole) {
    const std::string name(255, 'n');
    directory.write(name, "x");
    Directory listing;
    // The pattern is short on purpose: the long name can only come from the directory entry, not
    // from the text passed in.
    ASSERT_TRUE(listing.list(pattern("n*").c_str()));
    ASSERT_EQ(listing.getCount(), 1u);
    EXPECT_EQ(listing.getNode(0).getName().getLength(), 255u);
    EXPECT_STREQ(listing.getNode(0).getName().getText(), name.c_str());
}

TEST_F(DirectoryTest, NodesKeepTheTimesTheFileReports) {
    const std::string path = directory.write("a.txt", "hello");
    Directory listing;
    // A pattern without wildcards selects just the entry of that name.
    ASSERT_TRUE(listing.list(pattern("a.txt").c_str()));
    ASSERT_EQ(listing.getCount(), 1u);
    FileRef file = openFile(path, SystemFile::ForReading);
    const DirectoryNode& node = listing.getNode(0);
    // The listing and the opened file must give equal time values for the same file, so times from
    // either can be compared directly.
    EXPECT_EQ(node.getLastWriteTime(), file->lastWriteTime());
    EXPECT_EQ(node.getCreationTime(), file->creationTime());

    // Copies carry the record and keep their own count.
    DirectoryNode copy;
    EXPECT_STREQ(copy.getName().getText(), "");
    EXPECT_EQ(copy.getAttributes(), 0u);
    // The count goes from 1 to 2, and the assignment below must leave it there while replacing the
    // record.
    copy.retain();
    copy = node;
    EXPECT_STREQ(copy.getName().getText(), "a.txt");
    EXPECT_EQ(copy.getSize(), 5u);
    EXPECT_EQ(copy.getCount(), 2);
    // Gives back the reference taken above, so the count is 1 again when this local object goes
    // out of scope.
    copy.release();
}

#ifndef _WIN32
// Links and FIFOs are the POSIX file systems' own.
TEST_F(DirectoryTest, ReadOnlyAndLinkedEntries) {
    populate();
    // With no write permission left for anyone, the entry is reported as read-only in place of
    // normal, not in addition to it.
    fs::permissions(directory.path("a.txt"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The link targets are relative, so they resolve from the directory holding the links and
    // reach the entries made by populate().
    fs::create_directory_symlink("sub", directory.path("link-to-sub"));
    fs::create_symlink("a.txt", directory.path("link-to-a"));
    Directory listing;
    ASSERT_TRUE(listing.list(pattern("*").c_str()));
    EXPECT_EQ(find(listing, "a.txt")->getAttributes(), DirectoryNode::AttributeReadOnly);
    // A link is described by what it points to: this one counts as a directory.
    EXPECT_EQ(find(listing, "link-to-sub")->getAttributes(), DirectoryNode::AttributeDirectory);
    EXPECT_EQ(find(listing, "link-to-a")->getSize(), 5u);
}

// What the font catalogue does: list a directory and open every entry that is not a
// directory. A FIFO among them is listed as a device and refused at once.
TEST_F(DirectoryTest, OpeningEveryEntryNeverWaitsOnAFifo) {
    populate();
    const std::string fifo = directory.path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    Directory listing;
    bool listed = false;
    std::set<std::string> opened;
    std::set<std::string> refused;
    // Opening a FIFO for reading normally waits until a writer appears, so the work runs under the
    // watchdog. `listed` is only recorded inside, since a failed ASSERT in the lambda would leave
    // just the lambda.
    EXPECT_TRUE(finishesWithoutWaiting(fifo, [&] {
        listed = listing.list(pattern("*").c_str());
        for (const DirectoryNode& node : listing) {
            if (node.isDirectory()) {
                continue;
            }
            const std::string path = directory.path(node.getName().getText());
            try {
                // The returned reference is dropped at the end of this statement, which releases
                // the file. A refused open throws, so the name is not added to `opened`.
                openFile(path, SystemFile::ForReading);
                opened.insert(node.getName().getText());
            } catch (const quorin::io::FileOpenException&) {
                // Only this exception type counts as a refusal; another one would leave the lambda
                // and be reported as a failure by finishesWithoutWaiting().
                refused.insert(node.getName().getText());
            }
        }
    }));
    ASSERT_TRUE(listed);
    EXPECT_EQ(opened, (std::set<std::string>{"a.txt", "b.bin"}));
    EXPECT_EQ(refused, (std::set<std::string>{"pipe"}));
    EXPECT_EQ(find(listing, "pipe")->getAttributes(), DirectoryNode::AttributeDevice);
}
#endif

} // namespace

#include "quorin/object/Exception.h"
#include "quorin/types/String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

using quorin::types::String;

// The text passes through a C string, so c must not be '\0', which would end it at length 0.
String ofLength(std::uint32_t n, char c = 'a') {
    return String(std::string(n, c).c_str());
}

void expectTerminated(const String& s) {
    if (s.getCapacity() != 0) {
        EXPECT_GT(s.getCapacity(), s.getLength());
        EXPECT_EQ(s.getText()[s.getLength()], '\0');
    }
}

// The table fits this rule: length + 1 is rounded up to a multiple of a quarter of the largest
// power of two not above the length, with 64 as the minimum. For 100 the step is 64 / 4 = 16, so
// 101 becomes 112; for 1024 it is 256, so 1025 becomes 1280.
TEST(StringTest, CapacityRule) {
    const struct {
        std::uint32_t length;
        std::uint32_t capacity;
    } cases[] = {{0, 0},       {1, 64},      {63, 64},     {64, 80},    {79, 80},
                 {80, 96},     {100, 112},   {127, 128},   {128, 160},  {1000, 1024},
                 {1023, 1024}, {1024, 1280}, {4095, 4096}, {4096, 5120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(String::capacityFor(c.length), c.capacity);
        const String s = ofLength(c.length);
        EXPECT_EQ(s.getLength(), c.length);
        EXPECT_EQ(s.getCapacity(), c.capacity);
        expectTerminated(s);
    }
}

// The capacity rule's last step that 32 bits hold is 0xE0000000, so no longer content fits: such
// a length is refused, neither wrapped round to a small buffer nor searched for forever.
TEST(StringTest, CapacityNearThe32BitLimit) {
    const struct {
        std::uint32_t length;
        std::uint32_t capacity;
    } cases[] = {{0x7FFFFFFF, 0x80000000},
                 {0x80000000, 0xA0000000},
                 {0xBFFFFFFF, 0xC0000000},
                 {0xC0000000, 0xE0000000},
                 {0xDFFFFFFF, 0xE0000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(String::capacityFor(c.length), c.capacity);
    }
    EXPECT_EQ(String::MaxLength, 0xDFFFFFFFu);
    for (std::uint32_t length : {0xE0000000u, 0xE0000001u, 0xF0000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(length);
        EXPECT_THROW(String::capacityFor(length), quorin::object::Exception);
    }
}

// Every operation that adds lengths (append, concat) takes its length from joinedLength, so a
// sum past the limit, or one that wraps round 32 bits, is refused before anything is copied.
TEST(StringTest, JoinedLengthsThatCannotBeHeldAreRefused) {
    const struct {
        std::uint32_t a;
        std::uint64_t b;
        std::uint32_t sum;
    } fit[] = {{0, 0, 0},
               {3, 4, 7},
               {0, 0xDFFFFFFF, 0xDFFFFFFF},
               {0xDFFFFFFF, 0, 0xDFFFFFFF},
               {0x70000000, 0x6FFFFFFF, 0xDFFFFFFF}};
    for (const auto& c : fit) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(String::joinedLength(c.a, c.b), c.sum);
    }
    const struct {
        std::uint32_t a;
        std::uint64_t b;
    } refused[] = {
        {0x70000000, 0x70000000},                           // 0xE0000000: one past the limit
        {0xDFFFFFFF, 1},          {0x80000000, 0x80000000}, // wraps to 0
        {0xFFFFFFFF, 1},                                    // wraps to 0
        {0xC0000000, 0x50000000},                           // wraps to a small length
        {0, 0x100000000},                                   // a text of 4 GiB: its low word is 0
        {0, 0x100000005},                                   // ... or 5
        {1, 0xFFFFFFFFFFFFFFFF},                            // a size_t sum that wraps too
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
        try {
            String::joinedLength(c.a, c.b);
            ADD_FAILURE() << "accepted";
        } catch (const quorin::object::Exception& error) {
            EXPECT_STREQ(error.getName().getText(), "Exception");
            EXPECT_STREQ(error.getMessage().getText(), "String too long");
        }
    }
}

#if QUORIN_EXTENDED_TESTS
// The real thing, with about 2 GiB of memory: appending a 1.75 GiB string to itself needs
// 0xE0000000 characters, one past the limit (the capacity search used to spin on it), and
// appending a 2 GiB string to itself wraps the sum to 0 (the text used to be copied past the
// end of the buffer). Both are refused and leave the string as it was.
TEST(StringTest, HugeAppendsAreRefusedAndChangeNothing) {
    for (std::uint32_t length : {0x70000000u, 0x80000000u}) {
        SCOPED_TRACE(length);
        String chunk("0123456789abcdef");
        while (chunk.getLength() < 0x10000000) {
            chunk.append(chunk);
        }
        String s;
        while (s.getLength() < length) {
            s.append(chunk);
        }
        ASSERT_EQ(s.getLength(), length);
        const std::uint32_t capacity = s.getCapacity();
        EXPECT_THROW(s.append(s), quorin::object::Exception);
        EXPECT_THROW(String::concat(s, s), quorin::object::Exception);
        EXPECT_EQ(s.getLength(), length);
        EXPECT_EQ(s.getCapacity(), capacity);
        EXPECT_EQ(s.getText()[length - 1], 'f');
        EXPECT_EQ(s.getText()[length], '\0');
    }
}
#endif

TEST(StringTest, EmptyStringHasNoBufferAndAStaticText) {
    const String a;
    const String b("");
    // A null pointer is accepted and gives the same empty state as "".
    const String c(nullptr);
    EXPECT_EQ(a.getCapacity(), 0u);
    EXPECT_EQ(b.getCapacity(), 0u);
    EXPECT_EQ(c.getLength(), 0u);
    EXPECT_STREQ(a.getText(), "");
    EXPECT_EQ(a.getText(), b.getText()); // one static text for every bufferless string
}

TEST(StringTest, AssignReusesTheBufferWhileItFits) {
    String s = ofLength(5);
    ASSERT_EQ(s.getCapacity(), 64u);
    const char* buffer = s.getText();

    s.assign("0123456789");
    EXPECT_EQ(s.getText(), buffer);
    EXPECT_STREQ(s.getText(), "0123456789");

    // 63 characters and the terminator fill the 64 bytes exactly, the last length that keeps this
    // buffer.
    s.assign(ofLength(63, 'b'));
    EXPECT_EQ(s.getText(), buffer);
    EXPECT_EQ(s.getCapacity(), 64u);

    s.assign(ofLength(64, 'c'));
    EXPECT_EQ(s.getCapacity(), 80u);
    EXPECT_EQ(s.getLength(), 64u);
    expectTerminated(s);

    // Assigning an empty text gives the buffer up instead of keeping it for reuse.
    s.assign("");
    EXPECT_EQ(s.getCapacity(), 0u);
    EXPECT_STREQ(s.getText(), "");
}

TEST(StringTest, AssignFromItselfKeepsTheText) {
    String s("self");
    s.assign(s);
    EXPECT_STREQ(s.getText(), "self");
    // Through a reference, so the compiler does not take the self-assignment for a slip.
    const String& same = s;
    s = same;
    EXPECT_STREQ(s.getText(), "self");
}

TEST(StringTest, AppendGrowsInPlaceUntilFull) {
    String s;
    s.append("");
    EXPECT_EQ(s.getCapacity(), 0u);
    s.append("abc");
    EXPECT_EQ(s.getCapacity(), 64u);
    const char* buffer = s.getText();
    s.append(ofLength(60, 'x').getText()); // 63 characters: still fits in 64
    EXPECT_EQ(s.getText(), buffer);
    EXPECT_EQ(s.getLength(), 63u);
    s.append("y"); // 64 characters need 80
    EXPECT_EQ(s.getCapacity(), 80u);
    EXPECT_EQ(s.getLength(), 64u);
    EXPECT_EQ(std::string(s.getText()), "abc" + std::string(60, 'x') + "y");
    expectTerminated(s);
}

TEST(StringTest, AppendOfItselfDoublesTheText) {
    String s = ofLength(40, 'q');
    s.append(s); // 80 characters: reallocates while reading its own old buffer
    EXPECT_EQ(s.getLength(), 80u);
    EXPECT_EQ(std::string(s.getText()), std::string(80, 'q'));
}

TEST(StringTest, Concat) {
    const String empty;
    const String a("left");
    EXPECT_EQ(String::concat(empty, empty).getCapacity(), 0u);
    EXPECT_STREQ(String::concat(a, "").getText(), "left");
    EXPECT_STREQ(String::concat(a, "right").getText(), "leftright");
    EXPECT_STREQ(String::concat(a, String("!")).getText(), "left!");
    EXPECT_STREQ(String::concat(empty, "x").getText(), "x");
    // 60 + 40 characters need 101 bytes, which round up to 112, so concat follows the same
    // capacity rule.
    const String long1 = String::concat(ofLength(60), ofLength(40));
    EXPECT_EQ(long1.getLength(), 100u);
    EXPECT_EQ(long1.getCapacity(), 112u);
    expectTerminated(long1);
}

TEST(StringTest, LowerCaseTouchesOnlyAToZ) {
    // The characters @ [ ` { sit just outside A-Z and a-z in ASCII, so a range that is off by one
    // would change them.
    EXPECT_STREQ(String("Hello, WORLD @[`{ 42").toLowerCase().getText(), "hello, world @[`{ 42");
    EXPECT_EQ(String().toLowerCase().getCapacity(), 0u);
    const char high[] = {'\xC4', 'A', 0};
    // The literal is split because a hex escape takes every hex digit that follows, and "\xC4a"
    // would be read as one escape.
    EXPECT_STREQ(String(high).toLowerCase().getText(), "\xC4"
                                                       "a");
}

TEST(StringTest, NameAndTextAreTheStringItself) {
    const String s("Accidental Presidency");
    EXPECT_STREQ(s.getName().getText(), "Accidental Presidency");
    EXPECT_STREQ(s.toString().getText(), "Accidental Presidency");
    EXPECT_STREQ(s.getClassPath().getText(), "Object:String");
    EXPECT_TRUE(s == "Accidental Presidency");
    EXPECT_FALSE(s == "accidental presidency");
}

TEST(StringTest, MoveLeavesAnEmptyString) {
    String a("moved");
    String b(std::move(a));
    EXPECT_STREQ(b.getText(), "moved");
    EXPECT_EQ(a.getCapacity(), 0u); // NOLINT(bugprone-use-after-move): the moved-from state
    EXPECT_STREQ(a.getText(), "");
}

// Literals stay the const char* overloads' (exact match), so adding the view forms made no call
// ambiguous; a standard string needs no String in between; a String becomes a std::string only
// when asked, since that copies.
static_assert(std::is_convertible_v<std::string_view, String>);
static_assert(std::is_convertible_v<std::string, String>);
static_assert(std::is_convertible_v<String, std::string_view>);
static_assert(!std::is_convertible_v<String, std::string>);
static_assert(std::is_constructible_v<std::string, String>);

TEST(StringTest, ViewsAndStandardStringsConvertInKeepingEveryByte) {
    using namespace std::string_view_literals;
    static const std::string longer(64, 'x');
    const struct {
        std::string_view text;
        std::uint32_t capacity;
    } cases[] = {
        {""sv, 0}, {"a"sv, 64}, {std::string_view("a\0b", 3), 64}, {"\0"sv, 64}, {longer, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        const String fromView(c.text);
        const String fromString = std::string(c.text);
        for (const String* s : {&fromView, &fromString}) {
            EXPECT_EQ(s->getLength(), c.text.size());
            EXPECT_EQ(s->getCapacity(), c.capacity);
            expectTerminated(*s);
            EXPECT_EQ(std::string_view(*s), c.text);
            EXPECT_EQ(std::string(*s), std::string(c.text));
            EXPECT_TRUE(*s == c.text);
            EXPECT_TRUE(c.text == *s);
            EXPECT_TRUE(*s == std::string(c.text));
            EXPECT_TRUE(std::string(c.text) == *s);
        }
    }
    // An empty view, even a null one, gives an empty string without a buffer.
    const String none{std::string_view()};
    EXPECT_EQ(none.getCapacity(), 0u);
    EXPECT_STREQ(none.getText(), "");
}

TEST(StringTest, ComparisonsSeeEveryByteAndTheTextReadersStopAtTheFirstNull) {
    using namespace std::string_view_literals;
    const String inner(std::string_view("a\0b", 3));
    EXPECT_FALSE(inner == "a"sv);
    EXPECT_FALSE(inner == std::string_view("a\0c", 3));
    EXPECT_FALSE(inner == std::string("a\0", 2));
    EXPECT_TRUE(inner != "ab"sv);
    EXPECT_FALSE(inner == "a"); // a C text ends at its null, and so is only "a"
    EXPECT_STREQ(inner.getText(), "a");
    EXPECT_FALSE(inner == String("a"));
    EXPECT_TRUE(inner == String(std::string_view("a\0b", 3)));
    EXPECT_TRUE(String("abc") == "abc"sv);
    EXPECT_TRUE("abc"sv == String("abc"));
    EXPECT_FALSE(String("abc") == "abd"sv);
    EXPECT_FALSE(String("abc") == "ab"sv);
    EXPECT_TRUE(String() == ""sv);
    EXPECT_TRUE(String() == std::string());
}

TEST(StringTest, TheViewIsTheStringsOwnCharacters) {
    const String text("characters");
    const std::string_view view = text;
    EXPECT_EQ(view.data(), text.getText());
    EXPECT_EQ(view.size(), text.getLength());
    const std::string_view empty = String();
    EXPECT_TRUE(empty.empty());
    EXPECT_NE(empty.data(), nullptr);
}

TEST(StringTest, AssignAppendAndConcatTakeViewsAndStandardStrings) {
    using namespace std::string_view_literals;
    String s;
    s.assign("abc"sv);
    EXPECT_EQ(s, "abc");
    s.append("d\0e"sv);
    EXPECT_EQ(s.getLength(), 6u);
    EXPECT_TRUE(s == std::string_view("abcd\0e", 6));
    s = std::string("xyz");
    EXPECT_EQ(s, "xyz");
    s.append(std::string(70, 'q'));
    EXPECT_EQ(s.getLength(), 73u);
    EXPECT_EQ(s.getCapacity(), 80u);
    s = "v"sv;
    EXPECT_EQ(s, "v");
    EXPECT_EQ(s.getCapacity(), 80u); // the buffer is kept, as assign(text) keeps it
    s = ""sv;
    EXPECT_EQ(s.getCapacity(), 0u);

    const String joined = String::concat(String("ab"), std::string_view("c\0d", 3));
    EXPECT_TRUE(joined == std::string_view("abc\0d", 5));
    EXPECT_EQ(String::concat(String("ab"), std::string("cd")), "abcd");
    EXPECT_EQ(String::concat(String(), ""sv).getCapacity(), 0u);
}

TEST(StringTest, AViewOfItsOwnCharactersAssignsAndAppends) {
    String s("0123456789");
    s.assign(std::string_view(s).substr(3, 4));
    EXPECT_EQ(s, "3456");
    String grown(std::string(60, 'g'));
    grown.append(std::string_view(grown)); // past the capacity: the buffer moves
    EXPECT_EQ(grown.getLength(), 120u);
    EXPECT_TRUE(grown == std::string(120, 'g'));
    String fits("abcdef");
    fits.append(std::string_view(fits).substr(1, 2));
    EXPECT_EQ(fits, "abcdefbc");
}

} // namespace

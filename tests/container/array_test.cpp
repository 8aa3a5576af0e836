#include "quorin/container/Array.h"
#include "quorin/types/String.h"

#include <gtest/gtest.h>

namespace {

using quorin::container::Array;

// Counts live elements, so the tests see which ones were constructed and destroyed.
struct Counted {
    static int live;
    int value = 7;
    Counted() { ++live; }
    ~Counted() { --live; }
};
int Counted::live = 0;

TEST(ArrayTest, GrowthRule) {
    const struct {
        std::uint32_t count, capacity, grownTo, expectedCapacity;
    } cases[] = {
        {0, 0, 3, 3},             // no storage yet: exactly n
        {3, 3, 4, 7},             // increment clamped up to 4
        {7, 7, 100, 100},         // still not above n: jump to n
        {10, 10, 11, 20},         // increment = count
        {2000, 2000, 2001, 3024}, // increment clamped down to 1024
        {5, 8, 8, 8},             // fits: capacity kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << "/" << c.capacity << " -> " << c.grownTo);
        Array<int> array;
        // Reach the starting state: allocate the capacity exactly, then shrink to the count.
        if (c.capacity != 0) {
            array.setSize(c.capacity);
            array.setSize(c.count);
        }
        ASSERT_EQ(array.getCapacity(), c.capacity);
        ASSERT_EQ(array.getCount(), c.count);
        array.setSize(c.grownTo);
        EXPECT_EQ(array.getCapacity(), c.expectedCapacity);
        EXPECT_EQ(array.getCount(), c.grownTo);
    }
}

TEST(ArrayTest, ShrinkingKeepsCapacityAndZeroFrees) {
    Array<Counted> array;
    array.setSize(10);
    EXPECT_EQ(Counted::live, 10);
    array.setSize(4);
    EXPECT_EQ(Counted::live, 4);
    EXPECT_EQ(array.getCapacity(), 10u);
    array.setSize(6); // within capacity: constructs two
    EXPECT_EQ(Counted::live, 6);
    EXPECT_EQ(array[5].value, 7);
    array.setSize(0);
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(array.getCapacity(), 0u);
    EXPECT_EQ(array.begin(), nullptr);
}

TEST(ArrayTest, GrowingMovesElementsWithoutCopyingThem) {
    Counted::live = 0;
    {
        Array<quorin::types::String> names;
        names.setSize(3);
        names[0] = "zero";
        names[1] = "one";
        names[2] = "two";
        const char* first = names[0].getText();
        names.setSize(50); // moves by bytes: the strings keep their very buffers
        EXPECT_EQ(names[0].getText(), first);
        EXPECT_STREQ(names[2].getText(), "two");
        EXPECT_EQ(names[49].getLength(), 0u);
        int seen = 0;
        for (const auto& name : names) {
            seen += name.isEmpty() ? 0 : 1;
        }
        EXPECT_EQ(seen, 3);
    }
    Array<Counted> counted;
    counted.setSize(3);
    counted.setSize(4);
    EXPECT_EQ(Counted::live, 4); // moved ones were neither copied nor destroyed
}

TEST(ArrayTest, DestructorDestroysTheElementsInUse) {
    Counted::live = 0;
    {
        Array<Counted> array;
        array.setSize(5);
        array.setSize(2);
    }
    EXPECT_EQ(Counted::live, 0);
    EXPECT_STREQ(Array<int>().getClassPath().getText(), "Object:Array");
}

} // namespace

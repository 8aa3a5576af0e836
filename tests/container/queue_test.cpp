/*
 * Tests a queue that links items through fields inside them and leaves their disposal to a
 * QueueOwnership specialization. Here that rule only counts, so the items can be plain locals and
 * be inspected after the queue has let them go. The tests push at both ends, pop from the front,
 * and compare the links left by popFront with those left by clear.
 */
#include "quorin/container/Queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item : quorin::container::Queueable<Item> {
    int value = 0;
    int* released = nullptr;
};

} // namespace

// Has to stand outside the unnamed namespace, in a scope that encloses quorin::container, and
// before the first use that instantiates Queue<Item>. It writes through released, so that pointer
// must be set before an item is released.
template <>
struct quorin::container::QueueOwnership<Item> {
    static void release(Item* item) noexcept { ++*item->released; }
};

namespace {

using quorin::container::Queue;

std::vector<int> drain(Queue<Item>& queue) {
    std::vector<int> out;
    while (Item* item = queue.popFront()) {
        out.push_back(item->value);
    }
    return out;
}

TEST(QueueTest, PopFrontOfAnEmptyQueueIsNull) {
    Queue<Item> queue;
    EXPECT_EQ(queue.popFront(), nullptr);
    EXPECT_EQ(queue.getCount(), 0);
    EXPECT_STREQ(queue.getClassPath().getText(), "Object:Queue");
}

TEST(QueueTest, PushesAtBothEnds) {
    Item a, b, c, d;
    a.value = 1, b.value = 2, c.value = 3, d.value = 4;
    Queue<Item> queue;
    queue.pushFront(&a); // an empty queue: head and tail both
    EXPECT_EQ(queue.getHead(), &a);
    EXPECT_EQ(queue.getTail(), &a);
    queue.pushBack(&b);
    queue.pushFront(&c);
    queue.pushBack(&d);
    EXPECT_EQ(queue.getCount(), 4);
    EXPECT_EQ(a.queue, &queue);
    // The pushes gave a, then a b, then c a b, then c a b d, which reads 3, 1, 2, 4.
    EXPECT_EQ(drain(queue), (std::vector<int>{3, 1, 2, 4}));
    EXPECT_EQ(queue.getTail(), nullptr);
    EXPECT_EQ(queue.getCount(), 0);
}

TEST(QueueTest, PoppedElementsKeepTheirLinks) {
    Item a, b;
    Queue<Item> queue;
    queue.pushBack(&a);
    queue.pushBack(&b);
    EXPECT_EQ(queue.popFront(), &a);
    EXPECT_EQ(a.next, &b); // left as it was
    EXPECT_EQ(b.prev, nullptr);
    EXPECT_EQ(queue.getHead(), &b);
}

TEST(QueueTest, ClearReleasesEveryElementByItsOwnRule) {
    int released = 0;
    Item items[3];
    Queue<Item> queue;
    for (Item& item : items) {
        item.released = &released;
        queue.pushBack(&item);
    }
    queue.clear();
    EXPECT_EQ(released, 3);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.getCount(), 0);
    // Unlike popFront, clear resets the links and the owner.
    for (const Item& item : items) {
        EXPECT_EQ(item.queue, nullptr);
        EXPECT_EQ(item.next, nullptr);
        EXPECT_EQ(item.prev, nullptr);
    }
}

} // namespace

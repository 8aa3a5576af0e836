/*
 * Exercises a list whose elements carry their own links and which holds a counted reference to
 * what it links. The tests read an element's reference count, its owning chain and a counter
 * bumped by its destructor to see who still keeps it alive. A new element starts with its
 * creator's reference; append adds one, and remove or clear gives it back.
 */
#include "quorin/container/Chain.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using quorin::container::Chain;
using quorin::container::Chainable;
using quorin::object::Object;

class Element : public Object, public Chainable<Element> {
public:
    Element(int value, int* destroyed) : value(value), destroyed(destroyed) {}
    ~Element() override { ++*destroyed; }
    int value;

private:
    // Points to a counter owned by the test, which must outlive the element because the destructor
    // writes to it.
    int* destroyed;
};

std::vector<int> values(const Chain<Element>& chain) {
    std::vector<int> out;
    for (Element* element : chain) {
        out.push_back(element->value);
    }
    return out;
}

TEST(ChainTest, AppendAndRemoveCountReferences) {
    int destroyed = 0;
    Chain<Element> chain;
    auto* element = new Element(1, &destroyed);
    chain.append(element);
    EXPECT_EQ(element->getCount(), 2);
    EXPECT_EQ(chain.getCount(), 1);
    EXPECT_EQ(element->getChain(), &chain);
    chain.remove(element);
    EXPECT_EQ(element->getCount(), 1);
    EXPECT_EQ(chain.getCount(), 0);
    EXPECT_FALSE(element->isLinked());
    element->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(ChainTest, RemovingAForeignOrUnlinkedElementChangesNothing) {
    int destroyed = 0;
    Chain<Element> mine;
    Chain<Element> other;
    Element* element = new Element(1, &destroyed);
    other.append(element);
    // The element belongs to other, so mine must neither unlink it nor give up a reference it
    // never took: the count stays 2.
    mine.remove(element);
    EXPECT_EQ(other.getCount(), 1);
    EXPECT_EQ(element->getCount(), 2);
    EXPECT_EQ(element->getChain(), &other);

    Element loose(2, &destroyed);
    mine.remove(&loose);
    EXPECT_EQ(loose.getCount(), 1);
    element->release();
}

TEST(ChainTest, IteratesInInsertionOrderAndNeverVisitsTheSentinel) {
    int destroyed = 0;
    Chain<Element> chain;
    EXPECT_TRUE(values(chain).empty());
    EXPECT_EQ(chain.first(), nullptr);
    for (int i = 0; i < 4; ++i) {
        auto* element = new Element(i, &destroyed);
        chain.append(element);
        element->release(); // the chain's reference is now the only one
    }
    EXPECT_EQ(values(chain), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(chain.first()->value, 0);
    EXPECT_EQ(chain.last()->value, 3);
    EXPECT_EQ(chain.next(chain.last()), nullptr);

    chain.remove(chain.next(chain.first())); // the only reference: destroyed
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(values(chain), (std::vector<int>{0, 2, 3}));
}

TEST(ChainTest, ClearDestroysElementsHeldOnlyByTheChain) {
    int destroyed = 0;
    auto* survivor = new Element(9, &destroyed);
    {
        Chain<Element> chain;
        for (int i = 0; i < 3; ++i) {
            auto* element = new Element(i, &destroyed);
            chain.append(element);
            element->release();
        }
        chain.append(survivor);
        chain.clear();
        EXPECT_EQ(destroyed, 3);
        EXPECT_EQ(chain.getCount(), 0);
        EXPECT_TRUE(chain.isEmpty());
        EXPECT_FALSE(survivor->isLinked());
        // Linking it again shows that clear left it reusable and gives the chain's destructor
        // something to let go: the count falls from 2 back to 1.
        chain.append(survivor);
    } // the chain's destructor clears too
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(survivor->getCount(), 1);
    survivor->release();
}

TEST(ChainTest, ADestroyedLinkedElementUnlinksItself) {
    int destroyed = 0;
    Chain<Element> chain;
    Element first(1, &destroyed);
    {
        Element embedded(2, &destroyed); // embedded: destroyed by its scope, not by a release
        chain.append(&first);
        chain.append(&embedded);
        EXPECT_EQ(chain.getCount(), 2);
    }
    // The embedded element still had a count of 2 when its scope ended. Its own destructor took it
    // out, so the chain keeps no pointer to a dead object.
    EXPECT_EQ(chain.getCount(), 1);
    EXPECT_EQ(values(chain), (std::vector<int>{1}));
    chain.remove(&first);
}

TEST(ChainTest, ClassPathIgnoresTheElementType) {
    Chain<Element> chain;
    EXPECT_STREQ(chain.getClassPath().getText(), "Object:Chain");
}

} // namespace

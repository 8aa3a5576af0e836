#include "quorin/object/Ref.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace {

using quorin::object::Object;
using quorin::object::Ref;

// Counts destructions, so each case sees exactly when the last reference goes.
class Probe : public Object {
public:
    explicit Probe(int* destroyed) : destroyed(destroyed) {}
    ~Probe() override { ++*destroyed; }

private:
    int* destroyed;
};

class DerivedProbe : public Probe {
public:
    using Probe::Probe;
};

class Refusing : public Object {
public:
    explicit Refusing(int* made) {
        ++*made;
        throw std::runtime_error("refused");
    }
};

TEST(RefTest, AdoptTakesTheCreatorsReferenceAndRetainAddsOne) {
    int destroyed = 0;
    auto* probe = new Probe(&destroyed);
    {
        Ref<Probe> adopted = Ref<Probe>::adopt(probe);
        EXPECT_EQ(probe->getCount(), 1);
        {
            Ref<Probe> retained = Ref<Probe>::retain(probe);
            EXPECT_EQ(probe->getCount(), 2);
            EXPECT_EQ(retained.get(), probe);
        }
        EXPECT_EQ(probe->getCount(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);

    // The free forms deduce the class and behave the same.
    auto* other = new Probe(&destroyed);
    {
        auto first = quorin::object::adopt(other);
        auto second = quorin::object::retain(other);
        EXPECT_EQ(other->getCount(), 2);
        EXPECT_TRUE(first == second);
    }
    EXPECT_EQ(destroyed, 2);

    EXPECT_FALSE(Ref<Probe>::adopt(nullptr));
    EXPECT_FALSE(Ref<Probe>::retain(nullptr));
}

TEST(RefTest, CopiesRetainMovesHandOverAndAssignmentsReleaseTheOld) {
    int destroyed = 0;
    Ref<Probe> a = quorin::object::make<Probe>(&destroyed);
    ASSERT_TRUE(a);
    Probe* raw = a.get();
    EXPECT_EQ(raw->getCount(), 1);

    Ref<Probe> copy(a);
    EXPECT_EQ(raw->getCount(), 2);
    Ref<Probe> moved(std::move(copy));
    EXPECT_FALSE(copy); // NOLINT: the moved-from handle is empty, and says so
    EXPECT_EQ(raw->getCount(), 2);

    Ref<Probe> b = quorin::object::make<Probe>(&destroyed);
    b = a; // b's own object goes, a's gains one
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(raw->getCount(), 3);
    b = std::move(moved);
    EXPECT_EQ(raw->getCount(), 2);
    b = nullptr;
    EXPECT_EQ(raw->getCount(), 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(&*a, raw);
    a.reset();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(a, nullptr);
}

TEST(RefTest, SelfAssignmentAndAssigningWhatTheOldObjectKeptAliveAreSafe) {
    int destroyed = 0;
    Ref<Probe> a = quorin::object::make<Probe>(&destroyed);
    Ref<Probe>& same = a;
    a = same;
    EXPECT_EQ(a->getCount(), 1);
    a = std::move(same);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getCount(), 1);
    EXPECT_EQ(destroyed, 0);

    // A handle held inside the object it replaces: the new object is taken before the old one
    // (and with it the holder) goes.
    struct Holder : Probe {
        using Probe::Probe;
        Ref<Probe> next;
    };
    auto holder = quorin::object::make<Holder>(&destroyed);
    holder->next = quorin::object::make<Probe>(&destroyed);
    Ref<Probe> outer = holder;
    holder.reset();
    outer = static_cast<Holder*>(outer.get())->next;
    EXPECT_EQ(destroyed, 1); // the holder, not what it held
    EXPECT_EQ(outer->getCount(), 1);
}

TEST(RefTest, ReleaseHandsTheReferenceOutWithoutTouchingTheCount) {
    int destroyed = 0;
    Ref<Probe> a = quorin::object::make<Probe>(&destroyed);
    Probe* out = a.release();
    EXPECT_FALSE(a);
    EXPECT_EQ(out->getCount(), 1);
    EXPECT_EQ(destroyed, 0); // the handle's going took nothing with it
    Ref<Probe> again = Ref<Probe>::adopt(out);
    EXPECT_EQ(out->getCount(), 1);
    again.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(RefTest, DerivedHandlesConvertAndConstObjectsAreCounted) {
    int destroyed = 0;
    Ref<DerivedProbe> derived = quorin::object::make<DerivedProbe>(&destroyed);
    Ref<Probe> base = derived;
    EXPECT_EQ(base->getCount(), 2);
    Ref<Object> root = std::move(derived);
    EXPECT_EQ(root->getCount(), 2);
    EXPECT_TRUE(root == base);

    Ref<const Probe> constant = Ref<const Probe>::retain(base.get());
    EXPECT_EQ(constant->getCount(), 3);
    base.reset();
    root.reset();
    EXPECT_EQ(destroyed, 0);
    constant.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(RefTest, MakeLeaksNothingWhenTheConstructorThrows) {
    int made = 0;
    EXPECT_THROW((void)quorin::object::make<Refusing>(&made), std::runtime_error);
    EXPECT_EQ(made, 1); // new's memory went back with the exception (AddressSanitizer checks)
}

} // namespace

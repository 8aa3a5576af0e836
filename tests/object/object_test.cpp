/*
 * Checks how Object counts references and how its classes name themselves. Probe reports its
 * destruction through a counter owned by the test, which is how the tests see whether release()
 * destroyed anything. The class path tests compare classes that declare a path with one that
 * inherits it.
 */
#include "quorin/object/Class.h"
#include "quorin/object/Object.h"

#include <gtest/gtest.h>

namespace {

using quorin::object::Object;
using quorin::types::String;

// Counts destructions so tests can see exactly when release() destroys.
class Probe : public Object {
    QUORIN_CLASS_PATH(Object, "Probe")

public:
    explicit Probe(int* destroyed) : destroyed(destroyed) {}
    ~Probe() override { ++*destroyed; }

private:
    // Belongs to the test and must outlive the probe. Copies share the pointer, so each copy adds
    // one when it is destroyed.
    int* destroyed;
};

// Declares no path of its own.
class QuietProbe : public Probe {
public:
    using Probe::Probe;
};

template <typename T>
class Outer {
public:
    class Inner : public Object {
        // The path follows the base named here, Probe, and not the C++ base, Object: hence
        // "Object:Probe:Inner" below.
        QUORIN_CLASS_PATH(Probe, "Inner")
    };
};

TEST(ObjectTest, ReleaseDestroysOnlyOnTheLastReference) {
    int destroyed = 0;
    auto* probe = new Probe(&destroyed);
    EXPECT_EQ(probe->getCount(), 1);
    probe->retain();
    EXPECT_EQ(probe->getCount(), 2);
    probe->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(probe->getCount(), 1);
    // The probe is gone after this call, so only the counter may be looked at.
    probe->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(ObjectTest, CopyStartsWithItsOwnCount) {
    int destroyed = 0;
    Probe original(&destroyed);
    for (int i = 0; i < 4; ++i) {
        original.retain();
    }
    ASSERT_EQ(original.getCount(), 5);
    Probe copy(original);
    EXPECT_EQ(copy.getCount(), 1);
    // Assignment must leave the target's count alone: taking over the 5 would count references to
    // the copy that nobody holds.
    copy = original;
    EXPECT_EQ(copy.getCount(), 1);
}

TEST(ObjectTest, DefaultNameAndTextAreTheClassPath) {
    int destroyed = 0;
    Probe probe(&destroyed);
    EXPECT_STREQ(probe.getClassPath().getText(), "Object:Probe");
    EXPECT_STREQ(probe.getName().getText(), "Object:Probe");
    EXPECT_STREQ(probe.toString().getText(), "Object:Probe");
    EXPECT_STREQ(probe.getClass().getName().getText(), "Object:Probe");
    EXPECT_STREQ(probe.getClass().toString().getText(), "Object:Probe");
    EXPECT_TRUE(probe.isValid());
}

TEST(ObjectTest, ClassPathsFollowTheFirstBase) {
    int destroyed = 0;
    QuietProbe quiet(&destroyed);
    EXPECT_STREQ(quiet.getClassPath().getText(), "Object:Probe");
    EXPECT_STREQ(Object().getClassPath().getText(), "Object");
    EXPECT_STREQ(Object::classPath().getText(), "Object");
    // Nested in a template: only the short name appears.
    EXPECT_STREQ(Outer<int>::Inner().getClassPath().getText(), "Object:Probe:Inner");
    EXPECT_STREQ(String("x").getClassPath().getText(), "Object:String");
    EXPECT_STREQ(quiet.getClass().getClassPath().getText(), "Object:Class");
}

TEST(ObjectTest, ReleaseThroughTheBaseRunsTheDerivedDestructor) {
    int destroyed = 0;
    Object* object = new QuietProbe(&destroyed);
    // Called through Object, yet the counter moves only if destruction reaches ~Probe, so Object's
    // destructor has to be virtual.
    object->release();
    EXPECT_EQ(destroyed, 1);
}

} // namespace

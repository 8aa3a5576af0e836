/*
 * Checks that exception classes declared with QUORIN_EXCEPTION report their own name, message and
 * chain of bases. Two classes, one derived from the other, give a path of four parts, which is
 * read once directly and once through a reference to the root class after a throw.
 */
#include "quorin/object/Exception.h"

#include <gtest/gtest.h>

namespace {

using quorin::object::Exception;

QUORIN_EXCEPTION(DemoIOException, Exception);
QUORIN_EXCEPTION(DemoSeekException, DemoIOException);

TEST(ExceptionTest, AnswersKindNameAndMessage) {
    const DemoIOException error("x");
    EXPECT_STREQ(error.getName().getText(), "DemoIOException");
    EXPECT_STREQ(error.toString().getText(), "x");
    EXPECT_STREQ(error.getClassPath().getText(), "Object:Exception:DemoIOException");

    const Exception root("root");
    EXPECT_STREQ(root.getName().getText(), "Exception");
    EXPECT_STREQ(root.getClassPath().getText(), "Object:Exception");
}

TEST(ExceptionTest, CaughtByReferenceToTheRootKeepsItsKind) {
    try {
        throw DemoSeekException("bad seek");
    } catch (const Exception& caught) {
        EXPECT_STREQ(caught.getName().getText(), "DemoSeekException");
        EXPECT_STREQ(caught.getMessage().getText(), "bad seek");
        EXPECT_STREQ(caught.getClassPath().getText(),
                     "Object:Exception:DemoIOException:DemoSeekException");
        // The copy is a plain Exception whatever was caught, so the message has to live in the
        // root part to survive.
        const Exception copy(caught);
        EXPECT_STREQ(copy.toString().getText(), "bad seek");
        return;
    }
    FAIL() << "not caught";
}

} // namespace

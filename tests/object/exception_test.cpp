#include "quorin/object/Exception.h"

#include <gtest/gtest.h>

#include <exception>
#include <string_view>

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

// Code that knows only the standard root hears the framework's errors, kind and message
// intact, and a handler for the framework's root still comes first where both are written.
TEST(ExceptionTest, IsAStandardExceptionWhoseWhatIsTheMessage) {
    // UTF-8 sequences of two, three and four bytes: a German word, a dash and a smiling face.
    const char* const utf8 = "gr\xc3\xb6\xc3\x9f"
                             "e \xe2\x80\x94 \xf0\x9f\x99\x82";
    const char* const messages[] = {"bad seek", "", utf8};
    for (const char* message : messages) {
        try {
            throw DemoSeekException(message);
        } catch (const std::exception& caught) {
            EXPECT_STREQ(caught.what(), message);
            const auto* framework = dynamic_cast<const Exception*>(&caught);
            ASSERT_NE(framework, nullptr);
            EXPECT_STREQ(framework->getName().getText(), "DemoSeekException");
            EXPECT_STREQ(framework->getClassPath().getText(),
                         "Object:Exception:DemoIOException:DemoSeekException");
            // The Object part is the first base: the same address as the exception.
            EXPECT_EQ(
                static_cast<const void*>(static_cast<const quorin::object::Object*>(framework)),
                static_cast<const void*>(framework));
            continue;
        }
        ADD_FAILURE() << "not caught as std::exception: " << message;
    }

    std::string_view which;
    try {
        throw DemoIOException("x");
    } catch (const Exception& caught) {
        which = "framework";
    } catch (const std::exception&) {
        which = "standard";
    }
    EXPECT_EQ(which, "framework");

    // Kept past its handler, it still answers its message.
    std::exception_ptr held;
    try {
        throw DemoIOException("kept");
    } catch (...) {
        held = std::current_exception();
    }
    try {
        std::rethrow_exception(held);
    } catch (const std::exception& caught) {
        EXPECT_STREQ(caught.what(), "kept");
    }
}

} // namespace

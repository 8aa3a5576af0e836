// The window layer's pixel formats against what GLX says of the screen's frame-buffer
// configurations when each is asked about in full, on a connection of the test's own.

#include "quorin/platform/Rendering.h"
#include "tests/platform/Recorder.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <vector>

namespace quorin::testing {
namespace {

using platform::PixelFormat;
using platform::rendering;

// A format as GLX gives it, with what choosing weighs beside the description.
struct Expected {
    PixelFormat described;
    bool slow = false;
    int samples = 0;
    int depth = 0;
};

std::uint8_t bits(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Every configuration of the screen asked about: those that draw to windows in RGBA through a
// true-colour visual, in the server's order.
std::vector<Expected> askEveryConfiguration(::Display* display, int& defaultDepth) {
    int screen = DefaultScreen(display);
    defaultDepth = DefaultDepth(display, screen);
    std::vector<Expected> formats;
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count);
    for (int i = 0; i < count; ++i) {
        auto get = [&](int attribute) {
            int value = 0;
            glXGetFBConfigAttrib(display, configs[i], attribute, &value);
            return value;
        };
        if ((get(GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) == 0 ||
            (get(GLX_RENDER_TYPE) & GLX_RGBA_BIT) == 0 || get(GLX_LEVEL) != 0 ||
            get(GLX_X_RENDERABLE) == 0) {
            continue;
        }
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
        if (visual == nullptr) {
            continue;
        }
        if (visual->c_class == TrueColor || visual->c_class == DirectColor) {
            Expected format;
            format.slow = get(GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG ||
                          get(GLX_CONFIG_CAVEAT) == GLX_NON_CONFORMANT_CONFIG;
            format.samples = get(GLX_SAMPLES);
            format.depth = visual->depth;
            PixelFormat& d = format.described;
            d.flags = PixelFormat::DrawToWindow | PixelFormat::SupportOpenGL |
                      (get(GLX_DOUBLEBUFFER) ? PixelFormat::DoubleBuffer : 0) |
                      (get(GLX_STEREO) ? 0x02 : 0);
            d.redBits = bits(get(GLX_RED_SIZE));
            d.greenBits = bits(get(GLX_GREEN_SIZE));
            d.blueBits = bits(get(GLX_BLUE_SIZE));
            d.redShift = bits(std::countr_zero(visual->red_mask));
            d.greenShift = bits(std::countr_zero(visual->green_mask));
            d.blueShift = bits(std::countr_zero(visual->blue_mask));
            d.colorBits = bits(d.redBits + d.greenBits + d.blueBits);
            d.alphaBits = bits(get(GLX_ALPHA_SIZE));
            d.alphaShift = d.alphaBits == 0 ? 0 : d.colorBits;
            d.accumRedBits = bits(get(GLX_ACCUM_RED_SIZE));
            d.accumGreenBits = bits(get(GLX_ACCUM_GREEN_SIZE));
            d.accumBlueBits = bits(get(GLX_ACCUM_BLUE_SIZE));
            d.accumAlphaBits = bits(get(GLX_ACCUM_ALPHA_SIZE));
            d.accumBits =
                bits(d.accumRedBits + d.accumGreenBits + d.accumBlueBits + d.accumAlphaBits);
            d.depthBits = bits(get(GLX_DEPTH_SIZE));
            d.stencilBits = bits(get(GLX_STENCIL_SIZE));
            d.auxBuffers = bits(get(GLX_AUX_BUFFERS));
            formats.push_back(format);
        }
        XFree(visual);
    }
    if (configs != nullptr) {
        XFree(configs);
    }
    return formats;
}

void expectSame(const PixelFormat& got, const PixelFormat& want, int number) {
    SCOPED_TRACE(::testing::Message() << "format " << number);
    EXPECT_EQ(got.flags, want.flags);
    EXPECT_EQ(got.pixelType, want.pixelType);
    EXPECT_EQ(got.colorBits, want.colorBits);
    EXPECT_EQ(got.redBits, want.redBits);
    EXPECT_EQ(got.redShift, want.redShift);
    EXPECT_EQ(got.greenBits, want.greenBits);
    EXPECT_EQ(got.greenShift, want.greenShift);
    EXPECT_EQ(got.blueBits, want.blueBits);
    EXPECT_EQ(got.blueShift, want.blueShift);
    EXPECT_EQ(got.alphaBits, want.alphaBits);
    EXPECT_EQ(got.alphaShift, want.alphaShift);
    EXPECT_EQ(got.accumBits, want.accumBits);
    EXPECT_EQ(got.accumRedBits, want.accumRedBits);
    EXPECT_EQ(got.accumGreenBits, want.accumGreenBits);
    EXPECT_EQ(got.accumBlueBits, want.accumBlueBits);
    EXPECT_EQ(got.accumAlphaBits, want.accumAlphaBits);
    EXPECT_EQ(got.depthBits, want.depthBits);
    EXPECT_EQ(got.stencilBits, want.stencilBits);
    EXPECT_EQ(got.auxBuffers, want.auxBuffers);
}

class PixelFormatTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        own = XOpenDisplay(nullptr);
        ASSERT_NE(own, nullptr);
        expected = askEveryConfiguration(own, defaultDepth);
        ASSERT_FALSE(expected.empty());
    }
    void TearDown() override {
        if (own != nullptr) {
            XCloseDisplay(own);
        }
        DisplayTest::TearDown();
    }

    // The number of the format that is nearest the request, the first of equals: missing bits
    // count 10000 each, extra ones 1, colour bits off 10 each, a single buffer asked for but
    // double given 50; slow formats 1000000 more, multisampled 100000, another visual depth 5.
    int nearest(const PixelFormat& request) const {
        int best = 0;
        long bestScore = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Expected& format = expected[i];
            const PixelFormat& have = format.described;
            bool doubled = (have.flags & PixelFormat::DoubleBuffer) != 0;
            if ((request.flags & PixelFormat::DoubleBuffer) != 0 && !doubled) {
                continue;
            }
            long score = 0;
            auto counted = [&score](int wanted, int given) {
                score += given < wanted ? 10000L * (wanted - given) : (given - wanted);
            };
            counted(request.alphaBits, have.alphaBits);
            counted(request.depthBits, have.depthBits);
            counted(request.stencilBits, have.stencilBits);
            counted(request.accumBits, have.accumBits);
            counted(request.auxBuffers, have.auxBuffers);
            score += 10L * std::abs(request.colorBits - have.colorBits);
            score += (request.flags & PixelFormat::DoubleBuffer) == 0 && doubled ? 50 : 0;
            score += (format.slow ? 1000000 : 0) + (format.samples > 0 ? 100000 : 0) +
                     (format.depth != defaultDepth ? 5 : 0);
            if (best == 0 || score < bestScore) {
                best = static_cast<int>(i + 1);
                bestScore = score;
            }
        }
        return best;
    }

    ::Display* own = nullptr;
    std::vector<Expected> expected;
    int defaultDepth = 0;
};

// Formats are described when first asked about: in any order, and before or after choosing,
// each is what GLX says of its configuration, under the same number.
TEST_F(PixelFormatTest, EveryFormatIsWhatGlxSaysOfItsConfiguration) {
    platform::NativeWindow* window = topLevel();
    ASSERT_NE(window, nullptr);
    auto count = static_cast<int>(expected.size());
    PixelFormat described;
    ASSERT_EQ(rendering().describePixelFormat(window, count, described), count);
    for (int number = count; number >= 1; number -= 2) {
        ASSERT_EQ(rendering().describePixelFormat(window, number, described), count);
        expectSame(described, expected[number - 1].described, number);
    }
    PixelFormat request;
    request.flags = PixelFormat::DoubleBuffer;
    request.colorBits = 24;
    request.depthBits = 24;
    ASSERT_GT(rendering().choosePixelFormat(window, request), 0);
    for (int number = 1; number <= count; ++number) {
        ASSERT_EQ(rendering().describePixelFormat(window, number, described), count);
        expectSame(described, expected[number - 1].described, number);
    }
    EXPECT_EQ(rendering().describePixelFormat(window, count + 1, described), 0);
}

// Choosing looks only among the configurations GLX picks for the request while one of them
// lacks nothing; the answer is still the one that weighing every format gives, both for
// requests the screen meets and for those it cannot (where every format is weighed).
TEST_F(PixelFormatTest, TheChosenFormatIsTheNearestOfAll) {
    platform::NativeWindow* window = topLevel();
    ASSERT_NE(window, nullptr);
    struct Case {
        bool doubled;
        int color, alpha, depth, stencil, accum, aux;
    };
    const Case cases[] = {
        {true, 24, 8, 24, 8, 0, 0},  {true, 24, 0, 0, 0, 0, 0},    {false, 24, 0, 24, 0, 0, 0},
        {false, 16, 0, 16, 0, 0, 0}, {true, 32, 8, 32, 8, 0, 0},   {true, 24, 8, 24, 8, 64, 0},
        {true, 24, 0, 24, 0, 0, 4},  {true, 24, 16, 24, 16, 0, 0}, {false, 0, 0, 0, 0, 0, 0},
        {true, 48, 0, 0, 0, 32, 0},
    };
    for (const Case& c : cases) {
        PixelFormat request;
        request.flags = PixelFormat::DrawToWindow | PixelFormat::SupportOpenGL |
                        (c.doubled ? PixelFormat::DoubleBuffer : 0);
        request.colorBits = bits(c.color);
        request.alphaBits = bits(c.alpha);
        request.depthBits = bits(c.depth);
        request.stencilBits = bits(c.stencil);
        request.accumBits = bits(c.accum);
        request.auxBuffers = bits(c.aux);
        SCOPED_TRACE(::testing::Message()
                     << "double " << c.doubled << ", colour " << c.color << ", alpha " << c.alpha
                     << ", depth " << c.depth << ", stencil " << c.stencil << ", accum " << c.accum
                     << ", aux " << c.aux);
        EXPECT_EQ(rendering().choosePixelFormat(window, request), nearest(request));
    }
}

} // namespace
} // namespace quorin::testing

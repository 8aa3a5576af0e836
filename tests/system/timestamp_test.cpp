/*
 * Checks that a 64-bit count and its high and low 32-bit words convert both ways, and that the
 * Unix epoch lies at the right count from 1601.
 */
#include "quorin/system/Timestamp.h"

#include <gtest/gtest.h>

namespace {

using quorin::system::Timestamp;

TEST(TimestampTest, WordsMakeTheCount) {
    const Timestamp stamp(0x01D9A1B2u, 0xC3D4E5F6u);
    EXPECT_EQ(stamp.getValue(), 0x01D9A1B2C3D4E5F6ull);
    EXPECT_EQ(stamp.getHigh(), 0x01D9A1B2u);
    EXPECT_EQ(stamp.getLow(), 0xC3D4E5F6u);
    EXPECT_EQ(Timestamp(stamp.getValue()), stamp);
    EXPECT_EQ(Timestamp().getValue(), 0u);
    EXPECT_LT(Timestamp(1), Timestamp(1, 0)) << "the high word counts 2^32 intervals";
    EXPECT_STREQ(stamp.getClassPath().getText(), "Object:Timestamp");
}

TEST(TimestampTest, TheUnixEpochIs369YearsIn) {
    // 1601 to 1970: 369 years, 89 of them leap years.
    EXPECT_EQ(Timestamp::UnixEpoch, (369ull * 365 + 89) * 86400 * Timestamp::IntervalsPerSecond);
    // 134774 days are 11644473600 seconds, so this literal also pins IntervalsPerSecond to
    // 10000000.
    EXPECT_EQ(Timestamp::UnixEpoch, 116444736000000000ull);
}

} // namespace

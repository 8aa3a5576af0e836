#pragma once

#include "quorin/Export.h"
#include "quorin/object/Object.h"

#include <compare>
#include <cstdint>

namespace quorin::system {

// A point in time: a count of 100-nanosecond intervals since 1 January 1601, UTC. Made of two
// 32-bit words, it is the high word shifted left by 32 plus the low word.
class QUORIN_EXPORT Timestamp : public object::Object {
    QUORIN_CLASS_PATH(Object, "Timestamp")

public:
    // Intervals of 100 ns in one second.
    static constexpr std::uint64_t IntervalsPerSecond = 10000000;
    // The count at 1 January 1970, UTC.
    static constexpr std::uint64_t UnixEpoch = 11644473600ULL * IntervalsPerSecond;

    // The epoch itself, a count, or the two words of a count.
    Timestamp() noexcept = default;
    explicit Timestamp(std::uint64_t intervals) noexcept : intervals(intervals) {}
    Timestamp(std::uint32_t high, std::uint32_t low) noexcept
        : intervals((std::uint64_t{high} << 32) + low) {}

    // The count and its two words.
    std::uint64_t getValue() const noexcept { return intervals; }
    std::uint32_t getHigh() const noexcept { return static_cast<std::uint32_t>(intervals >> 32); }
    std::uint32_t getLow() const noexcept { return static_cast<std::uint32_t>(intervals); }

    // Compared by count.
    bool operator==(const Timestamp& other) const noexcept { return intervals == other.intervals; }
    std::strong_ordering operator<=>(const Timestamp& other) const noexcept {
        return intervals <=> other.intervals;
    }

private:
    std::uint64_t intervals = 0;
};

} // namespace quorin::system

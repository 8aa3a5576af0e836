#pragma once

#include "quorin/Export.h"
#include "quorin/application/Message.h"

#include <cstddef>
#include <cstdint>

// The message pool and the parameter blocks' pools behind Message, for Message.cpp: each thread
// takes and gives records and blocks through magazines of its own and trades whole magazines
// with the pools under their one mutex.
namespace quorin::application::pool {

// Raw storage for one record; the caller constructs it in place.
QUORIN_EXPORT void* takeMessageRecord();
// A destroyed record back to its pool.
QUORIN_EXPORT void giveMessageRecord(Message* record) noexcept;

// Blocks for the parameters of a message that has outgrown the two slots in its record, in
// four sizes (a message past the largest keeps its parameters on the heap).
inline constexpr int parameterBlockClasses = 4;
inline constexpr std::size_t parameterBlockBytes[parameterBlockClasses] = {256, 1024, 4096, 16384};
// A block of class `sizeClass` (0 to 3), 64-byte aligned; throws when the pool cannot grow.
QUORIN_EXPORT void* takeParameterBlock(int sizeClass);
// A block back to the pool of its class.
QUORIN_EXPORT void giveParameterBlock(int sizeClass, void* block) noexcept;
// Counts parameters that messages took up (a positive change) or let go (a negative one), for
// Message::poolUse().
QUORIN_EXPORT void countParameters(std::int32_t change) noexcept;

} // namespace quorin::application::pool

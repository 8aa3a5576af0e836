#pragma once

#include "quorin/Export.h"
#include "quorin/application/Message.h"

// The message and parameter pools behind Message's records, for Message.cpp: each thread takes
// and gives records through magazines of its own and trades whole magazines with the pools
// under their one mutex.
namespace quorin::application::pool {

// Raw storage for one record; the caller constructs it in place.
QUORIN_EXPORT void* takeMessageRecord();
// A destroyed record back to its pool.
QUORIN_EXPORT void giveMessageRecord(Message* record) noexcept;
// The same for parameter records.
QUORIN_EXPORT void* takeParameterRecord();
QUORIN_EXPORT void giveParameterRecord(Message::Parameter* record) noexcept;

} // namespace quorin::application::pool

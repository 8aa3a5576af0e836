/*
 * Keeps a message's named parameters one after another in 32-byte slots: first in the message's
 * own record, then in a pool block, then on the heap as they grow. The add methods go through
 * append(), which calls reserve() to move everything when room runs out and index() to enter the
 * name in a hash index, where the storage has one. findParameter() asks that index first and scans
 * whatever it leaves out. Objects and callables among the parameters are counted references:
 * copying a message retains them and clearing it releases them. releaseMessage() ends a message by
 * destroying its parameters and then giving its record back to the pool.
 */
#include "quorin/application/Message.h"

#include "quorin/application/Delivery.h"
#include "quorin/application/MessagePool.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

namespace quorin::application {

using pool::giveMessageRecord;
using pool::takeMessageRecord;

namespace {

using Parameter = Message::Parameter;
constexpr std::uint32_t slotSize = sizeof(Parameter);
static_assert(slotSize == 32, "a parameter is one 32-byte slot");
static_assert(std::is_trivially_copyable_v<Parameter>, "parameters are copied as bytes");

// Where a message's slots are: in the record, in a block of the pool (the class plus one), or
// on the heap.
constexpr std::uint8_t inRecord = 0;
constexpr std::uint8_t onHeap = pool::parameterBlockClasses + 1;

// Each class of block: its slots, then (past eight slots, where scanning stops paying) an
// index of as many buckets as twice the slots, rounded up to a power of two, each a slot number
// plus one (zero: empty).
struct BlockLayout {
    std::uint32_t slots;
    std::uint32_t buckets;
};
// With 32-byte slots and 2-byte buckets these come to 256, 1024, 4096 and 16384 bytes; the second
// is 28 * 32 + 64 * 2.
constexpr BlockLayout blockLayouts[pool::parameterBlockClasses] = {
    {8, 0}, {28, 64}, {112, 256}, {448, 1024}};
using Bucket = std::uint16_t;

constexpr bool layoutsFit() {
    for (int c = 0; c < pool::parameterBlockClasses; ++c) {
        const BlockLayout& layout = blockLayouts[c];
        // The sum must equal the pool's block size exactly, so a change to either table alone
        // stops the build. The second condition makes index() able to name every parameter in a
        // pool block and leaves empty buckets for a search to end at.
        if (layout.slots * slotSize + layout.buckets * sizeof(Bucket) !=
                pool::parameterBlockBytes[c] ||
            (layout.buckets != 0 && layout.slots > layout.buckets / 2)) {
            return false;
        }
    }
    return true;
}
static_assert(layoutsFit(), "each block holds its slots and an index at most half full");

// Heap storage: past this many slots (2 GiB of them) a message takes no more parameters.
constexpr std::uint32_t maximumSlots = 1u << 26;
// A bucket holds a slot number below 32,768; the parameters past it are scanned.
constexpr std::uint32_t maximumBuckets = 65536;

// 896 slots want 1792 buckets and get 2048. Doubling stops at `maximumBuckets` because a 16-bit
// bucket cannot number more slots; larger storage keeps that index and has its later parameters
// scanned.
std::uint32_t heapBuckets(std::uint32_t slots) noexcept {
    std::uint32_t buckets = 64;
    while (buckets < 2 * slots && buckets < maximumBuckets) {
        buckets *= 2;
    }
    return buckets;
}

// The index lies straight behind the last slot of the capacity, not behind the last one used, so
// it is found at `slots + capacity` and stays put while parameters are added.
std::size_t storageBytes(std::uint32_t slots, std::uint32_t buckets) noexcept {
    return static_cast<std::size_t>(slots) * slotSize + buckets * sizeof(Bucket);
}

// The length a name is kept and compared over: up to its end, at most 48 bytes. Never reads
// past the terminating zero.
std::uint32_t keptLength(const char* text) noexcept {
    std::uint32_t length = 0;
    while (length < Message::nameSize && text[length] != '\0') {
        ++length;
    }
    return length;
}

// The hash of a name's kept bytes, a word at a time (the same bytes hash the same wherever they
// lie, in a slot or in the caller's text).
std::uint32_t hashName(const char* text, std::uint32_t length) noexcept {
    std::uint64_t hash = 0x9e3779b97f4a7c15ull ^ length;
    std::uint32_t at = 0;
    for (; at + 8 <= length; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + at, sizeof word);
        hash = (hash ^ word) * 0xbf58476d1ce4e5b9ull;
        hash ^= hash >> 31;
    }
    // The last one to seven bytes, first byte lowest: "abc" becomes 0x636261. Reading a whole word
    // here could run past the end of the caller's text.
    if (at < length) {
        std::uint64_t word = 0;
        for (std::uint32_t i = at; i < length; ++i) {
            word |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i]))
                    << (8 * (i - at));
        }
        hash = (hash ^ word) * 0xbf58476d1ce4e5b9ull;
    }
    // The callers keep only the low bits as a bucket number, so the high bits are folded down into
    // them.
    hash ^= hash >> 29;
    hash *= 0x94d049bb133111ebull;
    hash ^= hash >> 32;
    return static_cast<std::uint32_t>(hash);
}

// Kinds whose value is a counted reference. One such parameter sets `counting`, and without it
// copying and clearing skip the walk over the parameters.
bool holdsCount(std::int32_t kind) noexcept {
    return kind == Message::ObjectKind || kind == Message::CallableKind;
}

// Storage that is not the record's own back to where it came from.
void freeStorage(Parameter* slots, std::uint8_t storage) noexcept {
    // Heap storage comes from a plain ::operator new in reserve() or copyParameters(). For a pool
    // block the number less one is its class, so 1 gives back an eight-slot block. Slots in the
    // record need nothing.
    if (storage == onHeap) {
        ::operator delete(slots);
    } else if (storage != inRecord) {
        pool::giveParameterBlock(storage - 1, slots);
    }
}

} // namespace

// Parameters.

types::String Message::Parameter::getName() const {
    // The stored name has no terminating zero that can be relied on, so it is copied out and ended
    // here, with room for a full 48 bytes and the zero.
    char text[nameSize + 1];
    std::memcpy(text, nameText(), nameLength);
    text[nameLength] = '\0';
    return types::String(text);
}

// For a name "size" the text "sizes" agrees over four bytes but goes on, so it does not match. A
// text longer than 48 bytes matches a name that was cut from it, as it does in findParameter().
bool Message::Parameter::isNamed(const char* text) const noexcept {
    // strncmp stops at the text's end, so a shorter text is never read past; equal over the
    // name's length, the text must end there too (or be as long as a name can be).
    return text != nullptr && std::strncmp(nameText(), text, nameLength) == 0 &&
           (nameLength == nameSize || text[nameLength] == '\0');
}

// The getters do not convert: asked for another kind than the one stored, they answer null or
// zero, so an integer 5 reads as 0 through getUnsigned().
void* Message::Parameter::getPointer() const noexcept {
    return kind == PointerKind ? value.pointer : nullptr;
}

std::int32_t Message::Parameter::getInteger() const noexcept {
    return kind == IntegerKind ? value.integer : 0;
}

std::uint32_t Message::Parameter::getUnsigned() const noexcept {
    return kind == UnsignedKind ? value.word : 0;
}

double Message::Parameter::getDouble() const noexcept {
    return kind == DoubleKind ? value.real : 0.0;
}

// The reference stays the message's own; a caller that keeps the object past the message must
// retain it.
object::Object* Message::Parameter::getObject() const noexcept {
    return kind == ObjectKind ? value.object : nullptr;
}

// The kind decides how many floats are readable, four or two, and any index outside them gives 0.
// A rectangle's height is index 3, while index 2 of a point is out of range.
float Message::Parameter::getFloat(int index) const noexcept {
    const int words = kind == RectKind || kind == ColorKind   ? 4
                      : kind == PointKind || kind == SizeKind ? 2
                                                              : 0;
    return index >= 0 && index < words ? value.floats[index] : 0.0f;
}

// Messages.

Message::Message(std::int32_t what, Handler* target) noexcept : what(what), target(target) {}

// The base is built afresh, so the copy does not take over the original's place in a queue.
Message::Message(const Message& other)
    : container::Queueable<Message>(), what(other.what), target(other.target) {
    copyParameters(other);
}

Message& Message::operator=(const Message& other) {
    if (this != &other) {
        // copyParameters() overwrites the storage fields without freeing anything, so the old
        // parameters must go first. If the copy then cannot get memory, this message is left with
        // the new code and target and no parameters.
        clearParameters();
        what = other.what;
        target = other.target;
        copyParameters(other);
    }
    return *this;
}

Message::~Message() {
    clearParameters();
}

// The copy has the original's layout, its index included, so both copy as they are.
void Message::copyParameters(const Message& other) {
    const Parameters& from = other.parameters;
    if (from.count == 0) {
        return;
    }
    Parameters& to = parameters;
    // The block is obtained before any field changes, so a failed allocation leaves this message
    // empty and valid. With slots in the record, `to.slots` already points into this message and
    // must not be copied from the other one.
    if (from.storage != inRecord) {
        void* block = from.storage == onHeap
                          ? ::operator new(storageBytes(from.capacity, from.buckets))
                          : pool::takeParameterBlock(from.storage - 1);
        to.slots = static_cast<Parameter*>(block);
        to.capacity = from.capacity;
        to.storage = from.storage;
        to.buckets = from.buckets;
        if (from.buckets != 0) {
            std::memcpy(to.slots + to.capacity, from.slots + from.capacity,
                        from.buckets * sizeof(Bucket));
        }
    }
    std::memcpy(static_cast<void*>(to.slots), from.slots, from.used * slotSize);
    to.used = from.used;
    to.count = from.count;
    to.lastAt = from.lastAt;
    to.scanFrom = from.scanFrom;
    to.counting = from.counting;
    if (to.counting) {
        // The bytes just copied include the pointers, and both messages will release them when
        // cleared, so the copy needs a reference of its own to each.
        for (Parameter* parameter : to) {
            if (parameter->kind == ObjectKind && parameter->value.object != nullptr) {
                parameter->value.object->retain();
            } else if (parameter->kind == CallableKind && parameter->value.pointer != nullptr) {
                static_cast<Callable::Record*>(parameter->value.pointer)->retain();
            }
        }
    }
    pool::countParameters(to.count);
}

// The message is built in a record of the pool, so it must end through releaseMessage() and not
// through delete.
Message* Message::newMessage(std::int32_t what, Handler* target) {
    return new (takeMessageRecord()) Message(what, target);
}

Message* Message::newMessage(const Message& other) {
    Message* copy = newMessage(other.what, other.target);
    try {
        copy->copyParameters(other);
    } catch (...) {
        releaseMessage(copy);
        throw;
    }
    return copy;
}

// Takes over the caller's reference to `call`, whether it succeeds or throws. On success it
// belongs to the parameter, and clearParameters() releases it.
Message* Message::newCall(Callable::Record* call, Handler* target) {
    Message* message = nullptr;
    try {
        message = newMessage(Invoke, target);
        message->append(CallableKind, "callable")->value.pointer = call;
    } catch (...) {
        // The parameter was never filled in, so releasing the message cannot release the callable
        // a second time. The message is still null if newMessage() itself threw, which
        // releaseMessage() accepts.
        call->release();
        releaseMessage(message);
        throw;
    }
    return message;
}

void Message::releaseMessage(Message* message) {
    if (message == nullptr) {
        return;
    }
    if (message->count > 1) {
        --message->count;
        return;
    }
    // The destructor releases the parameters and must finish before the record goes back, as the
    // pool may hand the record out again from then on.
    message->~Message();
    giveMessageRecord(message);
}

// The guard gives the message up on every way out, also when the callable or the handler throws.
void deliverInvoke(Message* message) {
    struct Releasing {
        Message* message;
        ~Releasing() { Message::releaseMessage(message); }
    } releasing{message};
    // run() and not runAndRelease(): the reference belongs to the message's parameter and is
    // dropped when the message is cleared, so releasing it here would count it down twice.
    if (Callable::Record* call = message->getCallable()) {
        call->run(); // the message holds it meanwhile
    } else if (Handler* target = message->getTarget()) {
        target->handleMessage(message);
    }
}

Message::Lender::~Lender() {
    releaseMessage(spare);
}

// Makes room for `slots` more slots by moving all parameters to larger storage. Parameter pointers
// handed out earlier are invalid afterwards. The smallest class that fits is taken: 7 slots used
// and 2 more wanted make 9, which gets the 28-slot block.
void Message::reserve(std::uint32_t slots) {
    Parameters& p = parameters;
    // Compared by subtraction, which cannot wrap since `used` never exceeds the maximum, while a
    // sum could.
    if (slots > maximumSlots - p.used) {
        throw std::bad_alloc();
    }
    const std::uint32_t needed = p.used + slots;
    int sizeClass = 0;
    while (sizeClass < pool::parameterBlockClasses && blockLayouts[sizeClass].slots < needed) {
        ++sizeClass;
    }
    std::uint32_t capacity = 0;
    std::uint32_t buckets = 0;
    std::uint8_t storage = onHeap;
    void* block = nullptr;
    if (sizeClass < pool::parameterBlockClasses) {
        block = pool::takeParameterBlock(sizeClass);
        capacity = blockLayouts[sizeClass].slots;
        buckets = blockLayouts[sizeClass].buckets;
        storage = static_cast<std::uint8_t>(sizeClass + 1);
    } else {
        // Doubling keeps the number of moves small as a message grows: a full 448-slot block that
        // needs one more slot becomes 896 slots on the heap.
        capacity = std::max(needed, std::min(2 * p.capacity, maximumSlots));
        buckets = heapBuckets(capacity);
        block = ::operator new(storageBytes(capacity, buckets));
    }
    // Everything that can throw is behind this point, so a failure leaves the old storage in use.
    // It is freed only after its slots are copied.
    std::memcpy(block, static_cast<const void*>(p.slots), p.used * slotSize);
    freeStorage(p.slots, p.storage);
    p.slots = static_cast<Parameter*>(block);
    p.capacity = capacity;
    p.storage = storage;
    p.buckets = buckets;
    // The old index is of no use with another number of buckets, so it is built again from slot 0,
    // in order, because index() takes only the parameter that `scanFrom` points at. Without
    // buckets `scanFrom` stays 0 and lookups scan everything.
    p.scanFrom = 0;
    if (buckets != 0) {
        std::memset(p.slots + capacity, 0, buckets * sizeof(Bucket));
        for (std::uint32_t at = 0; at < p.used; at += p.slots[at].slots()) {
            index(at);
        }
    }
}

// Names the parameter at slot `at` in the index, unless a parameter before it was left out
// (lookups scan on from there, and so find the first of a name) or its slot number is past
// what keeps the index at most half full.
void Message::index(std::uint32_t at) noexcept {
    Parameters& p = parameters;
    // With 65536 buckets, a parameter that starts at slot 32768 or later is left out. `scanFrom`
    // then stops moving, so the first condition keeps out all that follow it.
    if (at != p.scanFrom || at >= p.buckets / 2) {
        return;
    }
    const Parameter& parameter = p.slots[at];
    auto* buckets = reinterpret_cast<Bucket*>(p.slots + p.capacity);
    const std::uint32_t mask = p.buckets - 1;
    std::uint32_t bucket = hashName(parameter.nameText(), parameter.nameLength) & mask;
    // Takes the next free bucket, wrapping at the end; the half-empty index ensures there is one.
    // A second parameter of the same name lands further along the same path, so a search meets the
    // earlier one first.
    while (buckets[bucket] != 0) {
        bucket = (bucket + 1) & mask;
    }
    buckets[bucket] = static_cast<Bucket>(at + 1);
    p.scanFrom = at + parameter.slots();
}

Message::Parameter* Message::append(std::int32_t kind, const char* name) {
    if (name == nullptr) {
        name = "";
    }
    const std::uint32_t length = keptLength(name);
    const std::uint32_t slots = Parameter::slotsFor(length);
    Parameters& p = parameters;
    // Room is made before any field changes, so a failed reserve() leaves the message as it was.
    if (p.capacity - p.used < slots) {
        reserve(slots);
    }
    const std::uint32_t at = p.used;
    Parameter* parameter = p.slots + at;
    // The value starts as zero, so an object or callable parameter not yet filled in reads as null
    // and is skipped by copying and clearing.
    std::memset(static_cast<void*>(parameter), 0, slotSize);
    parameter->kind = static_cast<std::uint8_t>(kind);
    parameter->nameLength = static_cast<std::uint8_t>(length);
    std::memcpy(parameter->nameText(), name, length);
    p.used = at + slots;
    p.lastAt = at;
    ++p.count;
    p.counting = p.counting || holdsCount(kind);
    // Comes after the name is written, since index() hashes it from the slot.
    if (p.buckets != 0) {
        index(at);
    }
    pool::countParameters(1);
    return parameter;
}

// The order of `words` is the order getFloat() numbers them in.
Message::Parameter* Message::appendFloats(std::int32_t kind, const char* name,
                                          std::initializer_list<float> words) {
    Parameter* parameter = append(kind, name);
    int index = 0;
    for (float word : words) {
        parameter->value.floats[index++] = word;
    }
    return parameter;
}

// The pointer is only carried: the message neither counts nor frees what it points to, so that
// must outlive every use of it.
Message::Parameter* Message::addPointer(const char* name, void* pointer) {
    Parameter* parameter = append(PointerKind, name);
    parameter->value.pointer = pointer;
    return parameter;
}

Message::Parameter* Message::addInteger(const char* name, std::int32_t integer) {
    Parameter* parameter = append(IntegerKind, name);
    parameter->value.integer = integer;
    return parameter;
}

Message::Parameter* Message::addUnsigned(const char* name, std::uint32_t word) {
    Parameter* parameter = append(UnsignedKind, name);
    parameter->value.word = word;
    return parameter;
}

Message::Parameter* Message::addDouble(const char* name, double real) {
    Parameter* parameter = append(DoubleKind, name);
    parameter->value.real = real;
    return parameter;
}

Message::Parameter* Message::addObject(const char* name, object::Object* object) {
    Parameter* parameter = append(ObjectKind, name);
    // Retained only once append() has succeeded, so a throw there leaks no reference. The caller
    // keeps its own.
    if (object != nullptr) {
        object->retain();
    }
    parameter->value.object = object;
    return parameter;
}

Message::Parameter* Message::addRect(const char* name, float x, float y, float width,
                                     float height) {
    return appendFloats(RectKind, name, {x, y, width, height});
}

Message::Parameter* Message::addPoint(const char* name, float x, float y) {
    return appendFloats(PointKind, name, {x, y});
}

Message::Parameter* Message::addColor(const char* name, float red, float green, float blue,
                                      float alpha) {
    return appendFloats(ColorKind, name, {red, green, blue, alpha});
}

Message::Parameter* Message::addSize(const char* name, float width, float height) {
    return appendFloats(SizeKind, name, {width, height});
}

// Of several parameters with one name, the one added first is found. A name longer than 48 bytes
// is looked up by its first 48.
Message::Parameter* Message::findParameter(const char* name) const noexcept {
    const Parameters& p = parameters;
    if (name == nullptr || p.count == 0) {
        return nullptr;
    }
    if (p.count == 1) {
        return p.slots->isNamed(name) ? p.slots : nullptr;
    }
    const std::uint32_t length = keptLength(name);
    auto matches = [&](const Parameter& parameter) {
        return parameter.nameLength == length &&
               std::memcmp(parameter.nameText(), name, length) == 0;
    };
    if (p.buckets != 0) {
        const auto* buckets = reinterpret_cast<const Bucket*>(p.slots + p.capacity);
        const std::uint32_t mask = p.buckets - 1;
        // Different names can share a bucket path, so each candidate's name is compared in full.
        // An empty bucket proves the name is not in the index, and only what lies from `scanFrom`
        // on is left to scan.
        for (std::uint32_t bucket = hashName(name, length) & mask; buckets[bucket] != 0;
             bucket = (bucket + 1) & mask) {
            Parameter* candidate = p.slots + (buckets[bucket] - 1);
            if (matches(*candidate)) {
                return candidate;
            }
        }
    }
    // The few parameters of a message without an index, or those past what it names.
    for (std::uint32_t at = p.scanFrom; at < p.used; at += p.slots[at].slots()) {
        if (matches(p.slots[at])) {
            return p.slots + at;
        }
    }
    return nullptr;
}

// Also makes the message ready for new parameters, with its slots back in the record. The
// references are released first, while the slots that hold them still exist.
void Message::clearParameters() noexcept {
    Parameters& p = parameters;
    if (p.counting) {
        for (Parameter* parameter : p) {
            if (parameter->kind == ObjectKind && parameter->value.object != nullptr) {
                parameter->value.object->release();
            } else if (parameter->kind == CallableKind && parameter->value.pointer != nullptr) {
                static_cast<Callable::Record*>(parameter->value.pointer)->release();
            }
        }
    }
    if (p.count != 0) {
        // Takes back what append() and copyParameters() added to the pool's count.
        pool::countParameters(-p.count);
    }
    freeStorage(p.slots, p.storage);
    // Only after freeStorage(), which needs the old pointer and the old `storage` to give the
    // block back.
    p.slots = reinterpret_cast<Parameter*>(p.inlineSlots);
    p.used = 0;
    p.capacity = Parameters::inlineCount;
    p.count = 0;
    p.lastAt = 0;
    p.buckets = 0;
    p.scanFrom = 0;
    p.storage = inRecord;
    p.counting = false;
}

} // namespace quorin::application

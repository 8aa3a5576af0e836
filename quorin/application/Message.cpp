#include "quorin/application/Message.h"

#include "quorin/container/Allocator.h"
#include "quorin/object/Startup.h"
#include "quorin/system/Mutex.h"

#include <cstring>
#include <new>

namespace quorin::application {
namespace {

// The pools and the one mutex that guards both, created before main() in this order.
container::Allocator<Message::Parameter> parameterPool QUORIN_STARTUP(QUORIN_STARTUP_MESSAGE_POOLS);
container::Allocator<Message> messagePool QUORIN_STARTUP(QUORIN_STARTUP_MESSAGE_POOLS);
system::Mutex poolMutex QUORIN_STARTUP(QUORIN_STARTUP_MESSAGE_POOLS);
// Records handed out and not given back yet; guarded by poolMutex.
std::int32_t messagesInUse = 0;
std::int32_t parametersInUse = 0;

class PoolLock {
public:
    PoolLock() { poolMutex.lock(); }
    ~PoolLock() { poolMutex.unlock(); }
    PoolLock(const PoolLock&) = delete;
    PoolLock& operator=(const PoolLock&) = delete;
};

void* takeParameterRecord() {
    PoolLock hold;
    void* record = parameterPool.allocate();
    ++parametersInUse;
    return record;
}

void giveParameterRecord(Message::Parameter* record) noexcept {
    PoolLock hold;
    parameterPool.free(record);
    --parametersInUse;
}

// What a record of the message pool holds while a Recycler keeps it: the link to the next.
struct HeldRecord {
    HeldRecord* next;
};

} // namespace

// Parameters.

Message::Parameter::Parameter(std::int32_t kind, const char* text) noexcept : kind(kind) {
    std::strncpy(name, text != nullptr ? text : "", nameSize);
    std::memset(&value, 0, sizeof value);
}

Message::Parameter::Parameter(const Parameter& other) noexcept
    : container::Chainable<Parameter>(), kind(other.kind), value(other.value) {
    std::memcpy(name, other.name, nameSize);
    if (kind == ObjectKind && value.object != nullptr) {
        value.object->retain();
    }
}

Message::Parameter::~Parameter() {
    if (kind == ObjectKind && value.object != nullptr) {
        value.object->release();
    }
}

types::String Message::Parameter::getName() const {
    char text[nameSize + 1];
    std::memcpy(text, name, nameSize);
    text[nameSize] = '\0';
    return types::String(text);
}

bool Message::Parameter::isNamed(const char* text) const noexcept {
    return text != nullptr && std::strncmp(name, text, nameSize) == 0;
}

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

object::Object* Message::Parameter::getObject() const noexcept {
    return kind == ObjectKind ? value.object : nullptr;
}

float Message::Parameter::getFloat(int index) const noexcept {
    const int words = kind == RectKind || kind == ColorKind   ? 4
                      : kind == PointKind || kind == SizeKind ? 2
                                                              : 0;
    return index >= 0 && index < words ? value.floats[index] : 0.0f;
}

// Messages.

Message::Message(std::int32_t what, Handler* target) noexcept : what(what), target(target) {}

Message::Message(const Message& other)
    : container::Queueable<Message>(), what(other.what), target(other.target) {
    copyParameters(other);
}

Message& Message::operator=(const Message& other) {
    if (this != &other) {
        parameters.clear();
        what = other.what;
        target = other.target;
        copyParameters(other);
    }
    return *this;
}

Message::~Message() = default; // the chain gives the parameters back

void Message::copyParameters(const Message& other) {
    for (Parameter* parameter : other.parameters) {
        void* record = takeParameterRecord();
        parameters.append(new (record) Parameter(*parameter));
    }
}

Message* Message::newMessage(std::int32_t what, Handler* target) {
    void* record = nullptr;
    {
        PoolLock hold;
        record = messagePool.allocate();
        ++messagesInUse;
    }
    return new (record) Message(what, target);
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

void Message::releaseMessage(Message* message) {
    if (message == nullptr) {
        return;
    }
    if (message->count > 1) {
        --message->count;
        return;
    }
    message->~Message();
    PoolLock hold;
    messagePool.free(message);
    --messagesInUse;
}

Message::Parameter* Message::append(std::int32_t kind, const char* name) {
    void* record = takeParameterRecord();
    auto* parameter = new (record) Parameter(kind, name);
    parameters.append(parameter);
    return parameter;
}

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
    if (object != nullptr) {
        object->retain();
    }
    parameter->value.object = object;
    return parameter;
}

Message::Parameter* Message::addRect(const char* name, float x, float y, float width,
                                     float height) {
    Parameter* parameter = append(RectKind, name);
    parameter->value.floats[0] = x;
    parameter->value.floats[1] = y;
    parameter->value.floats[2] = width;
    parameter->value.floats[3] = height;
    return parameter;
}

Message::Parameter* Message::addPoint(const char* name, float x, float y) {
    Parameter* parameter = append(PointKind, name);
    parameter->value.floats[0] = x;
    parameter->value.floats[1] = y;
    return parameter;
}

Message::Parameter* Message::addColor(const char* name, float red, float green, float blue,
                                      float alpha) {
    Parameter* parameter = append(ColorKind, name);
    parameter->value.floats[0] = red;
    parameter->value.floats[1] = green;
    parameter->value.floats[2] = blue;
    parameter->value.floats[3] = alpha;
    return parameter;
}

Message::Parameter* Message::addSize(const char* name, float width, float height) {
    Parameter* parameter = append(SizeKind, name);
    parameter->value.floats[0] = width;
    parameter->value.floats[1] = height;
    return parameter;
}

Message::Parameter* Message::findParameter(const char* name) const noexcept {
    for (Parameter* parameter : parameters) {
        if (parameter->isNamed(name)) {
            return parameter;
        }
    }
    return nullptr;
}

void Message::clearParameters() noexcept {
    parameters.clear();
}

Message::PoolUse Message::poolUse() {
    PoolLock hold;
    return {messagesInUse, parametersInUse, messagePool.getBlockCount(),
            parameterPool.getBlockCount()};
}

void Message::Recycler::release(Message* message) {
    if (message == nullptr) {
        return;
    }
    if (message->count > 1) {
        --message->count;
        return;
    }
    message->~Message();
    auto* record = reinterpret_cast<HeldRecord*>(message);
    record->next = reinterpret_cast<HeldRecord*>(held);
    held = message;
    if (++count == group) {
        flush();
    }
}

void Message::Recycler::flush() noexcept {
    if (held == nullptr) {
        return;
    }
    auto* record = reinterpret_cast<HeldRecord*>(held);
    held = nullptr;
    PoolLock hold;
    while (record != nullptr) {
        HeldRecord* following = record->next;
        messagePool.free(reinterpret_cast<Message*>(record));
        record = following;
    }
    messagesInUse -= count;
    count = 0;
}

} // namespace quorin::application

namespace quorin::container {

void ChainOwnership<application::Message::Parameter>::release(
    application::Message::Parameter* parameter) noexcept {
    parameter->~Parameter();
    application::giveParameterRecord(parameter);
}

} // namespace quorin::container

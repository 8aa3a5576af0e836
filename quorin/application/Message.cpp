#include "quorin/application/Message.h"

#include "quorin/application/Delivery.h"
#include "quorin/application/MessagePool.h"

#include <cstring>
#include <initializer_list>
#include <new>

namespace quorin::application {

using pool::giveMessageRecord;
using pool::giveParameterRecord;
using pool::takeMessageRecord;
using pool::takeParameterRecord;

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
    } else if (kind == CallableKind && value.pointer != nullptr) {
        static_cast<Callable::Record*>(value.pointer)->retain();
    }
}

Message::Parameter::~Parameter() {
    if (kind == ObjectKind && value.object != nullptr) {
        value.object->release();
    } else if (kind == CallableKind && value.pointer != nullptr) {
        static_cast<Callable::Record*>(value.pointer)->release();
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

Message* Message::newCall(Callable::Record* call, Handler* target) {
    Message* message = nullptr;
    try {
        message = newMessage(Invoke, target);
        message->append(CallableKind, "callable")->value.pointer = call;
    } catch (...) {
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
    message->~Message();
    giveMessageRecord(message);
}

void deliverInvoke(Message* message) {
    struct Releasing {
        Message* message;
        ~Releasing() { Message::releaseMessage(message); }
    } releasing{message};
    if (Callable::Record* call = message->getCallable()) {
        call->run(); // the message holds it meanwhile
    } else if (Handler* target = message->getTarget()) {
        target->handleMessage(message);
    }
}

Message::Lender::~Lender() {
    releaseMessage(spare);
}

Message::Parameter* Message::append(std::int32_t kind, const char* name) {
    void* record = takeParameterRecord();
    auto* parameter = new (record) Parameter(kind, name);
    parameters.append(parameter);
    return parameter;
}

Message::Parameter* Message::appendFloats(std::int32_t kind, const char* name,
                                          std::initializer_list<float> words) {
    Parameter* parameter = append(kind, name);
    int index = 0;
    for (float word : words) {
        parameter->value.floats[index++] = word;
    }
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

} // namespace quorin::application

namespace quorin::container {

void ChainOwnership<application::Message::Parameter>::release(
    application::Message::Parameter* parameter) noexcept {
    parameter->~Parameter();
    application::pool::giveParameterRecord(parameter);
}

} // namespace quorin::container

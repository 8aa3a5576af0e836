// libFuzzer target: message parameter names. The input is a script: each step is one byte of
// operation and a name (up to the next zero byte, of any length). Steps add parameters of every
// kind to a pooled message or a message on the stack, look names up, copy the message and give
// it back. Every answer is checked against a plain model (a name is its first 48 bytes, lookups
// find the first parameter added under it), and the pools end as they began.

#include "quorin/application/Message.h"
#include "quorin/object/Object.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace quorin;
using application::Message;

[[noreturn]] void fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "%s (name of %zu bytes)\n", what, name.size());
    std::abort();
}

// What the model keeps of a name.
std::string keptOf(const std::string& name) {
    return name.substr(0, Message::nameSize);
}

struct Entry {
    std::string kept;
    std::int32_t kind;
    std::int32_t value;
};

// The index of the first entry kept under `name`, or -1.
int modelFind(const std::vector<Entry>& model, const std::string& name) {
    const std::string kept = keptOf(name);
    for (std::size_t i = 0; i < model.size(); ++i) {
        if (model[i].kept == kept) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void add(Message& message, std::vector<Entry>& model, std::uint8_t operation,
         const std::string& name, object::Object* object) {
    const std::int32_t value = static_cast<std::int32_t>(model.size()) + 1;
    const char* text = name.c_str();
    Message::Parameter* added = nullptr;
    switch (operation % 9) {
    case 0:
        added =
            message.addPointer(text, reinterpret_cast<void*>(static_cast<std::intptr_t>(value)));
        break;
    case 1:
        added = message.addInteger(text, value);
        break;
    case 2:
        added = message.addUnsigned(text, static_cast<std::uint32_t>(value));
        break;
    case 3:
        added = message.addDouble(text, value);
        break;
    case 4:
        added = message.addObject(text, object);
        break;
    case 5:
        added = message.addRect(text, static_cast<float>(value), 0, 0, 0);
        break;
    case 6:
        added = message.addPoint(text, static_cast<float>(value), 0);
        break;
    case 7:
        added = message.addColor(text, static_cast<float>(value), 0, 0, 0);
        break;
    default:
        added = message.addSize(text, static_cast<float>(value), 0);
        break;
    }
    if (added == nullptr || added->getName() != types::String(keptOf(name).c_str())) {
        fail("an added parameter does not keep the first 48 bytes of its name", name);
    }
    model.push_back(Entry{keptOf(name), added->getKind(), value});
}

// The value every kind was given, read back as that kind.
std::int32_t valueOf(const Message::Parameter& parameter, const Entry& entry,
                     object::Object* object) {
    switch (parameter.getKind()) {
    case Message::PointerKind:
        return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(parameter.getPointer()));
    case Message::IntegerKind:
        return parameter.getInteger();
    case Message::UnsignedKind:
        return static_cast<std::int32_t>(parameter.getUnsigned());
    case Message::DoubleKind:
        return static_cast<std::int32_t>(parameter.getDouble());
    case Message::ObjectKind:
        return parameter.getObject() == object ? entry.value : -1;
    default:
        return static_cast<std::int32_t>(parameter.getFloat(0));
    }
}

void check(const Message& message, const std::vector<Entry>& model, const std::string& name,
           object::Object* object) {
    const Message::Parameter* found = message.findParameter(name.c_str());
    const int index = modelFind(model, name);
    if ((found == nullptr) != (index < 0)) {
        fail("findParameter and the model disagree on whether the name is there", name);
    }
    if (found == nullptr) {
        return;
    }
    const Entry& entry = model[static_cast<std::size_t>(index)];
    if (found->getKind() != entry.kind || valueOf(*found, entry, object) != entry.value ||
        !found->isNamed(name.c_str())) {
        fail("findParameter answers another parameter than the first of that name", name);
    }
}

// Parameters in order, names and values, as the model has them.
void checkAll(const Message& message, const std::vector<Entry>& model, object::Object* object) {
    std::size_t i = 0;
    for (const Message::Parameter* parameter = message.getParameters().first();
         parameter != nullptr; parameter = message.getParameters().next(parameter), ++i) {
        if (i >= model.size() || parameter->getName() != types::String(model[i].kept.c_str()) ||
            valueOf(*parameter, model[i], object) != model[i].value) {
            fail("the parameters are not those added, in order", std::string());
        }
    }
    if (i != model.size()) {
        fail("parameters were lost", std::string());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Message::PoolUse before = Message::poolUse();
    object::Object* object = new object::Object();
    {
        // The first byte chooses a pooled message or one on the stack.
        const bool pooled = size > 0 && (data[0] & 1) != 0;
        Message onStack(7);
        Message* message = pooled ? Message::newMessage(7, nullptr) : &onStack;
        std::vector<Entry> model;
        std::size_t at = size > 0 ? 1 : 0;
        while (at < size) {
            const std::uint8_t operation = data[at++];
            const std::uint8_t* start = data + at;
            const void* end = std::memchr(start, 0, size - at);
            const std::size_t length =
                end == nullptr
                    ? size - at
                    : static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - start);
            const std::string name(reinterpret_cast<const char*>(start), length);
            at += length + (end == nullptr ? 0 : 1);
            switch (operation >> 6) {
            case 0:
            case 1:
                add(*message, model, operation, name, object);
                break;
            case 2:
                check(*message, model, name, object);
                break;
            default: {
                // A copy has the same parameters in the same order; the original is unchanged.
                Message* copy = Message::newMessage(*message);
                checkAll(*copy, model, object);
                check(*copy, model, name, object);
                Message::releaseMessage(copy);
                break;
            }
            }
        }
        checkAll(*message, model, object);
        if (pooled) {
            Message::releaseMessage(message);
        }
    }
    const Message::PoolUse after = Message::poolUse();
    if (after.messages != before.messages || after.parameters != before.parameters) {
        fail("records were not given back to the pools", std::string());
    }
    if (object->getCount() != 1) {
        fail("object parameters did not give their references back", std::string());
    }
    object->release();
    return 0;
}

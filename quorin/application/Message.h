#pragma once

#include "quorin/Export.h"
#include "quorin/application/Callable.h"
#include "quorin/container/Queue.h"
#include "quorin/object/Object.h"

#include <cstdint>
#include <initializer_list>

namespace quorin::application {

class Handler;

// A message: a code, the handler it is for, and any number of named, typed parameters.
//
// Messages made for delivery are fixed-size records from a process-wide pool (newMessage()),
// so posting never calls the general heap once the pool has grown to the traffic. The first
// two parameters lie in the record itself; more move, all together, into a block from a second
// pool (blocks of four sizes, the heap past the largest), so a message's parameters are one
// array that a copy duplicates with one copy of its bytes. One mutex guards the pools; each
// thread keeps free records and blocks at hand and takes the mutex only to trade a magazine of
// them, so a record is taken and given back without a lock. A message can also live on the
// stack or inside another object (a button's prepared message); its blocks still come from the
// pool.
//
// A pooled message starts with count 1, and that reference goes to whoever delivers it. After
// the target's handleMessage() returns, the deliverer calls releaseMessage(); a handler that
// keeps a message raises its count first and releases it itself later. The count is not
// atomic: a message belongs to one party at a time.
class QUORIN_EXPORT Message : public container::Queueable<Message> {
public:
    // The kinds of parameter values, by the codes the framework has always used.
    enum Kind : std::int32_t {
        PointerKind = 1,  // a pointer, not owned
        IntegerKind = 2,  // a signed 32-bit word
        UnsignedKind = 3, // an unsigned 32-bit word
        DoubleKind = 4,   // a double, copied bit for bit
        ObjectKind = 5,   // an Object holding a counted reference; copies retain it
        RectKind = 6,     // four floats: x, y, width, height
        PointKind = 7,    // two floats: x, y
        ColorKind = 8,    // four floats: red, green, blue, alpha
        SizeKind = 9,     // two floats: width, height
        // A posted callable, counted: only a message that posting a callable made carries one
        // (as its first parameter), and copies share it.
        CallableKind = 10,
    };

    // Names are compared and copied over this many bytes; a name this long or longer keeps its
    // first 48 bytes and no terminating zero.
    static constexpr int nameSize = 48;

    class Parameters;

    // One named value of a message. Parameters lie side by side in their message's storage, one
    // 32-byte slot each, a name longer than fits in the slot running on into the slots after
    // it. A parameter answered by add*() or findParameter() stays where it is until the next
    // parameter is added to its message (which may move them all) or the message lets them go.
    class QUORIN_EXPORT Parameter {
    public:
        // One of the Kind codes.
        std::int32_t getKind() const noexcept { return kind; }
        // The name as text (at most 48 characters).
        types::String getName() const;
        // True when `text` equals the name over at most 48 bytes.
        bool isNamed(const char* text) const noexcept;

        // The value read as the parameter's kind. Reading a value as another kind answers
        // zero (null for pointers).
        void* getPointer() const noexcept;
        std::int32_t getInteger() const noexcept;
        std::uint32_t getUnsigned() const noexcept;
        double getDouble() const noexcept;
        object::Object* getObject() const noexcept;
        // Word `index` (0 to 3) of a kind with two or four float words.
        float getFloat(int index) const noexcept;

    private:
        friend class Message;
        friend class Parameters;

        // Only a message makes, copies and drops parameters, as the bytes of its slots.
        Parameter() noexcept = default;
        Parameter(const Parameter&) noexcept = default;
        Parameter& operator=(const Parameter&) noexcept = default;
        ~Parameter() = default;

        // The name's bytes: the slot's last 14 and, for a longer name, the next slots'.
        const char* nameText() const noexcept {
            return reinterpret_cast<const char*>(this) + nameOffset;
        }
        char* nameText() noexcept { return reinterpret_cast<char*>(this) + nameOffset; }
        // The slots the parameter takes, its name's included.
        std::uint32_t slots() const noexcept { return slotsFor(nameLength); }
        static constexpr std::uint32_t slotsFor(std::uint32_t length) noexcept {
            return length <= inlineName ? 1 : 1 + (length - inlineName + slotSize - 1) / slotSize;
        }

        static constexpr std::uint32_t slotSize = 32;
        static constexpr std::uint32_t nameOffset = 18;
        static constexpr std::uint32_t inlineName = slotSize - nameOffset;

        union Value {
            void* pointer;
            std::int32_t integer;
            std::uint32_t word;
            double real;
            object::Object* object;
            float floats[4];
            unsigned char bytes[16];
        } value;
        std::uint8_t kind;
        std::uint8_t nameLength; // 0 to 48
        char name[inlineName];
    };

    // A message's parameters in the order they were added: walked with first() and next(), or
    // with a range loop.
    class QUORIN_EXPORT Parameters {
    public:
        // Walks the parameters from the first to the last.
        class Iterator {
        public:
            // Iterator operations for range loops.
            explicit Iterator(Parameter* at) noexcept : at(at) {}
            Parameter* operator*() const noexcept { return at; }
            Iterator& operator++() noexcept {
                at += at->slots();
                return *this;
            }
            // True when both stand on the same parameter.
            bool operator==(const Iterator& other) const noexcept { return at == other.at; }

        private:
            Parameter* at;
        };

        Parameters(const Parameters&) = delete;
        Parameters& operator=(const Parameters&) = delete;

        // Whether there are none, and how many there are.
        bool isEmpty() const noexcept { return count == 0; }
        std::int32_t getCount() const noexcept { return count; }
        // The first and the last parameter; null when there are none.
        Parameter* first() const noexcept { return count == 0 ? nullptr : slots; }
        Parameter* last() const noexcept { return count == 0 ? nullptr : slots + lastAt; }
        // The parameter after `parameter`, or null after the last one.
        Parameter* next(const Parameter* parameter) const noexcept {
            Parameter* after = const_cast<Parameter*>(parameter) + parameter->slots();
            return after == slots + used ? nullptr : after;
        }
        // Insertion order.
        Iterator begin() const noexcept { return Iterator(slots); }
        Iterator end() const noexcept { return Iterator(slots + used); }

    private:
        friend class Message;

        Parameters() noexcept : slots(reinterpret_cast<Parameter*>(inlineSlots)) {}
        ~Parameters() = default;

        // The slots, here or in a block of the parameter pool; past them, in a block that has
        // one, the index of names: hash buckets holding slot numbers plus one.
        Parameter* slots;
        std::uint32_t used = 0;               // slots taken
        std::uint32_t capacity = inlineCount; // slots in the storage
        std::int32_t count = 0;
        std::uint32_t lastAt = 0;   // the last parameter's slot
        std::uint32_t buckets = 0;  // the index's size (a power of two), 0 without one
        std::uint32_t scanFrom = 0; // the first slot that no bucket names (lookups scan on)
        std::uint8_t storage = 0;   // where the slots are: here, a pool block class, the heap
        bool counting = false;      // some parameter holds a counted reference
        static constexpr std::uint32_t inlineCount = 2;
        alignas(8) unsigned char inlineSlots[inlineCount * Parameter::slotSize];
    };

    // Codes reserved by the framework. Quit ends the application loop when the application
    // itself is the target; the window codes are handled by a window on its own thread.
    static constexpr std::int32_t Quit = static_cast<std::int32_t>(0x80000001u);
    static constexpr std::int32_t CreateWindow = 0x70000001;
    static constexpr std::int32_t DestroyWindow = 0x70000002;
    // Both name a child view with a PointerKind parameter "view".
    static constexpr std::int32_t PaintView = 0x70000003;
    static constexpr std::int32_t ResizeView = 0x70000004;
    // A posted callable (Messenger::post() with a looper or the application): the loop runs
    // the callable its CallableKind parameter holds instead of calling the target's
    // handleMessage(). A message with this code and no such parameter is an ordinary message.
    static constexpr std::int32_t Invoke = 0x70000005;

    // A message on the stack or inside another object: no parameters, count 1.
    explicit Message(std::int32_t what = 0, Handler* target = nullptr) noexcept;
    // Same code and target, count 1, every parameter copied into a new record in order
    // (an ObjectKind parameter retains its object once more).
    Message(const Message& other);
    Message& operator=(const Message& other);
    // Gives every parameter back to its pool; an ObjectKind parameter releases its object.
    ~Message();

    // A message record from the pool: no parameters, count 1.
    static Message* newMessage(std::int32_t what, Handler* target);
    // A pooled copy of `other`.
    static Message* newMessage(const Message& other);
    // A pooled Invoke message for `target` that carries `call`, whose reference it takes over
    // (given up, with the message, when this throws).
    static Message* newCall(Callable::Record* call, Handler* target);
    // Lowers the count of a pooled message, and gives it and its parameters back to the pools
    // when the count was 0 or 1.
    static void releaseMessage(Message* message);

    // The message code, the handler it goes to (null: the messenger's preferred handler) and
    // its reference count.
    std::int32_t getWhat() const noexcept { return what; }
    void setWhat(std::int32_t code) noexcept { what = code; }
    Handler* getTarget() const noexcept { return target; }
    void setTarget(Handler* handler) noexcept { target = handler; }
    std::uint32_t getCount() const noexcept { return count; }
    // The callable this message was made to run; null for every other message.
    Callable::Record* getCallable() const noexcept {
        if (what != Invoke) {
            return nullptr;
        }
        const Parameter* first = parameters.first();
        return first != nullptr && first->kind == CallableKind
                   ? static_cast<Callable::Record*>(first->value.pointer)
                   : nullptr;
    }
    // Keeps a message beyond handleMessage(); pair it with releaseMessage().
    void retain() noexcept { ++count; }

    // Each appends one parameter at the end and answers it. The name is copied over 48 bytes.
    // Parameters answered before may move (see Parameter).
    Parameter* addPointer(const char* name, void* pointer);
    Parameter* addInteger(const char* name, std::int32_t integer);
    Parameter* addUnsigned(const char* name, std::uint32_t word);
    Parameter* addDouble(const char* name, double real);
    // Retains `object` (which may be null) until the parameter goes back to its pool.
    Parameter* addObject(const char* name, object::Object* object);
    // A rectangle, a point, a colour and a size: two or four float words.
    Parameter* addRect(const char* name, float x, float y, float width, float height);
    Parameter* addPoint(const char* name, float x, float y);
    Parameter* addColor(const char* name, float red, float green, float blue, float alpha);
    Parameter* addSize(const char* name, float width, float height);

    // The first parameter added whose name equals `name` over 48 bytes (case-sensitive); null
    // when there is none. Past a few parameters a lookup goes through an index of the names,
    // so it costs the same however many there are.
    Parameter* findParameter(const char* name) const noexcept;
    // All the parameters, in the order they were added.
    const Parameters& getParameters() const noexcept { return parameters; }
    // Drops every parameter (an ObjectKind parameter releases its object) and gives their
    // storage back to the pool.
    void clearParameters() noexcept;

    // For a loop that delivers messages which are nothing but a code: one record lent to each
    // of them in turn. The handler gets a pooled message with count 1 as always; the loop takes
    // it back afterwards unless the handler kept it, so a stream of codes takes nothing from
    // the pools. Belongs to the loop's thread.
    class Lender {
    public:
        Lender() noexcept = default;
        Lender(const Lender&) = delete;
        Lender& operator=(const Lender&) = delete;
        ~Lender();

        // A message with this code and target, no parameters and count 1.
        Message* lend(std::int32_t what, Handler* target) {
            Message* message = spare;
            if (message == nullptr) {
                return newMessage(what, target);
            }
            spare = nullptr;
            message->what = what;
            message->target = target;
            return message;
        }
        // The loop's reference to a lent message, after its handler returned: kept for the
        // next message when nobody else holds one, given up otherwise.
        void takeBack(Message* message) noexcept {
            if (message->count == 1 && spare == nullptr) {
                if (!message->parameters.isEmpty()) {
                    message->clearParameters(); // what the handler added
                }
                spare = message;
                return;
            }
            releaseMessage(message);
        }

    private:
        Message* spare = nullptr;
    };

    // How much of the pools is in use: records handed out and not yet given back, and the
    // blocks each pool has grown to. Exact while no other thread takes or gives records.
    struct PoolUse {
        // Records handed out, parameters handed out, and the blocks of each pool.
        std::int32_t messages;
        std::int32_t parameters;
        std::int32_t messageBlocks;
        std::int32_t parameterBlocks;
    };
    // The pools' use now, summed over every thread's magazine.
    static PoolUse poolUse();

private:
    Parameter* append(std::int32_t kind, const char* name);
    // A parameter of a kind with two or four float words (a rectangle, a point, ...).
    Parameter* appendFloats(std::int32_t kind, const char* name,
                            std::initializer_list<float> words);
    // Room for `slots` more slots, moving the parameters to a larger block when needed.
    void reserve(std::uint32_t slots);
    void index(std::uint32_t slot) noexcept;
    void copyParameters(const Message& other);

    std::int32_t what;
    std::uint32_t count = 1;
    Handler* target;
    Parameters parameters;
};

} // namespace quorin::application

namespace quorin::container {

// A queue that is cleared releases its messages (a message with count 1 goes back to the pool).
template <>
struct QueueOwnership<application::Message> {
    // Gives the message back with Message::releaseMessage().
    static void release(application::Message* message) noexcept {
        application::Message::releaseMessage(message);
    }
};

} // namespace quorin::container

// Two loopers, each on a thread of its own, play a counting game: each message carries the
// count so far and the text of the last move; the other side answers with the count raised.
// When the count reaches the end, the main thread's application loop is told to stop.
//
//   loopers            plays to 10 and prints each move
//   loopers --check    plays to 1000 quietly and checks that no move was lost

#include <quorin/application/Application.h>
#include <quorin/application/Looper.h>
#include <quorin/application/Message.h>
#include <quorin/object/Ref.h>

#include <cstdio>

namespace {

using namespace quorin;
using application::Message;

constexpr std::int32_t Move = 1;

bool quiet = false;
std::int32_t last = 10;
std::int32_t finalCount = 0;

// A looper is a messenger with a thread: messages posted to it (or to a handler it owns)
// run its handleMessage() on that thread, one at a time, in the order they were posted.
class Player : public application::Looper {
public:
    explicit Player(const char* name) : name(name) {}
    // Stops the thread before this class's part of the object is gone.
    ~Player() override { stop(); }

    void setPartner(Player* other) noexcept { partner = other; }

    bool handleMessage(Message* message) override {
        if (message->getWhat() != Move) {
            return Looper::handleMessage(message);
        }
        const std::int32_t count = message->findParameter("count")->getInteger();
        const double value = message->findParameter("value")->getDouble();
        if (!quiet) {
            std::printf("%s got %d (value %.1f)\n", name, count, value);
        }
        if (count >= last) {
            finalCount = count;
            application::Messenger::post(application::Application::current(), Message::Quit);
            return true;
        }
        // A message on the stack: postMessage() sends a pooled copy, parameters and all.
        Message answer(Move, partner);
        answer.addInteger("count", count + 1);
        answer.addDouble("value", value * 0.5 + count);
        partner->postMessage(answer);
        return true;
    }

private:
    const char* name;
    Player* partner = nullptr;
};

class Game : public application::Application {
public:
    using Application::Application; // keeps main()'s arguments

    bool onStart() override {
        ping.setPartner(&pong);
        pong.setPartner(&ping);
        if (!ping.start() || !pong.start()) {
            return false;
        }
        Message first(Move, &ping);
        first.addInteger("count", 1);
        first.addDouble("value", 1.0);
        return ping.postMessage(first);
    }
    bool onQuit() override {
        ping.stop();
        pong.stop();
        return true;
    }

private:
    Player ping{"ping"};
    Player pong{"pong"};
};

} // namespace

int main(int argc, char** argv) {
    // Released when main() returns.
    const auto game = object::make<Game>(argc, argv);
    if (game->getArgument(1) == "--check") {
        quiet = true;
        last = 1000;
    }
    const bool ran = game->run();
    std::printf("loopers: the count reached %d of %d\n", finalCount, last);
    return ran && finalCount == last ? 0 : 1;
}

#include "quorin/platform/x11/X11Display.h"

#include "quorin/platform/ErrorSink.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace quorin::platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// How long a reader waits for the owner's next step (its answer, or the next part of a large
// text), and how long a large text we send waits for the reader to take the next part, before
// giving up on it.
constexpr auto answerWait = std::chrono::seconds(3);
constexpr auto transferWait = std::chrono::seconds(10);

// Texts up to this size go in one property; longer ones in parts of this size (ICCCM's INCR).
// Kept well under the server's largest request, which is 256 KiB without BIG-REQUESTS.
constexpr std::size_t partSize = 64 * 1024;
// The most a read takes from an owner that sends part after part: beyond it the read fails
// rather than fill the memory.
constexpr std::size_t largestText = 256 * 1024 * 1024;

} // namespace

struct ThreadState::Clipboard {
    // An unmapped window of the thread's own: it owns the selections and receives the ones it
    // asks for.
    ::Window window = 0;
    Atom selections[2] = {};
    Atom targets = 0;
    Atom timestamp = 0;
    Atom text = 0;
    Atom incr = 0;
    Atom multiple = 0;
    // The property other owners write their answers to on `window`.
    Atom property = 0;

    // What the thread offers in each selection, and since when (the server time it took it).
    struct Offer {
        bool owned = false;
        ::Time since = 0;
        std::string text;
    };
    Offer offers[2];

    // A large text going out in parts: the reader deletes the property each time it has read a
    // part, and the next one follows; an empty part ends it.
    struct Transfer {
        ::Window requestor = 0;
        Atom property = 0;
        Atom type = 0;
        std::string data;
        std::size_t sent = 0;
        bool ended = false;
        Clock::time_point lastStep;
    };
    std::vector<Transfer> transfers;
};

namespace {

using Clipboard = ThreadState::Clipboard;

std::size_t indexOf(Selection selection) {
    return selection == Selection::Primary ? 1 : 0;
}

Clipboard* clipboardOf(ThreadState* state) {
    if (state->clipboard != nullptr) {
        return state->clipboard;
    }
    Connection& connection = *state->connection;
    ::Display* display = connection.display;
    auto* clipboard = new Clipboard();
    char* names[] = {const_cast<char*>("CLIPBOARD"), const_cast<char*>("PRIMARY"),
                     const_cast<char*>("TARGETS"),   const_cast<char*>("TIMESTAMP"),
                     const_cast<char*>("TEXT"),      const_cast<char*>("INCR"),
                     const_cast<char*>("MULTIPLE"),  const_cast<char*>("_QUORIN_SELECTION")};
    Atom atoms[std::size(names)] = {};
    XInternAtoms(display, names, static_cast<int>(std::size(names)), False, atoms);
    clipboard->selections[0] = atoms[0];
    clipboard->selections[1] = atoms[1];
    clipboard->targets = atoms[2];
    clipboard->timestamp = atoms[3];
    clipboard->text = atoms[4];
    clipboard->incr = atoms[5];
    clipboard->multiple = atoms[6];
    clipboard->property = atoms[7];
    XSetWindowAttributes attributes = {};
    attributes.event_mask = PropertyChangeMask;
    clipboard->window = XCreateWindow(display, connection.root, -10, -10, 1, 1, 0, 0, InputOnly,
                                      CopyFromParent, CWEventMask, &attributes);
    state->clipboard = clipboard;
    return clipboard;
}

// UTF-8 to ISO 8859-1 for readers that ask for STRING: what it cannot hold becomes '?'.
std::string latin1Of(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        std::uint32_t code = lead;
        if (length == 2 && i + 1 < utf8.size()) {
            code = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        } else if (length > 1) {
            code = 0x100;
        }
        out.push_back(code < 0x100 ? static_cast<char>(code) : '?');
        i += length;
    }
    return out;
}

std::string utf8OfLatin1(const unsigned char* data, std::size_t size) {
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] < 0x80) {
            out.push_back(static_cast<char>(data[i]));
        } else {
            out.push_back(static_cast<char>(0xC0 | (data[i] >> 6)));
            out.push_back(static_cast<char>(0x80 | (data[i] & 0x3F)));
        }
    }
    return out;
}

// The events handleSelectionEvent takes: requests and clears for the thread's window, and the
// property changes and ends of the windows it is sending to in parts.
bool isSelectionTraffic(const Clipboard& clipboard, const XEvent& event) {
    switch (event.type) {
    case SelectionRequest:
        return event.xselectionrequest.owner == clipboard.window;
    case SelectionClear:
        return event.xselectionclear.window == clipboard.window;
    case SelectionNotify:
        return event.xselection.requestor == clipboard.window;
    case PropertyNotify:
    case DestroyNotify:
        if (event.xany.window == clipboard.window) {
            return true;
        }
        return std::any_of(clipboard.transfers.begin(), clipboard.transfers.end(),
                           [&](const Clipboard::Transfer& transfer) {
                               return transfer.requestor == event.xany.window;
                           });
    default:
        return false;
    }
}

// Waits for an event that `match` takes, handling the thread's own selection traffic that
// arrives meanwhile (a reader of what this thread owns is answered while it waits), until
// `deadline`. Every other event stays in Xlib's queue for the thread's next pump.
template <typename Match>
bool waitForEvent(ThreadState* state, XEvent& found, Clock::time_point deadline, Match match) {
    ::Display* display = state->connection->display;
    for (;;) {
        if (state->connection->lost.load(std::memory_order_acquire) ||
            connectionClosed(*state->connection)) {
            return false;
        }
        // Reads what has arrived, then looks through Xlib's queue without taking anything
        // else out of it.
        XEventsQueued(display, QueuedAfterFlush);
        struct Look {
            ThreadState* state;
            Match* match;
            static Bool predicate(::Display*, XEvent* event, XPointer pointer) {
                auto* look = reinterpret_cast<Look*>(pointer);
                if ((*look->match)(*event)) {
                    return True;
                }
                return isSelectionTraffic(*look->state->clipboard, *event) ? True : False;
            }
        } look{state, &match};
        XEvent event;
        bool handled = false;
        while (
            XCheckIfEvent(display, &event, &Look::predicate, reinterpret_cast<XPointer>(&look))) {
            if (match(event)) {
                found = event;
                return true;
            }
            handleSelectionEvent(state, event);
            handled = true;
        }
        if (handled) {
            continue;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        pollfd socket{ConnectionNumber(display), POLLIN, 0};
        poll(&socket, 1, static_cast<int>(left.count()) + 1);
    }
}

// A server time for taking a selection (ICCCM asks for one rather than CurrentTime): the time
// of a change to a property of the thread's own window.
::Time serverTime(ThreadState* state, Clipboard& clipboard) {
    ::Display* display = state->connection->display;
    XChangeProperty(display, clipboard.window, clipboard.property, XA_STRING, 8, PropModeAppend,
                    nullptr, 0);
    XEvent event;
    const bool answered =
        waitForEvent(state, event, Clock::now() + answerWait, [&](const XEvent& candidate) {
            return candidate.type == PropertyNotify &&
                   candidate.xproperty.window == clipboard.window &&
                   candidate.xproperty.atom == clipboard.property;
        });
    return answered ? event.xproperty.time : CurrentTime;
}

void endTransfer(::Display* display, Clipboard& clipboard, std::size_t index) {
    const ::Window requestor = clipboard.transfers[index].requestor;
    clipboard.transfers.erase(clipboard.transfers.begin() + static_cast<std::ptrdiff_t>(index));
    const bool stillSending =
        std::any_of(clipboard.transfers.begin(), clipboard.transfers.end(),
                    [&](const Clipboard::Transfer& other) { return other.requestor == requestor; });
    if (!stillSending) {
        ErrorTrap trap(display);
        XSelectInput(display, requestor, NoEventMask);
        trap.check();
    }
}

// Writes the text to the reader's property: at once, or as the start of a transfer in parts.
// False when the reader's window is gone.
bool writeText(::Display* display, Clipboard& clipboard, ::Window requestor, Atom property,
               Atom type, std::string data) {
    ErrorTrap trap(display);
    if (data.size() <= partSize) {
        XChangeProperty(display, requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
        return trap.check() == 0;
    }
    // The reader takes parts as it deletes the property: it must tell us so.
    XSelectInput(display, requestor, PropertyChangeMask | StructureNotifyMask);
    const long size = static_cast<long>(data.size());
    XChangeProperty(display, requestor, property, clipboard.incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    if (trap.check() != 0) {
        return false;
    }
    Clipboard::Transfer transfer;
    transfer.requestor = requestor;
    transfer.property = property;
    transfer.type = type;
    transfer.data = std::move(data);
    transfer.lastStep = Clock::now();
    clipboard.transfers.push_back(std::move(transfer));
    return true;
}

void answerRequest(ThreadState* state, Clipboard& clipboard,
                   const XSelectionRequestEvent& request) {
    ::Display* display = state->connection->display;
    XSelectionEvent answer = {};
    answer.type = SelectionNotify;
    answer.display = display;
    answer.requestor = request.requestor;
    answer.selection = request.selection;
    answer.target = request.target;
    answer.time = request.time;
    answer.property = None;
    // Readers from before ICCCM name no property: the target is the property then.
    const Atom property = request.property != None ? request.property : request.target;
    const Clipboard::Offer* offer = nullptr;
    for (std::size_t i = 0; i < 2; ++i) {
        if (request.selection == clipboard.selections[i] && clipboard.offers[i].owned &&
            request.owner == clipboard.window &&
            (request.time == CurrentTime || request.time >= clipboard.offers[i].since)) {
            offer = &clipboard.offers[i];
        }
    }
    const Connection& connection = *state->connection;
    if (offer != nullptr) {
        bool written = false;
        ErrorTrap trap(display);
        if (request.target == clipboard.targets) {
            const Atom list[] = {clipboard.targets, clipboard.timestamp, connection.utf8String,
                                 clipboard.text, XA_STRING};
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list),
                            static_cast<int>(std::size(list)));
            written = trap.check() == 0;
        } else if (request.target == clipboard.timestamp) {
            const long since = static_cast<long>(offer->since);
            XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&since), 1);
            written = trap.check() == 0;
        } else if (request.target == connection.utf8String || request.target == clipboard.text) {
            // TEXT lets the owner choose the encoding: UTF-8, said so in the property's type.
            written = writeText(display, clipboard, request.requestor, property,
                                connection.utf8String, offer->text);
        } else if (request.target == XA_STRING) {
            written = writeText(display, clipboard, request.requestor, property, XA_STRING,
                                latin1Of(offer->text));
        }
        // MULTIPLE and every other target are refused: the reader then asks for one of TARGETS.
        if (written) {
            answer.property = property;
        }
    }
    ErrorTrap trap(display);
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
    trap.check();
}

void sendNextPart(::Display* display, Clipboard& clipboard, std::size_t index) {
    Clipboard::Transfer& transfer = clipboard.transfers[index];
    if (transfer.ended) {
        endTransfer(display, clipboard, index);
        return;
    }
    const std::size_t size = std::min(partSize, transfer.data.size() - transfer.sent);
    ErrorTrap trap(display);
    XChangeProperty(display, transfer.requestor, transfer.property, transfer.type, 8,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(transfer.data.data() + transfer.sent),
                    static_cast<int>(size));
    transfer.sent += size;
    // The empty part that ends it has been written: the reader's delete of it is the last step.
    transfer.ended = size == 0;
    transfer.lastStep = Clock::now();
    if (trap.check() != 0) {
        endTransfer(display, clipboard, index);
    }
}

// Drops transfers whose reader stopped taking parts.
void dropStalled(::Display* display, Clipboard& clipboard) {
    const auto now = Clock::now();
    for (std::size_t i = clipboard.transfers.size(); i-- > 0;) {
        if (now - clipboard.transfers[i].lastStep > transferWait) {
            endTransfer(display, clipboard, i);
        }
    }
}

Atom selectionAtom(Clipboard& clipboard, Selection selection) {
    return clipboard.selections[indexOf(selection)];
}

// Reads the property an owner answered into on the thread's window, deleting it (which, for a
// text in parts, asks for the next part). False when there is none.
bool takeProperty(::Display* display, Clipboard& clipboard, Atom& type, int& format,
                  std::string& data) {
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* bytes = nullptr;
    const int status =
        XGetWindowProperty(display, clipboard.window, clipboard.property, 0, 0x1FFFFFFF, True,
                           AnyPropertyType, &type, &format, &count, &after, &bytes);
    if (status != Success || type == None) {
        if (bytes != nullptr) {
            XFree(bytes);
        }
        return false;
    }
    const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    data.assign(reinterpret_cast<const char*>(bytes), count * unit);
    XFree(bytes);
    return true;
}

// The text in `data` of the property's type, as UTF-8; false for a type that is no text.
bool appendText(const Connection& connection, const Clipboard& clipboard, Atom type, int format,
                const std::string& data, std::string& text) {
    if (format != 8) {
        return false;
    }
    if (type == connection.utf8String || type == clipboard.text) {
        text += data;
        return true;
    }
    if (type == XA_STRING) {
        text += utf8OfLatin1(reinterpret_cast<const unsigned char*>(data.data()), data.size());
        return true;
    }
    return false;
}

enum class Answer { Text, Refused, Failed };

// Asks the owner of the selection for the target and reads the answer, in parts when it is
// large: Refused when the owner has no such target, Failed when it does not answer in time or
// sends no text.
Answer convert(ThreadState* state, Clipboard& clipboard, Atom selection, Atom target,
               std::string& text) {
    ::Display* display = state->connection->display;
    XDeleteProperty(display, clipboard.window, clipboard.property);
    XConvertSelection(display, selection, target, clipboard.property, clipboard.window,
                      CurrentTime);
    XEvent event;
    if (!waitForEvent(state, event, Clock::now() + answerWait, [&](const XEvent& candidate) {
            return candidate.type == SelectionNotify &&
                   candidate.xselection.requestor == clipboard.window &&
                   candidate.xselection.selection == selection;
        })) {
        return Answer::Failed;
    }
    if (event.xselection.property == None) {
        return Answer::Refused;
    }
    Atom type = None;
    int format = 0;
    std::string data;
    if (!takeProperty(display, clipboard, type, format, data)) {
        return Answer::Failed;
    }
    if (type != clipboard.incr) {
        return appendText(*state->connection, clipboard, type, format, data, text) ? Answer::Text
                                                                                   : Answer::Failed;
    }
    // In parts: each new value of the property is the next, an empty one the end. The delete
    // that takeProperty made asked for the first.
    for (;;) {
        if (!waitForEvent(state, event, Clock::now() + answerWait, [&](const XEvent& candidate) {
                return candidate.type == PropertyNotify &&
                       candidate.xproperty.window == clipboard.window &&
                       candidate.xproperty.atom == clipboard.property &&
                       candidate.xproperty.state == PropertyNewValue;
            })) {
            text.clear();
            return Answer::Failed;
        }
        if (!takeProperty(display, clipboard, type, format, data)) {
            continue;
        }
        if (data.empty()) {
            return Answer::Text;
        }
        if (!appendText(*state->connection, clipboard, type, format, data, text) ||
            text.size() > largestText) {
            text.clear();
            return Answer::Failed;
        }
    }
}

ThreadState* clipboardState() {
    ThreadState* state = currentState(false);
    if (state == nullptr) {
        ErrorSink::report(x11Prefix, "the clipboard needs a thread with windows");
        return nullptr;
    }
    if (state->connection->lost.load(std::memory_order_acquire)) {
        return nullptr;
    }
    return state;
}

} // namespace

bool handleSelectionEvent(ThreadState* state, XEvent& event) {
    Clipboard& clipboard = *state->clipboard;
    if (!isSelectionTraffic(clipboard, event)) {
        return false;
    }
    ::Display* display = state->connection->display;
    switch (event.type) {
    case SelectionRequest:
        dropStalled(display, clipboard);
        answerRequest(state, clipboard, event.xselectionrequest);
        break;
    case SelectionClear:
        for (std::size_t i = 0; i < 2; ++i) {
            Clipboard::Offer& offer = clipboard.offers[i];
            if (event.xselectionclear.selection == clipboard.selections[i] &&
                event.xselectionclear.time >= offer.since) {
                offer.owned = false;
                offer.text.clear();
            }
        }
        break;
    case PropertyNotify:
        // On the thread's own window: a late answer to a read that gave up.
        if (event.xproperty.window != clipboard.window && event.xproperty.state == PropertyDelete) {
            for (std::size_t i = 0; i < clipboard.transfers.size(); ++i) {
                const Clipboard::Transfer& transfer = clipboard.transfers[i];
                if (transfer.requestor == event.xproperty.window &&
                    transfer.property == event.xproperty.atom) {
                    sendNextPart(display, clipboard, i);
                    break;
                }
            }
        }
        break;
    case DestroyNotify:
        for (std::size_t i = clipboard.transfers.size(); i-- > 0;) {
            if (clipboard.transfers[i].requestor == event.xdestroywindow.window) {
                clipboard.transfers.erase(clipboard.transfers.begin() +
                                          static_cast<std::ptrdiff_t>(i));
            }
        }
        break;
    default:
        break;
    }
    return true;
}

void forgetClipboard(ThreadState* state) {
    Clipboard* clipboard = state->clipboard;
    if (clipboard == nullptr) {
        return;
    }
    state->clipboard = nullptr;
    // The selections go with the window: readers ask nobody from then on.
    if (!state->connection->lost.load(std::memory_order_acquire)) {
        ErrorTrap trap(state->connection->display);
        for (const Clipboard::Transfer& transfer : clipboard->transfers) {
            XSelectInput(state->connection->display, transfer.requestor, NoEventMask);
        }
        XDestroyWindow(state->connection->display, clipboard->window);
        trap.check();
    }
    delete clipboard;
}

bool X11Display::setClipboardText(Selection selection, const char* utf8, std::size_t length) {
    ThreadState* state = clipboardState();
    if (state == nullptr || (utf8 == nullptr && length != 0)) {
        return false;
    }
    Clipboard& clipboard = *clipboardOf(state);
    ::Display* display = state->connection->display;
    const Atom atom = selectionAtom(clipboard, selection);
    const ::Time since = serverTime(state, clipboard);
    XSetSelectionOwner(display, atom, clipboard.window, since);
    Clipboard::Offer& offer = clipboard.offers[indexOf(selection)];
    if (XGetSelectionOwner(display, atom) != clipboard.window) {
        offer.owned = false;
        offer.text.clear();
        return false;
    }
    offer.owned = true;
    offer.since = since;
    offer.text.assign(utf8 != nullptr ? utf8 : "", length);
    return true;
}

bool X11Display::getClipboardText(Selection selection, std::string& text) {
    text.clear();
    ThreadState* state = clipboardState();
    if (state == nullptr) {
        return false;
    }
    Clipboard& clipboard = *clipboardOf(state);
    const Clipboard::Offer& offer = clipboard.offers[indexOf(selection)];
    const Atom atom = selectionAtom(clipboard, selection);
    ::Display* display = state->connection->display;
    const ::Window owner = XGetSelectionOwner(display, atom);
    if (owner == None) {
        return false;
    }
    if (owner == clipboard.window && offer.owned) {
        text = offer.text;
        return true;
    }
    // UTF-8 first; an owner that refuses it (one that only speaks Latin-1) is asked for STRING.
    Answer answer = convert(state, clipboard, atom, state->connection->utf8String, text);
    if (answer == Answer::Refused) {
        text.clear();
        answer = convert(state, clipboard, atom, XA_STRING, text);
    }
    if (answer != Answer::Text) {
        text.clear();
        return false;
    }
    return true;
}

} // namespace quorin::platform::x11

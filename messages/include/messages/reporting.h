// Readers whose problems go to the conversion's messages.
//
// The readers of smfkit report through their virtual error() and warning(),
// which print to standard error. Reporting<Reader> is the reader with both
// forwarded to a Messages object (or to HeldMessages, which keeps them to
// be said later), so every line of a conversion goes through one place:
//
//   Reporting<smfkit::MidiReader> header(messages, image);
//   class ChannelCollector : public Reporting<smfkit::MidiMergeReader> {...};
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "messages/messages.h"

namespace messages {

// Errors and warnings kept in their order, to be said later: what a reading
// finds before the lines that must come first are known.
class HeldMessages {
public:
    void error(const std::string& text) { hold(true, text); }
    void warning(const std::string& text) { hold(false, text); }
    // Says everything held, in order ("out of memory" when not everything
    // could be held), and forgets it.
    void sayto(Messages& messages);

private:
    void hold(bool error, const std::string& text);

    std::vector<std::pair<bool, std::string>> held_; // error?, text
    bool nomemory_ = false;
};

template <class Reader, class Sink = Messages>
class Reporting : public Reader {
public:
    // The reader is made with `args`.
    template <class... Args>
    explicit Reporting(Sink& messages, Args&&... args) : Reader(std::forward<Args>(args)...), messages_(messages)
    {
    }

    void error(const char* message) override { messages_.error(message); }
    void warning(const char* message) override { messages_.warning(message); }

protected:
    Sink& messages_;
};

} // namespace messages

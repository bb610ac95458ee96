// Event records: one object per MIDI event, made in the storage of a
// RecordPool (recordpool.h) rather than one heap allocation each.
//
// The collector (eventcollector.h) makes a record for every event it reads,
// keeps it until it is complete and then hands it on. A receiver tells the
// records apart by their one-letter type() code and casts with as<T>():
//
//   if (auto* note = seqstore::as<seqstore::NoteEvent>(event))
//       play(note->key_, note->time_, note->stoptime_);
//
// The codes are case-sensitive: 'A' is polyphonic aftertouch and 'a' channel
// aftertouch, 'P' a program change and 'p' a pitch bend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace seqstore {

// Where and when an event happened. Channel events store their MIDI
// channel + 1 (1..16) in channel_; the meta-event records (Text, Bar, Tempo,
// Key, Header) keep 0 there. The collector fills these in.
class MidiEvent {
public:
    MidiEvent() = default;
    virtual ~MidiEvent() = default;

    // Records made with new take a block of the program's RecordPool.
    static void* operator new(std::size_t size);
    static void operator delete(void* record, std::size_t size) noexcept;

    // The record's letter as a number; 0 for the base record.
    virtual std::int16_t type() const { return 0; }
    // The constant type name ("Note", "Tempo", ...); null for the base record.
    virtual const char* name() const { return nullptr; }
    // Nonzero when the record may be handed on.
    virtual int complete() const { return 1; }
    // Nonzero once the event has begun, and once it has ended.
    virtual int isstarted() const { return 1; }
    virtual int isstopped() const { return 1; }

    std::int16_t track_ = 0;   // track chunk the event came from, from 1
    std::uint8_t channel_ = 0; // MIDI channel + 1, 0 for meta events
    std::uint32_t time_ = 0;   // units since the start of the song
    std::uint32_t ms_ = 0;     // milliseconds since the start of the song
};

// Gives every typed record its code and name from two constants of its own.
template <class Derived>
class TypedEvent : public MidiEvent {
public:
    std::int16_t type() const override { return Derived::code; }
    const char* name() const override { return Derived::typename_; }
};

// The record as a T when its type() says it is one, else null.
template <class T>
T* as(MidiEvent* event)
{
    return event && event->type() == T::code ? static_cast<T*>(event) : nullptr;
}
template <class T>
const T* as(const MidiEvent* event)
{
    return event && event->type() == T::code ? static_cast<const T*>(event) : nullptr;
}

class KeyEvent final : public TypedEvent<KeyEvent> {
public:
    static constexpr std::int16_t code = 'k';
    static constexpr const char* typename_ = "Key";
    KeyEvent(int sharps, int minor) : sharps_(std::int16_t(sharps)), minor_(std::int16_t(minor)) {}

    std::int16_t sharps_; // -7..7, negative for flats
    std::int16_t minor_;  // 0 major, 1 minor
};

class PolyaftertouchEvent final : public TypedEvent<PolyaftertouchEvent> {
public:
    static constexpr std::int16_t code = 'A';
    static constexpr const char* typename_ = "Polyaftertouch";

    std::uint8_t key_ = 0;
    std::uint8_t pressure_ = 0;
};

class AftertouchEvent final : public TypedEvent<AftertouchEvent> {
public:
    static constexpr std::int16_t code = 'a';
    static constexpr const char* typename_ = "Aftertouch";

    std::uint8_t pressure_ = 0;
};

class PitchEvent final : public TypedEvent<PitchEvent> {
public:
    static constexpr std::int16_t code = 'p';
    static constexpr const char* typename_ = "Pitch";

    std::int16_t bend_ = 0; // -8192..8191, 0 is the centre
};

// A text meta event (types 1..15) with its own zero-terminated copy of the
// text: at most `length` characters, ending early at a zero byte.
class TextEvent final : public TypedEvent<TextEvent> {
public:
    static constexpr std::int16_t code = 't';
    static constexpr const char* typename_ = "Text";
    // Without data, or when the copy cannot be allocated, text() is null.
    TextEvent(const unsigned char* data, int length, int texttype) noexcept;

    const char* text() const { return hastext_ ? text_.c_str() : nullptr; }

    std::int16_t texttype_;

private:
    std::string text_;
    bool hastext_ = false;
};

class ControlEvent final : public TypedEvent<ControlEvent> {
public:
    static constexpr std::int16_t code = 'C';
    static constexpr const char* typename_ = "Control";

    std::uint8_t controller_ = 0;
    std::uint8_t value_ = 0;
};

class ProgramEvent final : public TypedEvent<ProgramEvent> {
public:
    static constexpr std::int16_t code = 'P';
    static constexpr const char* typename_ = "Program";

    std::uint8_t program_ = 0;
};

// A note from its start (time_, ms_) to its stop (stoptime_, stopms_). It is
// complete once both are known.
class NoteEvent final : public TypedEvent<NoteEvent> {
public:
    static constexpr std::int16_t code = 'N';
    static constexpr const char* typename_ = "Note";

    int complete() const override { return isstarted() && isstopped(); }
    int isstarted() const override { return started_; }
    int isstopped() const override { return stopped_; }

    std::uint32_t stoptime_ = 0;
    std::uint32_t stopms_ = 0;
    std::uint8_t key_ = 0;
    std::uint8_t velocity_ = 0; // of the note-on; of the note-off for a stop alone
    std::uint8_t started_ = 0;
    std::uint8_t stopped_ = 0;
};

// A time signature; the denominator as a plain number (4, 8, ...).
class BarEvent final : public TypedEvent<BarEvent> {
public:
    static constexpr std::int16_t code = 'B';
    static constexpr const char* typename_ = "Bar";
    BarEvent(int numerator, int denominator)
        : numerator_(std::int16_t(numerator)), denominator_(std::int16_t(denominator)) {}

    std::int16_t numerator_;
    std::int16_t denominator_;
};

class TempoEvent final : public TypedEvent<TempoEvent> {
public:
    static constexpr std::int16_t code = 'T';
    static constexpr const char* typename_ = "Tempo";
    explicit TempoEvent(long msperbeat) : msperbeat_(std::int32_t(msperbeat)) {}

    // 60,000,000 / msperbeat_ rounded to whole beats per minute (a half
    // rounds up): 451,128 microseconds, what sequencers write for 133 bpm,
    // give 133. 0 for a tempo of 0 or below. Not cut to 16 bits: 916
    // microseconds per beat give 65502.
    std::int32_t beatsperminute() const
    {
        if (msperbeat_ <= 0)
            return 0;
        const std::int64_t m = msperbeat_;
        return static_cast<std::int32_t>((60000000 + m / 2) / m);
    }

    std::int32_t msperbeat_; // microseconds per beat
};

class HeaderEvent final : public TypedEvent<HeaderEvent> {
public:
    static constexpr std::int16_t code = 'H';
    static constexpr const char* typename_ = "Header";
    HeaderEvent(int unitsperbeat, int format, int trackcount)
        : unitsperbeat_(std::int16_t(unitsperbeat)), format_(std::int16_t(format)), trackcount_(std::int16_t(trackcount)) {}

    std::int16_t unitsperbeat_;
    std::int16_t format_;
    std::int16_t trackcount_;
};

} // namespace seqstore

// The 4-byte events inside a measure (their bytes: sngformat/events.h).
#include "reader.h"
#include "sngformat/events.h"
#include "sngformat/record.h"

namespace sngdump {

namespace {

using sngformat::tempocontroller;

// What the kind codes of byte 1 stand for inside a measure.
EventKind kindof(const std::uint8_t* e)
{
    // The qualifier is needed, since a plain kindof would name this function itself. It never
    // yields tempo; decodeevent() sets that kind later, because it depends on the track.
    switch (sngformat::kindof(e)) {
    case sngformat::notebit: return EventKind::note;
    case sngformat::pitchbendkind: return EventKind::pitchbend;
    case sngformat::aftertouchkind: return EventKind::aftertouch;
    case sngformat::programkind: return EventKind::program;
    case sngformat::controlkind: return EventKind::control;
    case sngformat::polyaftertouchkind: return EventKind::polyaftertouch;
    default: return EventKind::unknown;
    }
}

// Reports faults of one event. It holds references only, so the event, `where` and the problem
// list must outlive it, and the event's offset and bytes must be set before the first report.
class EventCheck {
public:
    EventCheck(const Event& e, const std::string& where, Problems& problems) : e_(e), where_(where), problems_(problems) {}

    void fault(int byte, const std::string& what)
    {
        // The problem points at the faulty byte itself: byte 3 of an event at 0xE86 is reported at
        // 0xE89.
        problems_.add(e_.offset + byte, where_ + ": event " + hexbytes(e_.bytes.data(), 4) + ": " + what);
    }
    // A data byte that holds a MIDI data value, 0..127.
    void data(int byte, const char* name)
    {
        if (e_.bytes[byte] > 0x7F)
            fault(byte, std::string(name) + " " + std::to_string(e_.bytes[byte]) + " (0 to 127)");
    }

private:
    const Event& e_;
    const std::string& where_;
    Problems& problems_;
};

void checkprogram(const Event& e, EventCheck& check)
{
    // A program 0..127 of the normal bank, or the drum kit: 128 with bank code 2.
    if ((e.data1 <= 127 && e.data2 == sngformat::normalbank) || e.drumkit())
        return;
    // Reported at byte 2 even when only the bank code is wrong, as for program 5 with bank code 2.
    check.fault(2, "program " + std::to_string(e.data1) + " with bank code " + std::to_string(e.data2) +
                       " (0 to 127 with bank code 0, or 128 with bank code 2)");
}

} // namespace

// Decodes the four bytes at `b`, which must all be readable; `offset` is only used to place
// faults. Fields are filled first, then checked by kind. A fault adds a problem but neither stops
// decoding nor alters the stored values.
Event decodeevent(const std::uint8_t* b, std::size_t offset, int track, const std::string& where, Problems& problems)
{
    Event e;
    e.offset = offset;
    e.bytes = {b[0], b[1], b[2], b[3]};
    e.position = static_cast<std::uint16_t>(sngformat::positionof(b));
    EventCheck check(e, where, problems);

    e.kind = kindof(b);
    // Notes leave data1 and data2 at zero; the other kinds leave key, velocity and length at zero.
    if (e.kind == EventKind::note) {
        e.velocity = static_cast<std::uint8_t>(sngformat::velocityof(b));
        e.length = static_cast<std::uint16_t>(sngformat::lengthof(b));
        e.key = static_cast<std::uint8_t>(sngformat::keyof(b));
    } else {
        e.data1 = b[2];
        e.data2 = b[3];
        // The mask leaves out bit 0, so a low half of 0x1 passes and 0x2 is a fault.
        if (b[1] & 0x0E)
            check.fault(1, "bits 3..1 of byte 1 are not zero");
    }

    switch (e.kind) {
    case EventKind::note:
        break;
    case EventKind::pitchbend:
        check.data(2, "pitch bend low bits");
        check.data(3, "pitch bend high bits");
        break;
    case EventKind::aftertouch:
        check.data(2, "aftertouch pressure");
        if (e.data2 != 0)
            check.fault(3, "byte 3 of an aftertouch event is " + hex(e.data2) + ", not 0x00");
        break;
    case EventKind::program:
        checkprogram(e, check);
        break;
    case EventKind::control:
        // The same controller number on a channel track stays an ordinary control change. The kind
        // has to change before the song-wide test at the end, or each tempo change would be
        // reported there.
        if (track == songwidetrack && e.data1 == tempocontroller) {
            e.kind = EventKind::tempo;
            // Tempo is the stored byte plus 30, so 120 means 150 bpm. Bytes 10 to 210 are in
            // range, which is why the 0 to 127 check is not used here. The message spells out the
            // limits and must follow the constants.
            if (e.bpm() < sngformat::slowesttempo || e.bpm() > sngformat::fastesttempo)
                check.fault(3, "tempo " + std::to_string(e.bpm()) + " bpm (40 to 240)");
        } else {
            check.data(2, "controller number");
            check.data(3, "controller value");
        }
        break;
    case EventKind::polyaftertouch:
        check.data(2, "poly aftertouch key");
        check.data(3, "poly aftertouch pressure");
        break;
    case EventKind::tempo:
        break;
    case EventKind::unknown:
        // The song-wide test below skips unknown events, so a bad kind code is not reported a
        // second time there.
        check.fault(1, "kind code " + hex(b[1] & 0xF0) + " is no event kind");
        break;
    }
    // Only tempo changes are song-wide: every other event belongs to a channel's track.
    if (track == songwidetrack && e.kind != EventKind::tempo && e.kind != EventKind::unknown)
        check.fault(1, "the song-wide track holds only tempo changes");
    return e;
}

} // namespace sngdump

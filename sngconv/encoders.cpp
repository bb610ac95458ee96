/*
 * Encodes notes and channel values as events of a fixed size and appends them to a track's
 * measures. A note becomes one event in each measure it touches, with `continued` for a side that
 * lies outside; the other kinds make one event each through putevent(). The callers grow the track
 * first, and a failed append comes back as 0.
 */
#include "sngconv/encoders.h"

#include "sngformat/record.h"

namespace sngconv {

namespace {

int putevent(TrackBuffer& track, std::int16_t measure, std::int16_t pos, sngformat::Kind kind, int data1, int data2)
{
    const sngformat::EventBytes event = sngformat::kindevent(kind, pos, data1, data2);
    return track.append(measure, event.data(), sngformat::eventsize);
}

} // namespace

sngformat::EventBytes noteevent(const NotePiece& piece)
{
    const std::int16_t start = piece.start;
    const std::int16_t end = piece.end;
    // The open end is tested first, so a piece open on both sides is `continued` too. A piece from
    // 96 to 144 gives 48; one that came in from before and ends at 144 gives 144.
    const std::int16_t length = end == sngformat::continued ? sngformat::continued
                                : start == sngformat::continued ? end
                                                             : static_cast<std::int16_t>(end - start);
    // A damaged file can deliver velocities above 127, which would clear the
    // note bit of byte 1.
    const int vel = piece.velocity < 0 ? 0 : piece.velocity > 127 ? 127 : piece.velocity;
    return sngformat::noteevent(start, length, piece.key, vel);
}

int putnote(TrackBuffer& track, const Note& note)
{
    constexpr auto continued = std::int16_t(sngformat::continued);
    const std::int16_t startpos = note.nostart ? continued : note.startpos;
    const std::int16_t endpos = note.noend ? continued : note.endpos;
    // An int counter: the last measure can be 32767.
    for (int m = note.firstmeasure; m <= note.lastmeasure; ++m) {
        // A note from 288 in measure 2 to 96 in measure 4 makes three pieces: 288 to open, open to
        // open, open to 96.
        const NotePiece piece{m == note.firstmeasure ? startpos : continued,
                              m == note.lastmeasure ? endpos : continued, note.key, note.velocity};
        const sngformat::EventBytes event = noteevent(piece);
        // Pieces already appended stay in the track when a later one fails.
        if (!track.append(m, event.data(), sngformat::eventsize))
            return 0;
    }
    return 1;
}

int putpitch(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t value)
{
    std::uint16_t v = static_cast<std::uint16_t>(value);
    // Low 7 bits first: 8192, the centre, becomes 0x00, 0x40. Bits above the 14th are dropped.
    return putevent(track, measure, pos, sngformat::pitchbendkind, v & 0x7F, (v >> 7) & 0x7F);
}

int putaftertouch(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t pressure)
{
    return putevent(track, measure, pos, sngformat::aftertouchkind, pressure, 0);
}

int putprogram(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t bankcode, std::int16_t program)
{
    // Program first, bank second: Continuation::take() reads them back in this order.
    return putevent(track, measure, pos, sngformat::programkind, program, bankcode);
}

int putcontrol(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t controller, std::int16_t value)
{
    return putevent(track, measure, pos, sngformat::controlkind, controller, value);
}

int putpolyaftertouch(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t key, std::int16_t pressure)
{
    return putevent(track, measure, pos, sngformat::polyaftertouchkind, key, pressure);
}

int puttempo(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t bpm)
{
    // A tempo is stored as a controller event; Continuation::take() turns its byte back with
    // tempoof().
    return putcontrol(track, measure, pos, sngformat::tempocontroller, sngformat::tempobyte(bpm));
}

} // namespace sngconv

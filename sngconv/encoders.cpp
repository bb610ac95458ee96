#include "sngconv/encoders.h"

namespace sngconv {

namespace {

std::uint8_t lowbyte(int value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

// Bit 8 of a 9-bit position or length.
std::uint8_t bit8(std::int16_t value)
{
    return static_cast<std::uint8_t>((static_cast<std::uint16_t>(value) >> 8) & 1);
}

int putevent(TrackBuffer& track, std::int16_t measure, std::int16_t pos, EventKind kind, int data1, int data2)
{
    const std::uint8_t event[4] = {lowbyte(pos), static_cast<std::uint8_t>(kind | bit8(pos)), lowbyte(data1), lowbyte(data2)};
    return track.append(measure, event, sizeof event);
}

} // namespace

void noteevent(const NotePiece& piece, std::uint8_t* event)
{
    const std::int16_t start = piece.start;
    const std::int16_t end = piece.end;
    const std::int16_t length = end == continuedposition ? continuedposition
                                : start == continuedposition ? end
                                                             : static_cast<std::int16_t>(end - start);
    // A damaged file can deliver velocities above 127, which would clear the
    // note bit of byte 1.
    const int vel = piece.velocity < 0 ? 0 : piece.velocity > 127 ? 127 : piece.velocity;
    event[0] = lowbyte(start);
    event[1] = static_cast<std::uint8_t>(0x80 | (vel & 0x7E) | bit8(start));
    event[2] = lowbyte(length);
    event[3] = static_cast<std::uint8_t>(((piece.key & 0x7F) << 1) | bit8(length));
}

int putnote(TrackBuffer& track, const Note& note)
{
    const std::int16_t startpos = note.nostart ? continuedposition : note.startpos;
    const std::int16_t endpos = note.noend ? continuedposition : note.endpos;
    // An int counter: the last measure can be 32767.
    for (int m = note.firstmeasure; m <= note.lastmeasure; ++m) {
        const NotePiece piece{m == note.firstmeasure ? startpos : continuedposition,
                              m == note.lastmeasure ? endpos : continuedposition, note.key, note.velocity};
        std::uint8_t event[4];
        noteevent(piece, event);
        if (!track.append(m, event, sizeof event))
            return 0;
    }
    return 1;
}

int putpitch(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t value)
{
    std::uint16_t v = static_cast<std::uint16_t>(value);
    return putevent(track, measure, pos, pitchkind, v & 0x7F, (v >> 7) & 0x7F);
}

int putaftertouch(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t pressure)
{
    return putevent(track, measure, pos, aftertouchkind, pressure, 0);
}

int putprogram(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t bankcode, std::int16_t program)
{
    return putevent(track, measure, pos, programkind, program, bankcode);
}

int putcontrol(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t controller, std::int16_t value)
{
    return putevent(track, measure, pos, controlkind, controller, value);
}

int putpolyaftertouch(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t key, std::int16_t pressure)
{
    return putevent(track, measure, pos, polyaftertouchkind, key, pressure);
}

int puttempo(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t bpm)
{
    return putcontrol(track, measure, pos, tempocontroller, static_cast<std::int16_t>(bpm - 30));
}

} // namespace sngconv

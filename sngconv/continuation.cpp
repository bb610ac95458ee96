/*
 * Cuts a song into pieces of at most songmeasures measures, each a song image that starts with the
 * settings the earlier pieces left. The state in force (tempo_ and channels_) begins as the song's
 * record has it and moves on with the events that track() copies. next() writes that state into
 * the piece's record before it copies the tracks, so the pieces have to be taken in order, one
 * call each. A note that sounds across a cut is ended in one piece and begun again in the next.
 */
#include "sngconv/continuation.h"

#include <algorithm>
#include <cstring>

#include "sngconv/conversion.h"
#include "sngconv/encoders.h"
#include "sngformat/layout.h"
#include "sngformat/record.h"
#include "sngformat/meter.h"

namespace sngconv {

namespace {

constexpr std::uint8_t resetcontrollers = 121;
constexpr std::uint8_t bendcentre[2] = {0x00, 0x40};

// A controller that acts once and holds no value: all sound off, all notes
// off and the mode messages. Reset all controllers is one too, but it
// clears what the channel had set.
bool momentary(std::uint8_t controller)
{
    // Controller 122, local control, is not among these, so its value is carried over.
    return controller == 120 || controller >= 123;
}

// The bytes of one stored event.
bool isnote(const std::uint8_t* e) { return sngformat::kindof(e) == sngformat::notebit; }
using sngformat::kindof;
using sngformat::lengthof;
using sngformat::setlength;
int startof(const std::uint8_t* e) { return sngformat::positionof(e); }
void setstart(std::uint8_t* e, int pos) { sngformat::setposition(e, pos); }

} // namespace

Continuation::Continuation(SongImage& song) : song_(song), tempo_(song.tempo_)
{
    int measures = 0;
    for (const TrackBuffer& t : song.tracks_)
        measures = std::max(measures, int(t.measurecount()));
    // Rounded up: songmeasures + 1 measures make 2 pieces, and a song without measures still makes
    // one.
    pieces_ = std::max(1, (measures + songmeasures - 1) / songmeasures);

    // The song's start, as its record has it.
    song.settlechannels();
    // Program, volume and pan are read without a check, so settlechannels() has to come first. An
    // unset bank falls back to the normal one; the drum channel gets the drum bank whatever its
    // record says.
    for (int c = 0; c < sngformat::channelcount; ++c) {
        ChannelState& ch = channels_[c];
        const ChannelStart& start = song.channel(c);
        ch.bank = c == sngformat::drumchannel ? sngformat::drumbank : start.bank.value_or(sngformat::normalbank);
        ch.program = *start.program;
        ch.volume = *start.volume;
        ch.pan = *start.pan;
    }
}

std::string Continuation::piecename(const SongImage& song, int piece)
{
    std::string name(song.name_.data());
    if (piece == 0)
        return name;
    if (name.empty())
        name = sngformat::templatename();
    const std::string mark = "-" + std::to_string(piece + 1);
    // The name gives way to the mark: piece 1 adds "-2" and leaves it namelength - 2 characters,
    // piece 9 adds "-10" and leaves namelength - 3.
    name.resize(std::min(name.size(), sngformat::namelength - mark.size()));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name + mark;
}

void Continuation::take(int t, const std::uint8_t* e)
{
    if (isnote(e))
        return;
    const std::uint8_t data1 = e[2];
    const std::uint8_t data2 = e[3];
    // Only the tempo matters on this track, and the return keeps its number from indexing
    // channels_.
    if (t == sngformat::songwidetrack) {
        if (kindof(e) == sngformat::controlkind && data1 == sngformat::tempocontroller)
            tempo_ = static_cast<std::int16_t>(sngformat::tempoof(data2));
        return;
    }
    ChannelState& ch = channels_[t];
    // Per-key aftertouch has no case here, so it is not carried into the next piece.
    switch (kindof(e)) {
    case sngformat::pitchbendkind:
        ch.bend[0] = data1;
        ch.bend[1] = data2;
        break;
    case sngformat::aftertouchkind:
        ch.aftertouch = data1;
        break;
    case sngformat::programkind:
        ch.program = data1;
        ch.bank = data2;
        break;
    case sngformat::controlkind:
        if (data1 == sngformat::volumecontroller) {
            ch.volume = data2;
        } else if (data1 == sngformat::pancontroller) {
            // Scaled as in emitcontrol(), because this value goes into a record and not into an
            // event.
            ch.pan = panscale(data2);
        } else if (data1 == resetcontrollers) {
            // Volume, pan, program and bank outlive the reset.
            ch.controllers.clear();
            ch.bend[0] = bendcentre[0];
            ch.bend[1] = bendcentre[1];
            ch.aftertouch = 0;
        } else if (!momentary(data1)) {
            auto& list = ch.controllers;
            // One entry per controller, the latest set last: 1 = 10, 64 = 127, 1 = 20 leaves 64 =
            // 127, 1 = 20.
            list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& c) { return c.first == data1; }),
                       list.end());
            list.emplace_back(data1, data2);
        }
        break;
    default:
        break;
    }
}

void Continuation::track(SongImage& piece, int t, int first, bool& readable)
{
    TrackBuffer& source = song_.tracks_[t];
    const int count = source.measurecount();
    if (count <= first)
        return;
    const int n = std::min(count - first, songmeasures);
    TrackBuffer& target = piece.tracks_[t];
    if (!target.ensuremeasures(static_cast<std::int16_t>(n))) {
        readable = false;
        return;
    }
    // What next() does not write into the record becomes events at position 0. They go in before
    // the measure's own events, so a change stored at the same position comes after them.
    if (first > 0 && t != sngformat::songwidetrack) {
        const ChannelState& ch = channels_[t];
        for (const auto& [controller, value] : ch.controllers)
            putcontrol(target, 0, 0, controller, value);
        // Low 7 bits first: the centre is 0x00 | 0x40 << 7 = 8192, and a bend resting there needs
        // no event.
        if (std::memcmp(ch.bend, bendcentre, 2) != 0)
            putpitch(target, 0, 0, static_cast<std::int16_t>(ch.bend[0] | ch.bend[1] << 7));
        if (ch.aftertouch != 0)
            putaftertouch(target, 0, 0, ch.aftertouch);
    }
    // The track goes on in the next piece: a note that sounds over the last
    // measure's end stops there.
    const bool goeson = count > first + songmeasures;

    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < n; ++i) {
        const MeasureBlock* block = source.measure(first + i);
        if (!block)
            break; // past the bars the song kept: not stored
        target.measure(i)->settimesig(block->timesig());
        const std::uint32_t length = block->length();
        if (length == 0)
            continue;
        const std::uint8_t* stored = source.bytes(first + i);
        if (!stored) {
            readable = false;
            continue;
        }
        // A copy, because the events are altered below and `stored` is not to be used after the
        // release.
        bytes.assign(stored, stored + length);
        // The song's copy read back goes again, where the swap file holds it.
        source.release(first + i);
        for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
            std::uint8_t* e = bytes.data() + at;
            take(t, e);
            if (!isnote(e))
                continue;
            // The piece before ended this note at the cut, so here it starts anew.
            if (first > 0 && i == 0 && startof(e) == sngformat::continued)
                setstart(e, 0);
            if (goeson && i == songmeasures - 1 && lengthof(e) == sngformat::continued) {
                // A length counts from the note's start, or from the measure's start when the note
                // came in from an earlier one. In 4/4, 384 units, a note begun at 288 gets 96 and
                // one that came in gets 384.
                const int end = sngformat::measureunits(block->timesig());
                setlength(e, startof(e) == sngformat::continued ? end : end - startof(e));
            }
        }
        if (!target.append(i, bytes.data(), length))
            readable = false;
    }
}

bool Continuation::next(SongImage& piece)
{
    // A call past the last piece finds every track ended and copies no measures.
    const int p = next_++;
    const int first = p * songmeasures;

    // The state in force at the piece's first measure goes into its record.
    piece.tempo_ = tempo_;
    const std::string name = piecename(song_, p);
    std::memcpy(piece.name_.data(), name.c_str(), std::min(name.size() + 1, piece.name_.size()));
    piece.channelused_ = song_.channelused_;
    for (int c = 0; c < sngformat::channelcount; ++c) {
        ChannelStart& start = piece.channel(c);
        start.bank = channels_[c].bank;
        start.program = channels_[c].program;
        start.volume = channels_[c].volume;
        start.pan = channels_[c].pan;
    }

    bool readable = true;
    for (int t = 0; t < sngformat::trackcount; ++t)
        track(piece, t, first, readable);
    return readable;
}

} // namespace sngconv

/*
 * Puts converted events on their tracks, or into the song's record when they belong to its start.
 * At measure 0, position 0, a tempo and a channel's first program change, volume and pan count as
 * starting values and leave no event. What does become an event goes to the encoders once its
 * track has been grown to the measure. The first... flags of ChannelStart carry this choice from
 * call to call, so a channel's events have to come in time order. A result of 1 does not tell the
 * two outcomes apart.
 */
#include "sngconv/emitters.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "namefold/namefold.h"
#include "platform/fileio.h"

#include "sngconv/conversion.h"
#include "sngconv/encoders.h"

namespace sngconv {

namespace {

bool atsongstart(std::int16_t measure, std::int16_t pos)
{
    return measure == 0 && pos == 0;
}

// The channel's track, grown to hold `measure`.
TrackBuffer& trackfor(SongImage& song, int track, std::int16_t measure)
{
    // Measure 32767 needs 32768 measures, more than 16 signed bits hold, so the sum is made in
    // int.
    growtrackto(song, track, int(measure) + 1);
    return song.tracks_[track];
}

} // namespace

void growtrack(SongImage& song, int track, int count)
{
    if (track < 0 || track >= sngformat::trackcount || count < 0)
        return;
    // A track counts its measures in 16 bits: an event further on is dropped
    // (its append fails), and the song says that later measures are missing.
    if (count > INT16_MAX) {
        song.measuresdropped_ = true;
        return;
    }
    song.tracks_[track].ensuremeasures(static_cast<std::int16_t>(count));
}

// True only when this call named the song. Null, a text that folds to nothing or a song already
// named changes nothing, and ChannelCollector::text() then counts the text as dropped.
bool setsongname(SongImage& song, const char* text)
{
    if (!text || song.name_[0] != '\0')
        return false;
    const std::string name = namefold::songname(text, sngformat::namelength);
    if (name.empty())
        return false;
    std::copy(name.begin(), name.end(), song.name_.begin());
    song.name_[name.size()] = '\0';
    return true;
}

bool namesongafterfile(SongImage& song, const char* midfile)
{
    // A standard stream has no file name to use.
    if (!midfile || platform::isstandardstream(midfile))
        return false;
    return setsongname(song, std::string(namefold::stem(midfile)).c_str());
}

int emitnote(SongImage& song, int channel, const Note& note)
{
    // Grown to the note's last measure, as putnote() appends to each measure up to that one.
    return putnote(trackfor(song, channel, note.lastmeasure), note);
}

int emittempo(SongImage& song, std::int16_t measure, std::int16_t pos, std::int32_t bpm)
{
    const std::int16_t tempo = clamptempo(bpm);
    const bool clamped = tempo != bpm;
    if (clamped)
        ++song.counts_.temposclamped;
    if (atsongstart(measure, pos)) {
        song.tempo_ = tempo;
        // The last tempo at the start wins and starttempo follows it: a clamped one leaves the bpm
        // asked for, a later one within range clears it again.
        song.counts_.starttempo = clamped ? std::optional<std::int32_t>(bpm) : std::nullopt;
        return 1;
    }
    return puttempo(trackfor(song, sngformat::songwidetrack, measure), measure, pos, tempo);
}

int emitpitch(SongImage& song, int channel, std::int16_t measure, std::int16_t pos, std::int16_t value)
{
    return putpitch(trackfor(song, channel, measure), measure, pos, value);
}

int emitaftertouch(SongImage& song, int channel, std::int16_t measure, std::int16_t pos, std::int16_t pressure)
{
    return putaftertouch(trackfor(song, channel, measure), measure, pos, pressure);
}

int emitpolyaftertouch(SongImage& song, int channel, std::int16_t measure, std::int16_t pos, std::int16_t key,
                       std::int16_t pressure)
{
    return putpolyaftertouch(trackfor(song, channel, measure), measure, pos, key, pressure);
}

int emitprogram(SongImage& song, int channel, std::int16_t measure, std::int16_t pos, std::int16_t bankmsb,
                std::int16_t banklsb, std::int16_t program)
{
    const ProgramCode code = programcode(channel, bankmsb, banklsb, program);
    ChannelStart& start = song.channel(channel);
    const bool starting = atsongstart(measure, pos) && start.firstprogram;
    start.firstprogram = false; // only the first program change can be the starting one
    if (starting) {
        // A program already in the record holds, and the change is used up without an event.
        if (!start.program) {
            start.bank = code.bank;
            start.program = code.program;
        }
        return 1;
    }
    return putprogram(trackfor(song, channel, measure), measure, pos, code.bank, code.program);
}

int emitcontrol(SongImage& song, int channel, std::int16_t measure, std::int16_t pos, std::int16_t controller,
                std::int16_t value)
{
    // Worked out before the flags are cleared below; the other way round no volume or pan could be
    // a starting one.
    bool starting = false;
    if (atsongstart(measure, pos)) {
        // A bank select at the start makes no event: emitprogram() is given the bank along with
        // the program.
        starting = controller == bankselectcontroller || controller == bankselectlowcontroller
                || (controller == sngformat::pancontroller && song.channel(channel).firstpan)
                || (controller == sngformat::volumecontroller && song.channel(channel).firstvolume);
    }
    // Only the channel's first volume and first pan can be starting values.
    if (controller == sngformat::volumecontroller)
        song.channel(channel).firstvolume = false;
    if (controller == sngformat::pancontroller)
        song.channel(channel).firstpan = false;
    if (starting) {
        // A volume already in the record holds, while a pan replaces what is there. Pan is scaled
        // for the record only; as an event it keeps the value given.
        if (controller == sngformat::volumecontroller && !song.channel(channel).volume)
            song.channel(channel).volume = value;
        if (controller == sngformat::pancontroller)
            song.channel(channel).pan = panscale(value);
        return 1;
    }
    return putcontrol(trackfor(song, channel, measure), measure, pos, controller, value);
}

} // namespace sngconv

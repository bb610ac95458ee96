// TempoMap: the tempo changes and time signatures of a MIDI file, and the
// measures they make.
//
// The map reads the first track chunk of the file (the conductor track of a
// format 1 file); tempo and time-signature events of later tracks are not
// part of it. The caller constructs it on an open stream and calls read():
//
//   tempomap::TempoMap map(name, stream);
//   map.read();
//   std::int64_t measure;
//   std::uint32_t start = map.measureat(event->time_, &measure);
//
// All times are in the file's units (unitsperbeat_ per quarter). How the
// measures are laid out is described in measuretable.h; the lookups answer
// from a table built once, on the first lookup after the last change.
//
// A time signature that would give a measure no length (a denominator of 0
// or below as stored in 16 bits, or a length of 0 or below) is not stored:
// "invalid time signature ignored" (through warning()). Of the changes at
// one time only the last counts, and none is kept when it restates the
// signature in force before that time: sequencers like to repeat 4/4 a few
// ticks into the song, which must not cut a measure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "smfkit/midireader.h"
#include "tempomap/changes.h"
#include "tempomap/measuretable.h"

namespace tempomap {

class TempoMap : public smfkit::MidiReader {
public:
    // The map of `filename`, read through `file` (borrowed: it is rewound
    // and stays open). A small file is read into memory at once. Throws
    // std::bad_alloc when there is no memory for the map.
    TempoMap(const char* filename, std::FILE* file);
    // The map of the bytes of `image` (borrowed), read already by another
    // reader; `filename` is kept for the listings. Both throw
    // std::bad_alloc when there is no memory for the map.
    explicit TempoMap(const smfkit::FileImage& image, const char* filename = nullptr);
    ~TempoMap() override = default;

    // ---- Reader callbacks ----------------------------------------------------
    void trackstart(int track, std::int32_t length, int channel) override; // skips every track but the first
    void trackend(int track) override;
    void timesignature(int numerator, int denominator, int clocks, int notated32) override;
    void tempo(std::int32_t msperbeat) override;

    // ---- The changes, in the order they were read ------------------------------
    // 1 when stored (for addtact also when it changes nothing and is not
    // kept); 0 when memory ran out or (addtact) the signature is invalid.
    int addtempo(std::uint32_t time, std::uint32_t msperbeat);
    int addtact(std::uint32_t time, int numerator, int denominator);
    // Change i, or null when i is out of range.
    const TempoChange* tempochange(std::ptrdiff_t i) const;
    const TactChange* tactchange(std::ptrdiff_t i) const;
    std::ptrdiff_t tempocount() const { return std::ptrdiff_t(tempos_.size()); }
    std::ptrdiff_t tactcount() const { return std::ptrdiff_t(tacts_.size()); }
    // Units of one measure of numerator/denominator (32 bits, 0 for a
    // denominator of 0).
    std::int32_t tactlength(int numerator, int denominator) const;

    // ---- Measures --------------------------------------------------------------
    // Start of the measure that contains `time`, with its number (from 0)
    // and time signature; each pointer may be null.
    std::uint32_t measureat(std::uint32_t time, std::int64_t* measure = nullptr, int* numerator = nullptr,
                            int* denominator = nullptr) const;
    std::int64_t measureof(std::uint32_t time) const;
    // Start of measure `measure` (0 for numbers below 1), 64-bit.
    std::uint64_t measurestart(std::int64_t measure) const;
    // Length of the measure in units: that of its time signature, or for a
    // measure cut short by a change, from its start to the change.
    std::int32_t measurelength(std::int64_t measure) const;
    // Start, length and time signature of measure `measure`, as the walk
    // lays it out; measureat(measure(m).start) is measure m.
    MeasureInfo measure(std::int64_t measure) const;
    // All the measures, run by run.
    const MeasureTable& measures() const { return table(); }
    // measurestart(measureof(time) + 1).
    std::uint64_t nextmeasure(std::uint32_t time) const;

    // ---- Tempo -----------------------------------------------------------------
    // Microseconds per beat of the last change at or before `time`
    // (smfkit::defaultmsperbeat when none).
    std::uint32_t tempoat(std::uint32_t time) const;
    // Time signature of the last change at or before `time` (4/4 when none).
    void tactat(std::uint32_t time, int* numerator, int* denominator) const;
    // Milliseconds from the start to `units`, along the tempo changes, exact
    // to the millisecond below.
    std::uint32_t unitstoms(std::uint32_t units) const;
    // The last time in units that unitstoms() puts at or before `ms`
    // (0xFFFFFFFF when the tempo never gets there).
    std::uint32_t mstounits(std::uint32_t ms) const;

    // The largest end time of a track read, in units and milliseconds.
    std::uint32_t lengthunits() const { return lengthunits_; }
    std::uint32_t lengthms() const { return lengthms_; }

    // ---- Listings ----------------------------------------------------------------
    virtual void dumptempos(std::FILE* out = stdout) const;
    virtual void dumptacts(std::FILE* out = stdout) const;
    virtual void dumpmeasures(std::FILE* out = stdout) const;

private:
    void makeroom();
    const MeasureTable& table() const;
    const char* shownname() const;

    std::vector<TempoChange> tempos_;
    std::uint32_t lengthunits_ = 0;
    std::uint32_t lengthms_ = 0;
    std::vector<TactChange> tacts_;

    mutable MeasureTable table_;  // made from tacts_ on the first lookup
    mutable bool tablestale_ = true;
    mutable int tableupb_ = 0;    // the units per beat the table was made for
};

} // namespace tempomap

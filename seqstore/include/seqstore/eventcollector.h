// EventCollector: reads a MIDI file merged in time order and hands on every
// event as one complete record.
//
// Each callback of the reader becomes a record (events.h) that waits in the
// pending list until it and every record made before it are complete; a note
// is complete once its note-off is known. Complete records leave the front
// of the list through deliver(), which calls the receiver's takeevent(), and
// are deleted right after. So the receiver sees the events in the order they
// were read, which is time order, and each note as one record with its start,
// stop, key and velocity.
//
// A receiver that handles each channel on its own may ask for
// Holding::perchannel instead: then every channel (and the events without
// one) has a pending list of its own, a record waits only for the open notes
// of its own channel, and a complete record with nothing before it on its
// channel is handed on at once. The order within each channel is the same;
// a note held for the whole song no longer holds every other channel back.
//
// A receiver derives from EventCollector and overrides its own operations:
//
//   beginevents()     once, just before the first event is handed on;
//   takeevent(e)      every event, in order; e is deleted after it returns
//                     (copy what you keep);
//   unmatchedstop(n)  a note-off that stops no open note (n holds only the
//                     stop: stoptime_, stopms_, key_, velocity_, stopped_);
//                     n lives only for the call;
//   unstoppednotes()  at the end of the file while records are still pending,
//                     before the open notes are stopped at the end time;
//   endevents()       at the end of the file, after the last event;
//   outofmemory()     a record could not be made or kept. Reading stops
//                     (eof_ is set) and read() returns 0.
//
// The defaults print "Warning: stopped note that was not started\n" and
// "Warning: %d notes were not stopped:\n" to standard error, and do nothing
// else. Nothing throws out of the collector: allocation failures inside it
// (std::bad_alloc, also from takeevent) end up in outofmemory().
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "seqstore/eventlist.h"
#include "seqstore/events.h"
#include "seqstore/opennotes.h"
#include "smfkit/mergereader.h"

namespace seqstore {

// What a record waits for before it is handed on.
enum class Holding {
    all,        // every open note before it: the order of reading
    perchannel, // the open notes of its own channel before it
};

class EventCollector : public smfkit::MidiMergeReader {
public:
    // Opens the named file for merged reading through a view of 1024 bytes.
    // `filter` holds the type codes of the records to collect ("N": notes
    // only); null collects every type. The filter is copied.
    explicit EventCollector(const char* filename, const char* filter = nullptr, Holding holding = Holding::all);
    // Reads the bytes of `image` (borrowed) instead.
    explicit EventCollector(const smfkit::FileImage& image, const char* filter = nullptr,
                            Holding holding = Holding::all, const char* filename = nullptr);
    ~EventCollector() override;

    // Hands an event on: beginevents() before the first, then takeevent()
    // (not for a null event). Returns what takeevent() returned, 0 for null.
    int deliver(MidiEvent* event);
    // Takes a pending record out of the list and deletes it; a record that
    // is not pending is left alone.
    void discard(MidiEvent* event);
    // Hands on and deletes the complete records at the front of the list
    // (of every list, with Holding::perchannel), up to the first one that is
    // not complete (or until eof_ is set).
    void deliverready();

    // The first record waiting (of the first channel that has one, with
    // Holding::perchannel), or null; and how many wait.
    MidiEvent* firstpending() const noexcept;
    std::ptrdiff_t pendingcount() const noexcept;
    // Events handed on so far.
    std::uint32_t delivered() const { return delivered_; }

    // ---- The receiver's operations ----------------------------------------
    virtual void beginevents();
    virtual int takeevent(MidiEvent* event);
    virtual void unmatchedstop(NoteEvent* noteoff);
    virtual void unstoppednotes();
    virtual void endevents();
    virtual void outofmemory();

    // ---- Reader callbacks that make records ----------------------------------
    void header(int format, int ntracks, int unitsperbeat) override;
    void text(int type, int length, const char* name, const unsigned char* data) override;
    void timesignature(int numerator, int denominator, int clocks, int notated32) override;
    void tempo(std::int32_t msperbeat) override;
    void keysignature(int sharps, int minor) override;
    void program(int channel, int program) override;
    void control(int channel, int controller, int value) override;
    void noteon(int channel, int key, int velocity) override;
    void noteoff(int channel, int key, int velocity) override;
    void pitchbend(int channel, int value) override;
    void polyaftertouch(int channel, int key, int pressure) override;
    void aftertouch(int channel, int pressure) override;
    // The end of the file: finishevents().
    void endoffile() override;

protected:
    // What the end of the file does: hands on what is ready; when records
    // are still pending, unstoppednotes(); stops every open note at the
    // reader's current time; hands on the rest; endevents(). A receiver that
    // wants to salvage what was read before a failed read() clears eof_ and
    // calls it.
    void finishevents();

private:
    // Records without a channel, and channels 1 to 16 (channel_).
    static constexpr int queuecount = 17;
    bool wants(int code) const { return !filter_ || accepted_[std::uint8_t(code)]; }
    void setfilter(const char* filter);
    // The pending list of a record.
    EventList& queueof(const MidiEvent& event) noexcept;
    void deliverready(EventList& queue);
    template <class Record, class... Args>
    std::unique_ptr<Record> make(int channel, Args&&... args);
    void keep(std::unique_ptr<MidiEvent> event);
    void nomemory();

    std::array<bool, 256> accepted_{}; // type codes the filter lets through
    bool filter_ = false;
    Holding holding_;
    std::uint32_t delivered_ = 0;
    std::array<EventList, queuecount> pending_; // Holding::all: the first one only
    OpenNotes open_; // the open notes of pending_, for matching note-offs
};

} // namespace seqstore

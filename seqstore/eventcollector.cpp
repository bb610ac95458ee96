#include "seqstore/eventcollector.h"

#include <cstdio>
#include <new>
#include <utility>

namespace seqstore {

namespace {

// Runs f, turning an allocation failure into a call of `nomemory`.
template <class F, class OnFailure>
void guarded(F&& f, OnFailure&& nomemory)
{
    try {
        f();
    } catch (const std::bad_alloc&) {
        nomemory();
    }
}

} // namespace

EventCollector::EventCollector(const char* filename, const char* filter, Holding holding)
    : smfkit::MidiMergeReader(filename, nullptr, smfkit::modewindow), holding_(holding)
{
    setfilter(filter);
}

EventCollector::EventCollector(const smfkit::FileImage& image, const char* filter, Holding holding,
                               const char* filename)
    : smfkit::MidiMergeReader(image, smfkit::modewindow, filename), holding_(holding)
{
    setfilter(filter);
}

void EventCollector::setfilter(const char* filter)
{
    if (filter) {
        filter_ = true;
        for (const char* c = filter; *c; ++c)
            accepted_[std::uint8_t(*c)] = true;
    }
}

EventList& EventCollector::queueof(const MidiEvent& event) noexcept
{
    if (holding_ == Holding::all || event.channel_ >= queuecount)
        return pending_[0];
    return pending_[event.channel_];
}

MidiEvent* EventCollector::firstpending() const noexcept
{
    for (const EventList& queue : pending_)
        if (MidiEvent* first = queue.first())
            return first;
    return nullptr;
}

std::ptrdiff_t EventCollector::pendingcount() const noexcept
{
    std::ptrdiff_t n = 0;
    for (const EventList& queue : pending_)
        n += queue.count();
    return n;
}

EventCollector::~EventCollector() = default;

// ---- Handing on ------------------------------------------------------------

int EventCollector::deliver(MidiEvent* event)
{
    if (delivered_ == 0)
        beginevents();
    int result = event ? takeevent(event) : 0;
    ++delivered_;
    return result;
}

void EventCollector::discard(MidiEvent* event)
{
    // Look the record up before touching it: it may be gone already (and
    // then its channel_ is not to be read). It is usually the first of its
    // list.
    auto take = [this, event](EventList& queue, std::ptrdiff_t index) {
        auto* note = as<NoteEvent>(event);
        if (note && !note->isstopped())
            open_.erase(note); // pending notes are in the index until they stop
        queue.removeat(index);
    };
    for (EventList& queue : pending_)
        if (queue.first() == event && event)
            return take(queue, 0);
    for (EventList& queue : pending_) {
        const std::ptrdiff_t index = queue.indexof(event);
        if (index >= 0)
            return take(queue, index);
    }
}

void EventCollector::deliverready(EventList& queue)
{
    guarded(
        [this, &queue] {
            while (MidiEvent* head = queue.first()) {
                if (!head->complete())
                    break;
                deliver(head);
                // Complete, so not among the open notes; normally still first.
                if (queue.first() == head)
                    queue.removeat(0);
                else
                    discard(head);
                if (eof_)
                    break;
            }
        },
        [this] { nomemory(); });
}

void EventCollector::deliverready()
{
    for (EventList& queue : pending_) {
        if (eof_)
            break;
        deliverready(queue);
    }
}

void EventCollector::finishevents()
{
    deliverready();
    if (pendingcount() > 0)
        guarded([this] { unstoppednotes(); }, [this] { nomemory(); });
    // The notes still open end where the reading ended. They are exactly
    // the notes of the index: every pending note is in it until it stops.
    open_.stopall(std::uint32_t(time_), std::uint32_t(ms_));
    deliverready();
    guarded([this] { endevents(); }, [this] { nomemory(); });
}

// ---- The receiver's operations: defaults -----------------------------------

void EventCollector::beginevents() {}

int EventCollector::takeevent(MidiEvent*)
{
    return 1;
}

void EventCollector::unmatchedstop(NoteEvent*)
{
    std::fputs("Warning: stopped note that was not started\n", stderr);
}

void EventCollector::unstoppednotes()
{
    int open = 0;
    for (const EventList& queue : pending_)
        for (std::ptrdiff_t i = 0; i < queue.count(); ++i)
            open += !queue.at(i)->complete();
    std::fprintf(stderr, "Warning: %d notes were not stopped:\n", open);
}

void EventCollector::endevents() {}

void EventCollector::outofmemory()
{
    eof_ = true;
}

// ---- Making records ----------------------------------------------------------

void EventCollector::nomemory()
{
    outofmemory();
    eof_ = true; // reading stops whatever an override did
}

// A new record of the type when the filter wants it, with the reader's
// track, time and channel (channel < 0: no channel); null when filtered out
// or when memory ran out (outofmemory() has been called then).
template <class Record, class... Args>
std::unique_ptr<Record> EventCollector::make(int channel, Args&&... args)
{
    if (!wants(Record::code))
        return nullptr;
    std::unique_ptr<Record> record;
    try {
        record = std::make_unique<Record>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        nomemory();
        return nullptr;
    }
    record->track_ = track_;
    record->time_ = std::uint32_t(time_);
    record->ms_ = std::uint32_t(ms_);
    record->channel_ = channel < 0 ? 0 : std::uint8_t(channel + 1);
    return record;
}

void EventCollector::keep(std::unique_ptr<MidiEvent> event)
{
    EventList& queue = queueof(*event);
    if (holding_ == Holding::perchannel && queue.empty() && event->complete()) {
        // Nothing of its channel waits: handed on at once, deleted after.
        guarded([this, &event] { deliver(event.get()); }, [this] { nomemory(); });
        return;
    }
    if (!queue.add(std::move(event)))
        nomemory();
}

void EventCollector::header(int format, int ntracks, int unitsperbeat)
{
    if (!wants(HeaderEvent::code))
        return;
    // The header record carries no track or time, and one that cannot be
    // made is passed over quietly.
    std::unique_ptr<HeaderEvent> record;
    try {
        record = std::make_unique<HeaderEvent>(unitsperbeat, format, ntracks);
    } catch (const std::bad_alloc&) {
        return;
    }
    keep(std::move(record));
}

void EventCollector::text(int type, int length, const char*, const unsigned char* data)
{
    if (auto record = make<TextEvent>(-1, data, length, type)) {
        if (data && !record->text())
            nomemory(); // no room for the copy of the text
        else
            keep(std::move(record));
    }
}

void EventCollector::timesignature(int numerator, int denominator, int, int)
{
    if (auto record = make<BarEvent>(-1, numerator, denominator))
        keep(std::move(record));
}

void EventCollector::tempo(std::int32_t msperbeat)
{
    if (auto record = make<TempoEvent>(-1, msperbeat))
        keep(std::move(record));
}

void EventCollector::keysignature(int sharps, int minor)
{
    if (auto record = make<KeyEvent>(-1, sharps, minor))
        keep(std::move(record));
}

void EventCollector::program(int channel, int program)
{
    if (auto record = make<ProgramEvent>(channel)) {
        record->program_ = std::uint8_t(program);
        keep(std::move(record));
    }
}

void EventCollector::control(int channel, int controller, int value)
{
    if (auto record = make<ControlEvent>(channel)) {
        record->controller_ = std::uint8_t(controller);
        record->value_ = std::uint8_t(value);
        keep(std::move(record));
    }
}

void EventCollector::pitchbend(int channel, int value)
{
    if (auto record = make<PitchEvent>(channel)) {
        record->bend_ = std::int16_t(value - 8192);
        keep(std::move(record));
    }
}

void EventCollector::polyaftertouch(int channel, int key, int pressure)
{
    if (auto record = make<PolyaftertouchEvent>(channel)) {
        record->key_ = std::uint8_t(key);
        record->pressure_ = std::uint8_t(pressure);
        keep(std::move(record));
    }
}

void EventCollector::aftertouch(int channel, int pressure)
{
    if (auto record = make<AftertouchEvent>(channel)) {
        record->pressure_ = std::uint8_t(pressure);
        keep(std::move(record));
    }
}

// ---- Notes -------------------------------------------------------------------

void EventCollector::noteon(int channel, int key, int velocity)
{
    auto record = make<NoteEvent>(channel);
    if (!record)
        return;
    record->key_ = std::uint8_t(key);
    record->velocity_ = std::uint8_t(velocity);
    record->started_ = 1; // open until its note-off
    NoteEvent* note = record.get();
    EventList& queue = queueof(*note);
    if (!queue.add(std::move(record))) {
        nomemory();
        return;
    }
    guarded([this, note] { open_.add(note); },
            [this, &queue] {
                queue.removeat(queue.count() - 1); // a note no note-off could find
                nomemory();
            });
}

void EventCollector::noteoff(int channel, int key, int velocity)
{
    if (!wants(NoteEvent::code))
        return;
    // The stop lives only for this call: a receiver's unmatchedstop() copies
    // what it wants to keep.
    NoteEvent stop;
    stop.track_ = track_;
    stop.channel_ = std::uint8_t(channel + 1);
    stop.stoptime_ = std::uint32_t(time_);
    stop.stopms_ = std::uint32_t(ms_);
    stop.key_ = std::uint8_t(key);
    stop.velocity_ = std::uint8_t(velocity);
    stop.stopped_ = 1;
    NoteEvent* note = open_.take(stop.channel_, stop.key_, stop.track_);
    if (!note) {
        guarded([this, &stop] { unmatchedstop(&stop); }, [this] { nomemory(); });
        return;
    }
    // The note keeps its note-on velocity.
    note->stoptime_ = stop.stoptime_;
    note->stopms_ = stop.stopms_;
    note->stopped_ = 1;
    deliverready(queueof(*note));
}

void EventCollector::endoffile()
{
    finishevents();
}

} // namespace seqstore

// A collector that logs what it hands on, for the collector tests.
#pragma once

#include <string>
#include <vector>

#include "seqstore/eventcollector.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace seqtest {

using namespace seqstore;

// One line per record: its letter, its own members, channel+1 as "c",
// track as "t", and its time (notes: start-stop).
inline std::string describe(const MidiEvent& e)
{
    std::string s(1, char(e.type()));
    auto num = [](long long v) { return std::to_string(v); };
    if (e.channel_)
        s += " c" + num(e.channel_);
    if (auto* n = as<NoteEvent>(&e))
        s += " k" + num(n->key_) + " v" + num(n->velocity_);
    else if (auto* p = as<ProgramEvent>(&e))
        s += " " + num(p->program_);
    else if (auto* c = as<ControlEvent>(&e))
        s += " " + num(c->controller_) + "=" + num(c->value_);
    else if (auto* b = as<PitchEvent>(&e))
        s += " " + num(b->bend_);
    else if (auto* a = as<PolyaftertouchEvent>(&e))
        s += " k" + num(a->key_) + " " + num(a->pressure_);
    else if (auto* a = as<AftertouchEvent>(&e))
        s += " " + num(a->pressure_);
    else if (auto* t = as<TempoEvent>(&e))
        s += " " + num(t->msperbeat_);
    else if (auto* b = as<BarEvent>(&e))
        s += " " + num(b->numerator_) + "/" + num(b->denominator_);
    else if (auto* k = as<KeyEvent>(&e))
        s += " " + num(k->sharps_) + " " + num(k->minor_);
    else if (auto* t = as<TextEvent>(&e))
        s += " " + num(t->texttype_) + " '" + (t->text() ? t->text() : "(null)") + "'";
    else if (auto* h = as<HeaderEvent>(&e))
        return s + " " + num(h->unitsperbeat_) + "/" + num(h->format_) + "/" + num(h->trackcount_);
    s += " t" + num(e.track_) + " " + num(e.time_);
    if (auto* n = as<NoteEvent>(&e))
        s += n->isstopped() ? "-" + num(n->stoptime_) : "-open";
    return s;
}

// Logs every operation of the receiver; takeevent() lines end with the
// reader's time at the moment of handing on ("@96").
class Recorder : public EventCollector {
public:
    explicit Recorder(const char* filename, const char* filter = nullptr, Holding holding = Holding::all)
        : EventCollector(filename, filter, holding)
    {
    }

    void beginevents() override { log.push_back("begin"); }
    int takeevent(MidiEvent* e) override
    {
        log.push_back(describe(*e) + " @" + std::to_string(gettime()));
        return 1;
    }
    void unmatchedstop(NoteEvent* n) override
    {
        log.push_back("unmatched k" + std::to_string(n->key_) + " " + std::to_string(n->stoptime_));
    }
    void unstoppednotes() override { log.push_back("unstopped"); }
    void endevents() override { log.push_back("end"); }
    void outofmemory() override
    {
        log.push_back("outofmemory");
        EventCollector::outofmemory();
    }

    std::vector<std::string> log;
};

// Writes the file and collects it with a Recorder; the log, or "read failed" at its end.
inline std::vector<std::string> collect(const testsupport::Bytes& midi, const char* filter = nullptr,
                                        Holding holding = Holding::all)
{
    testsupport::TempDir dir;
    const std::string name = dir.write("song.mid", midi);
    Recorder r(name.c_str(), filter, holding);
    if (!r.read())
        r.log.push_back("read failed");
    return r.log;
}

} // namespace seqtest

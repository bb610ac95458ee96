/*
 * Turns decoded events, measures and problems into short English text. describe() chooses its
 * wording by the event's kind and takes names from keyname(), controllername() and the smfkit name
 * tables; eventlines() and problemlines() build their lines from describe() and problemline(). The
 * functions keep no state and change nothing they are given. Values are printed as decoded even
 * when out of range, so a damaged event still gets a line.
 */
#include "sngdump/describe.h"

#include "problems.h"

#include "smfkit/gmnames.h"

namespace sngdump {

std::string keyname(int key)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // A negative key would give a negative remainder and index before the table. Keys above 127
    // need no guard: a stored key byte of 200 gives 200 % 12 = 8 and 200 / 12 - 1 = 15, so "G#15".
    if (key < 0)
        return "?";
    return names[key % 12] + std::to_string(key / 12 - 1);
}

const char* controllername(int controller)
{
    switch (controller) {
    case 0: return "bank select";
    case 1: return "modulation";
    case 2: return "breath";
    case 4: return "foot";
    case 5: return "portamento time";
    case 6: return "data entry";
    case 7: return "volume";
    case 8: return "balance";
    case 10: return "pan";
    case 11: return "expression";
    case 32: return "bank select LSB";
    case 64: return "sustain";
    case 65: return "portamento";
    case 66: return "sostenuto";
    case 67: return "soft pedal";
    case 71: return "resonance";
    case 72: return "release time";
    case 73: return "attack time";
    case 74: return "brightness";
    case 91: return "reverb";
    case 93: return "chorus";
    case 94: return "detune";
    case 98: return "NRPN LSB";
    case 99: return "NRPN MSB";
    case 100: return "RPN LSB";
    case 101: return "RPN MSB";
    case 120: return "all sound off";
    case 121: return "reset all controllers";
    case 123: return "all notes off";
    // Null tells describe() to print the number without a name in brackets.
    default: return nullptr;
    }
}

const char* kindname(EventKind kind)
{
    switch (kind) {
    case EventKind::note: return "note";
    case EventKind::pitchbend: return "pitchbend";
    case EventKind::aftertouch: return "aftertouch";
    case EventKind::program: return "program";
    case EventKind::control: return "control";
    case EventKind::polyaftertouch: return "polyaftertouch";
    case EventKind::tempo: return "tempo";
    case EventKind::unknown: break;
    }
    // Outside the switch, which has no default, so a compiler can warn when a new kind lacks a
    // case.
    return "unknown";
}

namespace {

std::string keytext(int key) { return keyname(key) + " (" + std::to_string(key) + ")"; }

// " (Acoustic Bass)" for a General MIDI program, "" for any other number.
std::string programsuffix(int program)
{
    const char* name = smfkit::gmprogramname(program);
    return name ? std::string(" (") + name + ")" : "";
}

} // namespace

std::string describe(const Event& e, int track)
{
    switch (e.kind) {
    case EventKind::note: {
        // The track decides, not the event, so a caller that leaves `track` at 0 gets no drum
        // names.
        const char* drum = track == drumtrack ? smfkit::gmdrumname(e.key) : nullptr;
        std::string s = "note " + keytext(e.key) + (drum ? std::string(" ") + drum : "") + " velocity " +
                        std::to_string(e.velocity);
        if (e.fromearlier())
            s += " from earlier measure,";
        // Must come before the length is printed: here the length field holds the marker 510, not
        // a duration.
        if (e.goeson())
            return s + " goes on";
        // For a continued note the same field is an end position in this measure, hence "ends at".
        return s + (e.fromearlier() ? " ends at " : " length ") + std::to_string(e.length);
    }
    case EventKind::pitchbend:
        // to_string() writes only a minus sign, so the plus is added here; zero gets none. Data
        // bytes 0x00 and 0x44 give 68 * 128 - 8192, "+512".
        return "pitch bend " + std::string(e.bend() > 0 ? "+" : "") + std::to_string(e.bend());
    case EventKind::aftertouch:
        return "aftertouch " + std::to_string(e.pressure());
    case EventKind::program:
        if (e.drumkit())
            return "program 128 drum kit";
        return "program " + std::to_string(e.program()) + programsuffix(e.program()) +
               (e.bank() ? " bank code " + std::to_string(e.bank()) : "");
    case EventKind::control: {
        const char* name = controllername(e.controller());
        return "control " + std::to_string(e.controller()) + (name ? std::string(" (") + name + ")" : "") +
               " value " + std::to_string(e.value());
    }
    case EventKind::polyaftertouch:
        return "poly aftertouch " + keytext(e.polykey()) + " pressure " + std::to_string(e.pressure());
    case EventKind::tempo:
        return "tempo " + std::to_string(e.bpm()) + " bpm";
    case EventKind::unknown:
        break;
    }
    return "unknown " + hexbytes(e.bytes.data(), 4);
}

std::vector<std::string> eventlines(const Measure& m, int track)
{
    // Lines keep the stored order. A note from an earlier measure shows the marker 510 as its
    // position.
    std::vector<std::string> lines;
    for (const Event& e : m.events)
        lines.push_back(std::to_string(e.position) + ": " + describe(e, track));
    return lines;
}

std::string problemline(const Problem& p)
{
    return "problem at " + hex(p.offset, 6) + ": " + p.message;
}

std::string problemlines(const Song& song)
{
    std::string s;
    for (const Problem& p : song.problems)
        s += problemline(p) + "\n";
    return s;
}

std::string metertext(const Measure& m)
{
    // Code 0x05 has zero in bits 5..4 and so no denominator; without this test it would print as
    // "6/0".
    if (m.denominator() == 0)
        return "code " + hex(m.metercode);
    return std::to_string(m.numerator()) + "/" + std::to_string(m.denominator());
}

} // namespace sngdump

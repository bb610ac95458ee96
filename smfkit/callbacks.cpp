// The reader's callbacks as a reader without overrides sees them: named
// controllers forward to control(), the pitch bend range replays its three
// controllers, a large pause warns; everything else does nothing.
#include "smfkit/midireader.h"

namespace smfkit {

// Empty bodies let a derived reader override just what it needs. They cannot put the parser out of
// step, since it moves its position itself and not through the callbacks.
void MidiReader::header(int, int, int) {}
void MidiReader::trackstart(int, std::int32_t, int) {}
void MidiReader::trackend(int) {}
void MidiReader::deltatime(std::int32_t) {}
void MidiReader::rawevent(int, int, const unsigned char*) {}
void MidiReader::rawfileevent(int, std::FILE*, std::int32_t, std::int32_t) {}
void MidiReader::meta(int, int, const unsigned char*) {}
// Called instead of meta() or text() when the data do not fit the window: it gets a file, an
// offset and a length. metaevent() sets the position afterwards from the declared length.
void MidiReader::metafile(int, std::FILE*, std::int32_t, std::int32_t) {}
void MidiReader::text(int, int, const char*, const unsigned char*) {}
void MidiReader::endoftrack() {}
void MidiReader::channelprefix(int) {}
void MidiReader::port(int) {}
void MidiReader::sequencenumber(int) {}
void MidiReader::smpteoffset(int, int, int, int, int, int) {}
void MidiReader::timesignature(int, int, int, int) {}
void MidiReader::tempo(std::int32_t) {}
void MidiReader::keysignature(int, int) {}
void MidiReader::program(int, int) {}
void MidiReader::control(int, int, int) {}

// The numbers here must agree with the cases in controlchange(), which picks the named callback.
// Controller 7 with value 100 on channel 2 arrives as volume(2, 100) and goes on as control(2, 7,
// 100). An override that does not call the base version keeps its controller away from control().
void MidiReader::bankselect(int channel, int value) { control(channel, 0, value); }
void MidiReader::modulation(int channel, int value) { control(channel, 1, value); }
void MidiReader::breath(int channel, int value) { control(channel, 2, value); }
void MidiReader::foot(int channel, int value) { control(channel, 4, value); }
void MidiReader::portamentotime(int channel, int value) { control(channel, 5, value); }
void MidiReader::dataentry(int channel, int value) { control(channel, 6, value); }
void MidiReader::volume(int channel, int value) { control(channel, 7, value); }
void MidiReader::pan(int channel, int value) { control(channel, 10, value); }
void MidiReader::expression(int channel, int value) { control(channel, 11, value); }
void MidiReader::bankselectlsb(int channel, int value) { control(channel, 32, value); }
void MidiReader::sustain(int channel, int value) { control(channel, 64, value); }
void MidiReader::reverb(int channel, int value) { control(channel, 91, value); }
void MidiReader::chorus(int channel, int value) { control(channel, 93, value); }
void MidiReader::dataincrement(int channel, int value) { control(channel, 96, value); }
void MidiReader::datadecrement(int channel, int value) { control(channel, 97, value); }
void MidiReader::rpnlsb(int channel, int value) { control(channel, 100, value); }
void MidiReader::rpnmsb(int channel, int value) { control(channel, 101, value); }

// controlchange() has already consumed all three controllers, so a reader that overrides only
// control() would miss them without this replay. Range 2 on channel 0 gives it 101 = 0, 100 = 0
// and 6 = 2, in that order.
void MidiReader::pitchbendrange(int channel, int value)
{
    // The parameter number goes first, because data entry applies to the parameter selected last.
    // The zero delta times stand for the two swallowed with the controllers.
    rpnmsb(channel, 0);
    deltatime(0);
    rpnlsb(channel, 0);
    deltatime(0);
    dataentry(channel, value);
}

void MidiReader::noteon(int, int, int) {}
// Also receives each note-on with velocity 0, unless raw notes are requested.
void MidiReader::noteoff(int, int, int) {}
void MidiReader::pitchbend(int, int) {}
void MidiReader::polyaftertouch(int, int, int) {}
void MidiReader::aftertouch(int, int) {}
void MidiReader::songposition(int) {}
void MidiReader::songselect(unsigned char) {}
void MidiReader::tunerequest() {}
void MidiReader::timingclock() {}
void MidiReader::start() {}
void MidiReader::continueplay() {}
void MidiReader::stop() {}
void MidiReader::activesensing() {}
void MidiReader::sysex(int, const unsigned char*) {}
void MidiReader::sysexfile(std::FILE*, std::int32_t, std::int32_t) {}
// Unlike the named controllers, these four do not forward: a recognised message ends here and
// sysex() never sees it, unless option::nosysexmatch is set.
void MidiReader::xgsystemon() {}
void MidiReader::gmsystemon() {}
void MidiReader::gsreset() {}
void MidiReader::gsexit() {}
void MidiReader::endoffile() {}

void MidiReader::largepause(std::int32_t)
{
    // The length is not part of the message; an override gets it as its argument.
    warning("Unrealistic large pause found");
}

void MidiReader::progress(int) {}

} // namespace smfkit

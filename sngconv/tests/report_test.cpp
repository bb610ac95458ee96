// The conversion report's two forms: every field, in text and in JSON.
#include "sngconv/report.h"

#include <gtest/gtest.h>

#include "testsupport/json.h"

namespace {

// Fills the fields with values that can be told apart. The counts run from 1 to 13, so a count
// printed under the label of another changes the output.
sngconv::Report sample()
{
    sngconv::Report r;
    r.input = u8"Für Elise.mid";
    r.slots = {0};
    // The quotes have to be escaped in the text form as well as in JSON.
    r.name = "ELISE \"1\"";
    r.tempo = 240;
    // Optional: when it is set, the text adds the clamping remark, and when it is reset, JSON
    // gives null.
    r.tempofrom = 300;
    r.barsstored = 256;
    r.barsneeded = 300;
    r.grouped = true;
    r.continueslots = {1};
    r.continuenotes = 4;
    r.ignored = {"extra.mid", "b.mid"};
    // Microseconds, chosen at the edges of rounding to tenths of a second. -6250000 is -6.25 s and
    // must give -6.3, half away from zero, where plain printf rounding of that exact binary value
    // would commonly give -6.2. 49999 is just under 0.05 s and must give 0.0.
    r.tempotime = {-6250000, 49999};
    sngconv::Counts& c = r.counts;
    c.noteons = 1, c.noteoffs = 2, c.notesstored = 3, c.noteslost = 4, c.notesneverstopped = 5, c.strayoffs = 6;
    c.sysex = 7, c.texts = 8, c.keysignatures = 9, c.othermeta = 10, c.temposclamped = 11, c.datavalues = 12;
    c.roundedmeasures = 13;
    c.damaged = true;
    return r;
}

} // namespace

TEST(Report, Text)
{
    // Compares the complete text, so the order of the lines, their labels and their indentation
    // are fixed along with the values.
    EXPECT_EQ(sngconv::reporttext(sample()), u8"input: Für Elise.mid\n"
                                             "song: 0\n"
                                             "name: \"ELISE \\\"1\\\"\"\n"
                                             "tempo: 240 bpm (the MIDI file's 300 bpm clamped)\n"
                                             "bars stored: 256\n"
                                             "bars the song needs: 300\n"
                                             "short measures grouped: yes\n"
                                             "continued: no\n"
                                             "notes --continue would keep: 4 (song 1)\n"
                                             "playing time changed by tempos below 40 bpm: -6.3 s\n"
                                             "playing time changed by tempos above 240 bpm: 0.0 s\n"
                                             "damaged: yes\n"
                                             "arguments ignored: extra.mid b.mid\n"
                                             "note-ons in the MIDI file: 1\n"
                                             "note-offs in the MIDI file: 2\n"
                                             "notes stored: 3\n"
                                             "notes lost past the last bar: 4\n"
                                             "notes never stopped: 5\n"
                                             "stray note-offs dropped: 6\n"
                                             "not stored:\n"
                                             "  system exclusive messages: 7\n"
                                             "  text and lyric events: 8\n"
                                             "  key signatures: 9\n"
                                             "  other meta events: 10\n"
                                             "  tempos clamped to 40..240 bpm: 11\n"
                                             "  data values above 127 taken as 127: 12\n"
                                             "  measures rounded to sixteenth notes: 13\n");
    sngconv::Report r = sample();
    r.tempofrom.reset();
    // Two slots turn the label from "song" into "songs" and are listed with a space between them.
    r.slots = {3, 4};
    r.continued = true;
    const std::string text = sngconv::reporttext(r);
    // The line breaks at both ends of the searched text make it match a whole line, so "tempo: 240
    // bpm" below cannot be satisfied by a line that still has the clamping remark.
    EXPECT_NE(text.find("\nsongs: 3 4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ntempo: 240 bpm\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ncontinued: yes\n"), std::string::npos) << text;
    // A default report has no slots to continue in, so the line about --continue ends after the 0
    // without a song in brackets, and an empty list of ignored arguments reads "none".
    r = sngconv::Report();
    const std::string plain = sngconv::reporttext(r);
    EXPECT_NE(plain.find("\nnotes --continue would keep: 0\nplaying time changed by tempos below 40 bpm: 0.0 s\n"
                         "playing time changed by tempos above 240 bpm: 0.0 s\ndamaged: no\narguments ignored: none\n"),
              std::string::npos)
        << plain;
}

TEST(Report, Json)
{
    testsupport::Json j;
    ASSERT_TRUE(testsupport::JsonParser(sngconv::reportjson(sample())).parse(j)) << sngconv::reportjson(sample());
    // The parser keeps the keys in the order it met them, so this fixes both the set of keys and
    // their sequence.
    EXPECT_EQ(j.order, (std::vector<std::string>{"input", "slots", "name", "tempo", "tempofrom", "barsstored",
                                                 "barsneeded", "grouped", "continued", "continuewould", "tempotime",
                                                 "damaged", "ignored", "notes", "notstored"}));
    EXPECT_EQ(j["input"].s, u8"Für Elise.mid");
    EXPECT_EQ(j["slots"].items.size(), 1u);
    EXPECT_EQ(j["name"].s, "ELISE \"1\"");
    EXPECT_EQ(j["tempofrom"].n, 300);
    EXPECT_TRUE(j["grouped"].b);
    // The report's continuenotes and continueslots are two separate fields but share one object in
    // JSON.
    EXPECT_EQ(j["continuewould"]["notes"].n, 4);
    ASSERT_EQ(j["continuewould"]["slots"].items.size(), 1u);
    EXPECT_EQ(j["continuewould"]["slots"][0].n, 1);
    EXPECT_EQ(j["tempotime"].order, (std::vector<std::string>{"below40", "above240"}));
    // JSON carries the value rounded to tenths like the text, not the exact -6.25.
    EXPECT_DOUBLE_EQ(j["tempotime"]["below40"].n, -6.3);
    EXPECT_DOUBLE_EQ(j["tempotime"]["above240"].n, 0);
    EXPECT_TRUE(j["damaged"].b);
    ASSERT_EQ(j["ignored"].items.size(), 2u);
    EXPECT_EQ(j["ignored"][1].s, "b.mid");
    // The counts are split over two objects: what became of the notes is here, what the song file
    // leaves out or alters is under "notstored".
    EXPECT_EQ(j["notes"].order, (std::vector<std::string>{"noteons", "noteoffs", "stored", "lost", "neverstopped",
                                                          "strayoffs"}));
    EXPECT_EQ(j["notes"]["strayoffs"].n, 6);
    EXPECT_EQ(j["notstored"].order, (std::vector<std::string>{"sysex", "texts", "keysignatures", "othermeta",
                                                              "temposclamped", "datavalues", "roundedmeasures"}));
    EXPECT_EQ(j["notstored"]["roundedmeasures"].n, 13);

    sngconv::Report none = sample();
    none.tempofrom.reset();
    testsupport::Json k;
    ASSERT_TRUE(testsupport::JsonParser(sngconv::reportjson(none)).parse(k));
    // The key stays present with a null value, so a reader can look it up without first testing
    // for it.
    EXPECT_EQ(k["tempofrom"].type, testsupport::Json::null);

    // A set: an array of the songs' objects.
    testsupport::Json set, empty;
    // The overload for a vector gives an array even where the single report gives a bare object.
    // The second element is the report without tempofrom.
    ASSERT_TRUE(testsupport::JsonParser(sngconv::reportjson(std::vector<sngconv::Report>{sample(), none})).parse(set));
    ASSERT_EQ(set.type, testsupport::Json::array);
    EXPECT_EQ(set.items.size(), 2u);
    EXPECT_EQ(set[1]["input"].s, u8"Für Elise.mid");
    // No reports at all must still give text that parses.
    ASSERT_TRUE(testsupport::JsonParser(sngconv::reportjson(std::vector<sngconv::Report>{})).parse(empty));
    EXPECT_EQ(empty.items.size(), 0u);
}

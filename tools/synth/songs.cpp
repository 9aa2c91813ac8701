// The four music loops. Each is a short arrangement: chords, bass, drums and a tune,
// written as text so the notes read like a lead sheet.
#include "catalogue.h"
#include "music.h"

namespace synth {

namespace {
// Only the level is required; the trailing numbers are pan, reverb, echo and duck, in that order.
// A part that gives just a level still gets 0.2 of reverb, so a dry sound has to pass its own
// small value, as the menu kick does with 0.03. The notes come in by value and are moved on, so
// lists built in the call are not copied again.
Part part(Instrument instrument, std::vector<Note> notes, float level, float pan = 0, float reverb = 0.2f,
          float echo = 0, float duck = 0) {
    return Part{instrument, std::move(notes), level, pan, reverb, echo, duck};
}
} // namespace

// Bright and relaxed, C major, for the menus.
Sound musicMenu() {
    Song song;
    song.bpm = 100;
    song.bars = 8;
    song.echoBeats = 0.75;
    song.echoFeedback = 0.3f;
    song.reverbSize = 0.8f;
    // Four beats to a bar, so 8 bars give 32 beats, or 19.2 seconds at 100 bpm. The drum patterns
    // repeat to fill this length, but the chords and tune take theirs from the text: eight one-bar
    // chords, and 64 half-beat steps. Change the bar count and both texts must change with it.
    double beats = song.bars * 4;
    auto chords = progression("C G Am F C G F G");
    std::string tune =
        "e5 - g5 - c6 - b5 g5 | a5 - g5 - d5 - - - | c5 - e5 - a5 - g5 e5 | f5 - - e5 c5 - - - |"
        "e5 - g5 - c6 - d6 e6 | d6 - b5 - g5 - a5 b5 | c6 - a5 - f5 - e5 f5 | g5 - - - d5 - - .";
    // Sixteen characters at a quarter beat make one bar of drums. Kick and bass sit in the middle
    // with little reverb, while the pluck, hat and shaker are panned to the sides.
    song.parts = {
        part(pad, sustainChords(chords, 62, 0.55f), 0.55f, 0, 0.4f),
        part(pluck, arpeggio(chords, 70, {0, 1, 2, 3, 1, 2, 3, 2}, 0.5, 0.55f), 0.45f, 0.3f, 0.25f, 0.35f),
        part(bass, bassLine(chords, 40, "r - - r - - r -", 0.5, 0.8f), 0.6f, 0, 0.05f),
        part(flute, melody(tune, 0.5, 0.8f), 0.6f, -0.15f, 0.35f, 0.25f),
        part(kick, rhythm("x.......x.x.....", 0.25, beats), 0.65f, 0, 0.03f),
        part(clap, rhythm("....x.......x...", 0.25, beats), 0.45f, 0.05f, 0.3f),
        part(closedHat, rhythm("o.x.o.x.o.x.o.x.", 0.25, beats), 0.7f, 0.35f, 0.1f),
        part(shaker, rhythm("gogogogogogogogo", 0.25, beats), 0.55f, -0.35f, 0.1f),
    };
    return renderSong(song);
}

// Driving, A minor, four on the floor; the tune comes in for the second half.
Sound musicDriveA() {
    Song song;
    // 64 beats at 128 bpm last exactly 30 seconds, the longest the test of the built files
    // accepts. A slower tempo or an extra bar would fail it.
    song.bpm = 128;
    song.bars = 16;
    song.echoBeats = 0.75;
    song.echoFeedback = 0.35f;
    song.reverbSize = 0.7f;
    double beats = song.bars * 4;
    // A ":2" holds a chord for two bars, so eight chords fill the sixteen. The tune below is also
    // sixteen bars; its first eight are written as rests because each step must be counted for the
    // melody to enter at beat 32.
    auto chords = progression("Am:2 F:2 C:2 G:2 Am:2 F:2 G:2 E:2");
    std::string tune =
        ". - - - - - - - | . - - - - - - - | . - - - - - - - | . - - - - - - - |"
        ". - - - - - - - | . - - - - - - - | . - - - - - - - | . - - - - - - - |"
        "e5 - a5 - c6 - b5 a5 | b5 - a5 - e5 - - - | f5 - a5 - c6 - d6 c6 | a5 - - - c6 - a5 - |"
        "g5 - b5 - d6 - e6 d6 | b5 - g5 - d6 - - - | e6 - d6 - b5 - g#5 - | b5 - - - e5 - . .";
    // Pad, pluck and bass pass a last argument, duck, which the other parts leave at zero; pad and
    // bass write a zero echo just to reach it. The cymbal's single step is 64 beats long, so it
    // sounds once, at the top of the loop.
    song.parts = {
        part(pad, sustainChords(chords, 60, 0.5f), 0.45f, 0, 0.35f, 0, 0.55f),
        part(pluck, arpeggio(chords, 69, {0, 1, 2, 1, 3, 2, 1, 2}, 0.25, 0.5f), 0.4f, -0.3f, 0.2f, 0.4f,
             0.3f),
        part(bass, bassLine(chords, 45, "r r o r r r o r", 0.5, 0.85f), 0.55f, 0, 0.03f, 0, 0.6f),
        part(lead, melody(tune, 0.5, 0.85f), 0.5f, 0.1f, 0.3f, 0.3f),
        part(kick, rhythm("x...x...x...x...", 0.25, beats), 0.75f),
        part(clap, rhythm("....x.......x...", 0.25, beats), 0.5f, 0, 0.25f),
        part(openHat, rhythm("..x...x...x...x.", 0.25, beats), 0.6f, 0.3f, 0.1f),
        part(closedHat, rhythm("oo.ooo.ooo.ooo.o", 0.25, beats), 0.5f, -0.3f, 0.05f),
        part(cymbal, rhythm("X", 64, beats), 0.35f, 0.2f, 0.3f),
    };
    return renderSong(song);
}

// Funky breakbeat, D minor, chord stabs and a call-and-answer riff.
Sound musicDriveB() {
    Song song;
    song.bpm = 140;
    song.bars = 16;
    song.echoBeats = 0.75;
    song.echoFeedback = 0.3f;
    song.reverbSize = 0.6f;
    double beats = song.bars * 4;
    auto chords = progression("Dm:2 Bb:2 F:2 C:2 Dm:2 Bb:2 Gm:2 A:2");
    std::string riff =
        "d5 - f5 g5 a5 - . f5 | g5 - f5 - d5 - . . | d5 - f5 g5 bb5 - a5 g5 | f5 - d5 - f5 - . . |"
        "c5 - f5 g5 a5 - c6 a5 | g5 - f5 - c5 - . . | e5 - g5 a5 c6 - bb5 g5 | a5 - g5 - e5 - . . |"
        "a5 - - g5 f5 - d5 - | f5 - g5 - a5 - d6 - | d6 - - c6 bb5 - f5 - | g5 - a5 - bb5 - d6 - |"
        "bb5 - - a5 g5 - d5 - | g5 - a5 - bb5 - c6 - | c#6 - - - e6 - - - | c#6 - a5 - e5 - - .";
    // Chip and bell play the same riff, the bell softer and panned to the opposite side. The
    // cymbal step is 32 beats here, so it hits at beats 0 and 32.
    song.parts = {
        part(pad, sustainChords(chords, 57, 0.45f), 0.35f, 0, 0.4f, 0, 0.25f),
        part(pluck, strikeChords(chords, 64, "..x...x...x..x..", 0.25, 1.5), 0.4f, 0.25f, 0.25f, 0.25f),
        part(bass, bassLine(chords, 38, "r..r..r...r.o.r.", 0.25, 0.9f), 0.6f, 0, 0.03f),
        part(chip, melody(riff, 0.5, 0.8f), 0.45f, -0.2f, 0.25f, 0.35f),
        part(bell, melody(riff, 0.5, 0.5f), 0.25f, 0.2f, 0.3f, 0.2f),
        part(kick, rhythm("x.....x...x..x..", 0.25, beats), 0.75f),
        part(snare, rhythm("....x..g....x.g.", 0.25, beats), 0.6f, 0.05f, 0.2f),
        part(closedHat, rhythm("xoxoxoxoxoxoxoxo", 0.25, beats), 0.55f, 0.3f, 0.05f),
        part(openHat, rhythm("..............x.", 0.25, beats), 0.55f, -0.3f, 0.1f),
        part(cymbal, rhythm("X", 32, beats), 0.3f, -0.2f, 0.3f),
    };
    return renderSong(song);
}

// Laid-back lounge, F major with sevenths and a swing, for the car showroom.
Sound musicShowroom() {
    Song song;
    song.bpm = 92;
    song.bars = 8;
    song.echoBeats = 1.0;
    song.echoFeedback = 0.25f;
    song.reverbSize = 0.85f;
    song.loudness = 0.15f;
    double beats = song.bars * 4;
    // A sixth of a beat moves an off-beat eighth from 0.5 to about 0.667, the last third of the
    // beat, which gives a triplet feel.
    double swing = 1.0 / 6.0;
    auto chords = progression("Fmaj7 Dm7 Gm7 C7 Bbmaj7 Am7 Gm7 C7");
    std::string tune =
        "a5 - c6 - e6 - - - | d6 - c6 - a5 - f5 - | bb5 - - a5 g5 - d5 - | e5 - g5 - bb5 - a5 g5 |"
        "f5 - a5 - d6 - - c6 | c6 - - - e6 - g5 - | f5 - g5 - bb5 - d6 - | c6 - - - - - . .";
    std::vector<Note> tuneNotes = melody(tune, 0.5, 0.7f);
    // The tune is swung by hand to match the swing passed to the epiano and shaker. Notes half-way
    // through a beat move; those on the beat stay. Lengths are kept, so a moved note can overlap
    // the next: the a5 in bar three goes from 9.5 to 9.667 and ends at 10.167, after g5 starts at
    // 10.
    for (Note& n : tuneNotes)
        if (std::fabs(n.beat - std::floor(n.beat) - 0.5) < 1e-9) n.beat += swing;
    song.parts = {
        part(pad, sustainChords(chords, 60, 0.4f), 0.25f, 0, 0.45f),
        part(epiano, strikeChords(chords, 62, "x.....x.....x...", 0.25, 3, swing), 0.55f, -0.2f, 0.3f, 0.15f),
        part(subBass, bassLine(chords, 41, "r t f a", 1.0, 0.8f), 0.65f),
        part(bell, tuneNotes, 0.45f, 0.25f, 0.4f, 0.3f),
        part(kick, rhythm("x.......x.......", 0.25, beats), 0.45f),
        part(rim, rhythm("....x.......x...", 0.25, beats), 0.4f, 0.1f, 0.3f),
        part(shaker, rhythm("x.o.x.o.x.o.x.o.", 0.25, beats, swing), 0.6f, -0.3f, 0.15f),
    };
    return renderSong(song);
}

} // namespace synth

// A tiny sequencer: parts of notes played by instruments, mixed with echo and reverb sends
// and folded into a seamless loop, plus the helpers that turn short texts into notes.
#pragma once

#include "instruments.h"

#include <string>
#include <vector>

namespace synth {

// beat and length in beats (quarter notes), midi note number, velocity 0..1.
struct Note {
    double beat = 0;
    double length = 1;
    double midi = 60;
    float vel = 1.0f;
};

struct Part {
    Instrument instrument = nullptr;
    std::vector<Note> notes;
    float level = 1.0f;
    float pan = 0.0f;    // -1 left .. 1 right
    float reverb = 0.2f; // send levels
    float echo = 0.0f;
    float duck = 0.0f; // how far the part dips on every beat (0 none .. 1 silent), a pumping feel
};

struct Song {
    double bpm = 120;
    int bars = 8; // of four beats
    std::vector<Part> parts;
    double echoBeats = 0.75;
    float echoFeedback = 0.35f;
    float reverbSize = 0.75f;
    float loudness = 0.17f; // RMS of the result before the limiter
    float air = 0.8f;       // extra level of everything above about 2.5 kHz
};

// The song as a stereo loop of exactly bars * 4 beats: what rings past the end is heard at
// the start, so it repeats without a seam.
Sound renderSong(const Song& song);

// ---- Writing notes as text -----------------------------------------------------------

// MIDI number of a name such as "c4" (60), "f#5", "bb3"; -1 when it is not one.
int parseNote(const std::string& name);

// One token per step of stepBeats: a note name, "-" to hold the previous note one more
// step, "." for a rest; "|" is ignored (bar lines for the reader).
std::vector<Note> melody(const std::string& text, double stepBeats, float vel = 0.9f, double startBeat = 0);

// One character per step: 'x' hit, 'X' accent, 'o' soft, 'g' ghost, '.' rest; spaces and '|'
// are ignored. The pattern repeats over `beats`. swing delays every off-beat eighth by that
// many beats (0.16 gives a triplet feel).
std::vector<Note> rhythm(const std::string& pattern, double stepBeats, double beats, double swing = 0);

// A chord progression such as "Am:2 F:2 C7:1" (name:bars; major, m, 7, m7, maj7, sus4).
struct Chord {
    int root = 0;               // pitch class, C = 0
    std::vector<int> intervals; // semitones above the root
    double beat = 0;
    double beats = 4;
};
std::vector<Chord> progression(const std::string& text);

// The chord's tones placed near centre (within a fifth below to a fourth above), low to high.
std::vector<int> voicing(const Chord& chord, int centre);

// Whole chords held for their length (pads).
std::vector<Note> sustainChords(const std::vector<Chord>& chords, int centre, float vel);
// Chords struck on the steps of a rhythm pattern ('x' etc. as in rhythm), each for `hold` steps.
std::vector<Note> strikeChords(const std::vector<Chord>& chords, int centre, const std::string& pattern,
                               double stepBeats, double hold, double swing = 0);
// Arpeggio: one index per step into the voiced chord (indices past its top go up an octave).
std::vector<Note> arpeggio(const std::vector<Chord>& chords, int centre, const std::vector<int>& order,
                           double stepBeats, float vel);
// Bass line, one character per step, repeating: 'r' root, 't' third, 'f' fifth, 's' seventh,
// 'o' octave, 'a' a half step below the next chord's root, '-' hold, '.' rest.
std::vector<Note> bassLine(const std::vector<Chord>& chords, int rootMidi, const std::string& pattern,
                           double stepBeats, float vel, double swing = 0);

} // namespace synth

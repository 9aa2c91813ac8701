/*
 * Turns short texts into timed notes and mixes songs made of such notes into stereo loops. The
 * text helpers split a melody, pattern or chord list into steps and return times in beats; the
 * chord helpers look up the chord under a beat and place its tones near a centre note. renderSong
 * converts beats to seconds, renders the parts one by one, and feeds them to a dry mix and two
 * effect buses. The tail is folded back onto the start once the effects have run, and loudness is
 * set last.
 */
#include "music.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace synth {

// ---- Text to notes -------------------------------------------------------------------

int parseNote(const std::string& name) {
    // Indexed from a, while octave numbers change at c, so a and b carry the highest pitches of
    // their octave.
    static const int kPitch[7] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    if (name.size() < 2) return -1;
    // The cast matters because tolower is undefined for negative char values.
    char letter = char(std::tolower(static_cast<unsigned char>(name[0])));
    if (letter < 'a' || letter > 'g') return -1;
    int pitch = kPitch[letter - 'a'];
    std::size_t i = 1;
    if (name[i] == '#') {
        ++pitch;
        ++i;
    } else if (name[i] == 'b' && i + 1 < name.size()) {
        --pitch;
        ++i;
    }
    if (i >= name.size()) return -1;
    int octave = 0;
    bool negative = name[i] == '-';
    if (negative) ++i;
    if (i >= name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
    for (; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
        octave = octave * 10 + (name[i] - '0');
    }
    if (negative) octave = -octave;
    // Octave -1 starts at 0. For "bb3" the pitch is 11 - 1 = 10, and 4 * 12 + 10 = 58.
    int midi = (octave + 1) * 12 + pitch;
    return midi >= 0 && midi <= 127 ? midi : -1;
}

// With steps of 0.5, "c4 - . e4" gives c4 at beat 0 with length 1 and e4 at beat 1.5. A token that
// is not a note acts as a rest and still takes its step, so later notes keep their place.
std::vector<Note> melody(const std::string& text, double stepBeats, float vel, double startBeat) {
    std::vector<Note> notes;
    std::istringstream in(text);
    std::string token;
    double beat = startBeat;
    bool holding = false;
    while (in >> token) {
        if (token == "|") continue;
        if (token == "-") {
            // holding is true only after a note has been added, so back() is never called on an
            // empty list; a "-" after a rest just passes time.
            if (holding) notes.back().length += stepBeats;
        } else if (token == ".") {
            holding = false;
        } else {
            int midi = parseNote(token);
            if (midi >= 0) {
                notes.push_back({beat, stepBeats, double(midi), vel});
                holding = true;
            } else {
                holding = false;
            }
        }
        beat += stepBeats;
    }
    return notes;
}

namespace {
float velocityOf(char c) {
    switch (c) {
    case 'X':
        return 1.0f;
    case 'x':
        return 0.85f;
    case 'o':
        return 0.55f;
    case 'g':
        return 0.3f;
    default:
        // Zero marks a rest: rhythm drops such steps, which also covers unknown characters.
        return 0.0f;
    }
}

std::string stepsOf(const std::string& pattern) {
    std::string steps;
    for (char c : pattern)
        if (c != ' ' && c != '|') steps.push_back(c);
    return steps;
}

// An off-beat eighth (beat fraction 0.5) is pushed later by swing.
double swung(double beat, double swing) {
    double frac = beat - std::floor(beat);
    // The tolerance absorbs rounding in step times. With swing 0.16 beat 1.5 moves to 1.66, while
    // 1.25 stays.
    return std::fabs(frac - 0.5) < 1e-9 ? beat + swing : beat;
}
} // namespace

std::vector<Note> rhythm(const std::string& pattern, double stepBeats, double beats, double swing) {
    std::vector<Note> notes;
    std::string steps = stepsOf(pattern);
    if (steps.empty()) return notes;
    // Rounded, since a step such as a third of a beat has no exact binary value and truncation
    // could lose the last step.
    std::size_t count = std::size_t(std::llround(beats / stepBeats));
    for (std::size_t i = 0; i < count; ++i) {
        float v = velocityOf(steps[i % steps.size()]);
        // The pitch 60 is only a filler; strikeChords takes the beat and velocity from these notes
        // and sets its own pitches.
        if (v > 0) notes.push_back({swung(double(i) * stepBeats, swing), stepBeats, 60, v});
    }
    return notes;
}

std::vector<Chord> progression(const std::string& text) {
    static const std::map<std::string, std::vector<int>> kQuality = {
        {"", {0, 4, 7}},         {"m", {0, 3, 7}},    {"7", {0, 4, 7, 10}},    {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}}, {"sus4", {0, 5, 7}}, {"add9", {0, 4, 7, 14}},
    };
    std::vector<Chord> chords;
    std::istringstream in(text);
    std::string token;
    double beat = 0;
    while (in >> token) {
        std::size_t colon = token.find(':');
        std::string name = token.substr(0, colon);
        double bars = colon == std::string::npos ? 1.0 : std::stod(token.substr(colon + 1));
        // The root is one letter plus an optional sharp or flat, and the rest names the quality:
        // "F#m7:2" splits into "F#" and "m7" and lasts 8 beats.
        std::size_t qualityAt = (name.size() > 1 && (name[1] == '#' || name[1] == 'b')) ? 2 : 1;
        // Any valid octave would do here, because only the remainder by 12 is kept.
        int root = parseNote(name.substr(0, qualityAt) + "4");
        // The min keeps substr from throwing when the name is empty, as in ":2".
        auto quality = kQuality.find(name.substr(std::min(qualityAt, name.size())));
        // An unknown chord is skipped without advancing beat, so the chords after it move earlier.
        if (root < 0 || quality == kQuality.end()) continue;
        chords.push_back({root % 12, quality->second, beat, bars * 4});
        beat += bars * 4;
    }
    return chords;
}

std::vector<int> voicing(const Chord& chord, int centre) {
    std::vector<int> notes;
    for (int interval : chord.intervals) {
        int pc = (chord.root + interval) % 12;
        // The remainder is taken twice because % can be negative in C++. With centre 60, Am
        // becomes 57, 60, 64 and F becomes 53, 57, 60, so neighbouring chords share tones and move
        // little.
        int midi = centre - 7 + ((pc - (centre - 7)) % 12 + 12) % 12; // in [centre-7, centre+5)
        notes.push_back(midi);
    }
    std::sort(notes.begin(), notes.end());
    // unique removes only adjacent repeats, so the sort has to come first.
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    return notes;
}

namespace {
// Beats past the end wrap round to the first chord. The small tolerance gives a beat that rounding
// left just short of a boundary to the chord that starts there. The pointer refers into the
// caller's vector, and is null for an empty one.
const Chord* chordAt(const std::vector<Chord>& chords, double beat) {
    if (chords.empty()) return nullptr;
    double total = chords.back().beat + chords.back().beats;
    double b = std::fmod(beat, total);
    for (const Chord& c : chords)
        if (b >= c.beat - 1e-9 && b < c.beat + c.beats - 1e-9) return &c;
    return &chords.back();
}
// Chords lie end to end, so the end of the last one is the total.
double lengthOf(const std::vector<Chord>& chords) {
    return chords.empty() ? 0 : chords.back().beat + chords.back().beats;
}
} // namespace

std::vector<Note> sustainChords(const std::vector<Chord>& chords, int centre, float vel) {
    std::vector<Note> notes;
    for (const Chord& c : chords)
        for (int midi : voicing(c, centre))
            notes.push_back({c.beat, c.beats, double(midi), vel});
    return notes;
}

std::vector<Note> strikeChords(const std::vector<Chord>& chords, int centre, const std::string& pattern,
                               double stepBeats, double hold, double swing) {
    std::vector<Note> notes;
    // Without chords the length is zero and there are no hits, so the pointer from chordAt is not
    // null inside the loop.
    for (const Note& hit : rhythm(pattern, stepBeats, lengthOf(chords), swing)) {
        const Chord* c = chordAt(chords, hit.beat);
        for (int midi : voicing(*c, centre))
            notes.push_back({hit.beat, hold * stepBeats, double(midi), hit.vel});
    }
    return notes;
}

std::vector<Note> arpeggio(const std::vector<Chord>& chords, int centre, const std::vector<int>& order,
                           double stepBeats, float vel) {
    std::vector<Note> notes;
    if (order.empty()) return notes;
    std::size_t count = std::size_t(std::llround(lengthOf(chords) / stepBeats));
    for (std::size_t i = 0; i < count; ++i) {
        double beat = double(i) * stepBeats;
        std::vector<int> tones = voicing(*chordAt(chords, beat), centre);
        int k = order[i % order.size()];
        int n = int(tones.size());
        // For a triad, index 4 gives the second tone an octave up: 4 % 3 = 1 and 4 / 3 = 1.
        // Indices must not be negative.
        int midi = tones[std::size_t(k % n)] + 12 * (k / n);
        // Accent the first step of each beat a little.
        float v = vel * (std::fabs(beat - std::round(beat)) < 1e-9 ? 1.0f : 0.8f);
        notes.push_back({beat, stepBeats, double(midi), v});
    }
    return notes;
}

std::vector<Note> bassLine(const std::vector<Chord>& chords, int rootMidi, const std::string& pattern,
                           double stepBeats, float vel, double swing) {
    std::vector<Note> notes;
    std::string steps = stepsOf(pattern);
    if (steps.empty() || chords.empty()) return notes;
    double total = lengthOf(chords);
    std::size_t count = std::size_t(std::llround(total / stepBeats));
    // The chord's root in the octave nearest rootMidi.
    auto rootOf = [&](const Chord& c) {
        int up = ((c.root - rootMidi) % 12 + 12) % 12;
        // The result lies between rootMidi - 5 and rootMidi + 6. From 36, F is 5 up and gives 41;
        // A would be 9 up, so it drops to 33.
        return rootMidi + (up > 6 ? up - 12 : up);
    };
    bool holding = false;
    for (std::size_t i = 0; i < count; ++i) {
        double beat = double(i) * stepBeats;
        const Chord& c = *chordAt(chords, beat);
        int root = rootOf(c);
        char s = steps[i % steps.size()];
        auto tone = [&](int index, int fallback) {
            // A chord with too few tones uses the fallback: 's' on a triad plays 10 semitones
            // above the root. On sus4, 't' plays the fourth.
            return root + (index < int(c.intervals.size()) ? c.intervals[std::size_t(index)] : fallback);
        };
        int midi = -1;
        switch (s) {
        case 'r':
            midi = root;
            break;
        case 't':
            midi = tone(1, 4);
            break;
        case 'f':
            midi = tone(2, 7);
            break;
        case 's':
            midi = tone(3, 10);
            break;
        case 'o':
            midi = root + 12;
            break;
        case 'a':
            // The end of this chord is the start of the next, and after the last chord it wraps to
            // the first, so the line also leads back into the loop.
            midi = rootOf(*chordAt(chords, c.beat + c.beats)) - 1;
            break;
        case '-':
            if (holding) notes.back().length += stepBeats;
            continue;
        default:
            holding = false;
            continue;
        }
        notes.push_back({swung(beat, swing), stepBeats, double(midi), vel});
        holding = true;
    }
    return notes;
}

// ---- Mixing --------------------------------------------------------------------------

Sound renderSong(const Song& song) {
    double spb = 60.0 / song.bpm;
    // Rounded once for the whole loop so that errors do not add up per beat: 8 bars at 120 bpm are
    // 16 s.
    std::size_t loopFrames = std::size_t(std::llround(song.bars * 4 * spb * kRate));
    // Six more seconds leave room for releases, echoes and reverb to ring past the loop's end.
    std::size_t total = loopFrames + toFrames(6.0);
    Sound dry{Signal(total, 0.0f), Signal(total, 0.0f)};
    Sound echoBus{Signal(total, 0.0f), Signal(total, 0.0f)};
    Sound verbBus{Signal(total, 0.0f), Signal(total, 0.0f)};
    for (std::size_t p = 0; p < song.parts.size(); ++p) {
        const Part& part = song.parts[p];
        Signal track(total, 0.0f);
        for (std::size_t n = 0; n < part.notes.size(); ++n) {
            const Note& note = part.notes[n];
            // The seed comes from the positions of part and note, so repeated notes differ while
            // the song renders the same each time. A part that has notes must have its instrument
            // set.
            Signal sig = part.instrument(note.midi, note.length * spb, note.vel, (p + 1) * 100003 + n);
            mixInto(track, sig, toFrames(note.beat * spb));
        }
        // The loops below index up to total, so the track must have exactly that length after
        // mixing.
        track.resize(total);
        if (part.duck > 0) {
            for (std::size_t i = 0; i < total; ++i) {
                double sinceBeat = std::fmod(double(i) / kRate, spb);
                // With duck 0.6 the gain is 0.4 on the beat and about 0.78 after 90 ms. The sends
                // are taken later, so they dip as well.
                track[i] *= float(1.0 - part.duck * std::exp(-sinceBeat / 0.09));
            }
        }
        // Panning only lowers the far side: pan 0.5 gives left 0.5 and right 1, and the centre
        // leaves both at 1.
        float left = std::min(1.0f, 1.0f - part.pan), right = std::min(1.0f, 1.0f + part.pan);
        for (std::size_t i = 0; i < total; ++i) {
            float x = track[i] * part.level;
            dry.left[i] += x * left;
            dry.right[i] += x * right;
            echoBus.left[i] += x * part.echo * left;
            echoBus.right[i] += x * part.echo * right;
            // The reverb send ignores pan and is equal on both sides, while the echo send keeps
            // it.
            verbBus.left[i] += x * part.reverb;
            verbBus.right[i] += x * part.reverb;
        }
    }
    // Echo has to run before the reverb, because 40% of its output is fed into the reverb bus
    // below.
    echo(echoBus, song.echoBeats * spb, song.echoFeedback, 1.0f, 3500, true, 0.0f);
    for (std::size_t i = 0; i < total; ++i) {
        verbBus.left[i] += 0.4f * echoBus.left[i];
        verbBus.right[i] += 0.4f * echoBus.right[i];
    }
    reverb(verbBus, song.reverbSize, 0.5f, 1.0f, 0.0f);
    for (std::size_t i = 0; i < total; ++i) {
        dry.left[i] += echoBus.left[i] + verbBus.left[i];
        dry.right[i] += echoBus.right[i] + verbBus.right[i];
    }
    // A gentle lift of the highs on the whole mix (linear, so the fold below stays exact).
    for (Signal* ch : {&dry.left, &dry.right}) {
        // A new filter for each channel, so the left side's state does not carry into the right.
        OnePole air;
        air.set(2500);
        for (float& v : *ch)
            v += song.air * air.high(v);
    }
    // Folding waits for the effects so that their tails wrap too, and comes before the level is
    // measured because it adds energy to the loop.
    foldLoop(dry, loopFrames);
    removeOffset(dry);
    float level = 0.5f * (rms(dry.left) + rms(dry.right));
    // Near silence is left as it is, which avoids dividing by zero. A measured level of 0.085 with
    // loudness 0.17 gives a factor of 2.
    if (level > 1e-6f) gain(dry, song.loudness / level);
    // Limiting comes last, since the gain above can raise the peaks.
    softLimit(dry, 0.95f);
    return dry;
}

} // namespace synth

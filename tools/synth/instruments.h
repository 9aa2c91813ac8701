// The generator's instruments: each renders one note (mono) from its start until it has
// died away. midi is the MIDI note number, held the key-down time in seconds, vel 0..1;
// seed varies the detuning and noise from note to note, deterministically.
#pragma once

#include "dsp.h"

namespace synth {

using Instrument = Signal (*)(double midi, double held, float vel, std::uint64_t seed);

// Tonal.
Signal pad(double midi, double held, float vel, std::uint64_t seed);     // warm detuned saws, slow swell
Signal pluck(double midi, double held, float vel, std::uint64_t seed);   // bright, short, for arpeggios
Signal lead(double midi, double held, float vel, std::uint64_t seed);    // detuned saw lead with vibrato
Signal flute(double midi, double held, float vel, std::uint64_t seed);   // soft triangle lead with breath
Signal bass(double midi, double held, float vel, std::uint64_t seed);    // saw and sub with a filter pluck
Signal subBass(double midi, double held, float vel, std::uint64_t seed); // round, for the lounge track
Signal epiano(double midi, double held, float vel, std::uint64_t seed);  // FM electric piano
Signal bell(double midi, double held, float vel, std::uint64_t seed);    // FM bell, long ring
Signal brass(double midi, double held, float vel, std::uint64_t seed);   // swelling saw section
Signal chip(double midi, double held, float vel, std::uint64_t seed);    // square blip for jingles

// Drums (midi and held are ignored).
Signal kick(double midi, double held, float vel, std::uint64_t seed);
Signal snare(double midi, double held, float vel, std::uint64_t seed);
Signal clap(double midi, double held, float vel, std::uint64_t seed);
Signal closedHat(double midi, double held, float vel, std::uint64_t seed);
Signal openHat(double midi, double held, float vel, std::uint64_t seed);
Signal shaker(double midi, double held, float vel, std::uint64_t seed);
Signal rim(double midi, double held, float vel, std::uint64_t seed);
Signal cymbal(double midi, double held, float vel, std::uint64_t seed);

} // namespace synth

#!/usr/bin/env python3
"""Copies the game's generated sounds for the web build's asset package at half the sample
rate (22050 Hz): the music is most of the download and WAV hardly compresses, so this halves
the package for a loss above 11 kHz that a phone's speaker does not show. The sound device
converts each clip to its own rate as it loads it, as on the desktop.

    pack_audio.py SOURCE_DIR TARGET_DIR     (SOURCE_DIR: build/assets/audio)
"""
import json
import os
import shutil
import sys
import warnings
import wave

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import audioop  # in the standard library up to Python 3.12

RATE = 22050


def halve(src, dst):
    with wave.open(src, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        frames = w.readframes(w.getnframes())
    if rate > RATE:
        frames, _ = audioop.ratecv(frames, width, channels, rate, RATE, None)
        rate = RATE
    with wave.open(dst, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(width)
        out.setframerate(rate)
        out.writeframes(frames)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    src, dst = sys.argv[1], sys.argv[2]
    shutil.rmtree(dst, ignore_errors=True)
    os.makedirs(dst)
    before = after = 0
    for name in sorted(os.listdir(src)):
        path = os.path.join(src, name)
        target = os.path.join(dst, name)
        if name.endswith(".wav"):
            halve(path, target)
        elif name == "clips.json":
            with open(path, encoding="utf-8") as f:
                clips = json.load(f)
            clips["sampleRate"] = RATE
            with open(target, "w", encoding="utf-8") as f:
                json.dump(clips, f, indent=2)
        else:
            shutil.copy(path, target)
        before += os.path.getsize(path)
        after += os.path.getsize(target)
    print(f"pack_audio: {before // 1024} KB -> {after // 1024} KB at {RATE} Hz")


if __name__ == "__main__":
    main()

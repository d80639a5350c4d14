#!/usr/bin/env python3
"""Writes the application's three notification sounds (16-bit mono PCM WAV, 44.1 kHz).

Run from anywhere: python3 assets/sounds/make_sounds.py. The output is deterministic, so the
committed files only change when this script does.
"""
import math
import os
import struct
import wave

RATE = 44100
HERE = os.path.dirname(os.path.abspath(__file__))


def tone(frequencies, seconds, volume=0.5, attack=0.005, release=0.08):
    """A chord of sine waves with a short attack and an exponential release, as float samples."""
    count = int(RATE * seconds)
    samples = []
    for i in range(count):
        t = i / RATE
        value = sum(math.sin(2 * math.pi * f * t) for f in frequencies) / len(frequencies)
        envelope = min(1.0, t / attack) if attack > 0 else 1.0
        remaining = seconds - t
        if remaining < release:
            envelope *= remaining / release
        samples.append(value * envelope * volume)
    return samples


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(name, samples):
    path = os.path.join(HERE, name)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


def main():
    # A short two-note chime for a sent message.
    write("message.wav", tone([880.0], 0.09) + tone([1318.5], 0.16))
    # A rising three-note arpeggio when a voice channel is joined.
    write("joinchannel.wav", tone([523.25], 0.12) + tone([659.25], 0.12) + tone([783.99, 1046.5], 0.25))
    # Two dual-tone rings and a pause: one period of the looping ringtone.
    ring = tone([440.0, 480.0], 0.4, volume=0.45, release=0.03)
    write("ringtone.wav", ring + silence(0.2) + ring + silence(1.4))


if __name__ == "__main__":
    main()

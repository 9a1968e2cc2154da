#!/usr/bin/env python3
"""Synthesizes the program's short interface sounds into assets/sounds/.

  tools/make-sounds.py            writes every sound (the same bytes on every run)
  tools/make-sounds.py --list     prints each file with its length and size

All are 16-bit mono PCM at 22050 Hz, made from sine partials, decays and a
seeded noise source, so they are our own and small enough to keep in the tree.
"""
import math
import pathlib
import struct
import sys
import wave

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "assets" / "sounds"
RATE = 22050


def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def mix(into, sound, at):
    """Adds `sound` into `into` starting `at` seconds in, growing it as needed."""
    start = int(round(at * RATE))
    if len(into) < start + len(sound):
        into.extend([0.0] * (start + len(sound) - len(into)))
    for i, s in enumerate(sound):
        into[start + i] += s


def bell(freq, seconds, decay, partials=((1.0, 1.0), (2.0, 0.35), (3.01, 0.12))):
    """A struck tone: a few partials that die away exponentially; `decay` is per second."""
    n = int(round(seconds * RATE))
    attack = int(0.004 * RATE)  # no click at the onset
    out = []
    for i in range(n):
        t = i / RATE
        env = math.exp(-decay * t) * min(1.0, i / attack if attack else 1.0)
        s = sum(a * math.sin(2 * math.pi * freq * m * t) * math.exp(-decay * (m - 1) * 0.5 * t) for m, a in partials)
        out.append(env * s)
    return out


def glide(f_from, f_to, seconds, decay, odd=0.0):
    """A tone whose pitch falls (or rises) smoothly; `odd` adds a third harmonic for a duller edge."""
    n = int(round(seconds * RATE))
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = f_from * (f_to / f_from) ** (t / seconds)
        phase += 2 * math.pi * f / RATE
        env = math.exp(-decay * t) * min(1.0, i / (0.006 * RATE))
        out.append(env * (math.sin(phase) + odd * math.sin(3 * phase)))
    return out


class Noise:
    """A small linear congruential generator, so the noise is the same on every run."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (1664525 * self.state + 1013904223) & 0xFFFFFFFF
        return self.state / 0x80000000 - 1.0


def click(seed, tone, seconds=0.030, body=0.55):
    """A typewriter key: a noise tick through a one-pole high-pass, over a short resonant knock."""
    noise = Noise(seed)
    n = int(round(seconds * RATE))
    out = []
    prev_in = prev_out = 0.0
    for i in range(n):
        t = i / RATE
        raw = noise.next()
        hp = 0.86 * (prev_out + raw - prev_in)  # keeps the tick bright
        prev_in, prev_out = raw, hp
        tick = hp * math.exp(-t / 0.0035)
        knock = body * math.sin(2 * math.pi * tone * t) * math.exp(-t / 0.007)
        thud = 0.35 * math.sin(2 * math.pi * 180 * t) * math.exp(-t / 0.006)
        out.append(tick + knock + thud)
    return out


def fade_out(sound, seconds):
    n = min(len(sound), int(round(seconds * RATE)))
    for k in range(n):
        sound[len(sound) - n + k] *= 1.0 - (k + 1) / n
    return sound


def normalised(sound, peak):
    top = max(abs(s) for s in sound) or 1.0
    return [s * peak / top for s in sound]


def unlock():
    """The splash: a reversed swell that snaps into a latch click, then a rising three-note chime."""
    out = silence(0.0)
    swell = bell(392.0, 0.34, 9.0)[::-1]  # a G4 strike played backwards
    mix(out, [s * 0.6 for s in swell], 0.0)
    mix(out, click(7, 1500, seconds=0.03, body=0.8), 0.34)
    for k, (freq, at) in enumerate(((523.25, 0.36), (659.25, 0.48), (1046.5, 0.60))):
        mix(out, [s * (0.8 + 0.1 * k) for s in bell(freq, 1.3 - at, 4.5)], at)
    return fade_out(normalised(out, 0.85), 0.08)


def success():
    """Two bright notes up a fifth."""
    out = silence(0.0)
    mix(out, bell(880.0, 0.5, 7.0), 0.0)
    mix(out, bell(1318.5, 0.42, 6.5), 0.11)
    return fade_out(normalised(out, 0.8), 0.05)


def failed():
    """A low falling two-step: a dull tone sliding down, then a lower one."""
    out = silence(0.0)
    mix(out, glide(330.0, 262.0, 0.2, 6.0, odd=0.25), 0.0)
    mix(out, glide(233.0, 175.0, 0.34, 5.0, odd=0.25), 0.17)
    return fade_out(normalised(out, 0.8), 0.05)


def key(sound, peak):
    return fade_out(normalised(sound, peak), 0.004)


SOUNDS = {
    "splash/brand_2_reverse_into_unlock.wav": unlock,
    "payment/success.wav": success,
    "payment/failed.wav": failed,
    # Three keys of slightly different pitch and grain, so a run of clicks does not repeat.
    "keys/key1.wav": lambda: key(click(11, 2300), 0.7),
    "keys/key2.wav": lambda: key(click(23, 2050, seconds=0.028), 0.66),
    "keys/key3.wav": lambda: key(click(37, 2600, seconds=0.032, body=0.45), 0.7),
}


def write(path, sound):
    path.parent.mkdir(parents=True, exist_ok=True)
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in sound)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main():
    listing = "--list" in sys.argv[1:]
    total = 0
    for name, make in SOUNDS.items():
        path = OUT / name
        if not listing:
            write(path, make())
        with wave.open(str(path), "rb") as w:
            seconds = w.getnframes() / w.getframerate()
        size = path.stat().st_size
        total += size
        print(f"{path.relative_to(ROOT)}  {seconds * 1000:.0f} ms  {size} bytes")
    print(f"total {total} bytes")


if __name__ == "__main__":
    main()

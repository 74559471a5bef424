#!/usr/bin/env python3
"""Makes the game's sound clips (assets/audio/*.wav) from simple synthesis.

Every clip is built from noise bursts, sine and square sweeps and envelopes, with a fixed random
seed, so running the script again writes the same bytes. Usage: tools/make_sounds.py [OUT_DIR]
"""

import math
import random
import struct
import sys
import wave
from pathlib import Path

RATE = 22050
PEAK = 0.8  # loudest sample of a clip, so a few clips together rarely clip in the mix


def frames(seconds):
    return int(seconds * RATE)


def envelope(n, attack, decay_power=1.0):
    """Rises over `attack` seconds, then falls to zero at the end."""
    a = max(1, frames(attack))
    out = []
    for i in range(n):
        if i < a:
            out.append(i / a)
        else:
            out.append((1.0 - (i - a) / max(1, n - a)) ** decay_power)
    return out


def sweep(n, f0, f1, shape="sine", vibrato=0.0, vibrato_rate=0.0):
    """A tone gliding exponentially from f0 to f1 Hz."""
    out, phase = [], 0.0
    for i in range(n):
        t = i / max(1, n - 1)
        f = f0 * (f1 / f0) ** t
        if vibrato:
            f *= 1.0 + vibrato * math.sin(2 * math.pi * vibrato_rate * i / RATE)
        phase += 2 * math.pi * f / RATE
        s = math.sin(phase)
        if shape == "square":
            s = 1.0 if s >= 0 else -1.0
        elif shape == "saw":
            s = 2.0 * ((phase / (2 * math.pi)) % 1.0) - 1.0
        out.append(s)
    return out


def noise(n, rng, smooth=0.0):
    """White noise, low-passed by `smooth` (0 none .. close to 1 dull)."""
    out, last = [], 0.0
    for _ in range(n):
        last = smooth * last + (1.0 - smooth) * rng.uniform(-1.0, 1.0)
        out.append(last)
    return out


def mix(*parts):
    n = max(len(p) for _, p in parts)
    out = [0.0] * n
    for gain, p in parts:
        for i, s in enumerate(p):
            out[i] += gain * s
    return out


def times(a, b):
    return [x * y for x, y in zip(a, b)]


def normalise(samples):
    peak = max(abs(s) for s in samples) or 1.0
    return [s * PEAK / peak for s in samples]


def floor_break(rng, length, crackles, dullness):
    n = frames(length)
    body = times(noise(n, rng, dullness), envelope(n, 0.004, 2.5))
    rumble = times(sweep(n, 90, 40), envelope(n, 0.01, 1.5))
    out = mix((1.0, body), (0.6, rumble))
    # Crackles: short sharp bursts of bright noise as pieces snap off.
    for _ in range(crackles):
        at = rng.randrange(0, n // 2)
        m = frames(rng.uniform(0.01, 0.03))
        burst = times(noise(m, rng, 0.2), envelope(m, 0.001, 2.0))
        for i, s in enumerate(burst):
            if at + i < n:
                out[at + i] += 0.7 * s
    return out


def crash(rng):
    n = frames(0.6)
    crunch = times(noise(n, rng, 0.5), envelope(n, 0.003, 2.0))
    metal = times(sweep(n, 520, 180, "square"), envelope(n, 0.002, 3.0))
    thud = times(sweep(n, 110, 35), envelope(n, 0.005, 1.2))
    return mix((1.0, crunch), (0.35, metal), (0.8, thud))


def hit(rng):
    n = frames(0.16)
    thump = times(sweep(n, 220, 70), envelope(n, 0.002, 2.0))
    click = times(noise(frames(0.02), rng, 0.3), envelope(frames(0.02), 0.001, 2.0))
    return mix((1.0, thump), (0.5, click))


def punch(rng):
    n = frames(0.45)
    boom = times(sweep(n, 140, 38), envelope(n, 0.003, 1.6))
    smack = times(noise(frames(0.08), rng, 0.4), envelope(frames(0.08), 0.001, 2.0))
    return mix((1.0, boom), (0.7, smack))


def laser(rng):
    n = frames(0.7)
    zap = times(sweep(n, 1800, 320, "saw", vibrato=0.06, vibrato_rate=28), envelope(n, 0.01, 1.3))
    hiss = times(noise(n, rng, 0.1), envelope(n, 0.02, 2.0))
    return mix((1.0, zap), (0.15, hiss))


def coin(rng):
    # Two bright notes, the second a fourth up, each a sine with a soft octave.
    first, second = frames(0.08), frames(0.3)
    a = times(mix((1.0, sweep(first, 988, 988)), (0.3, sweep(first, 1976, 1976))), envelope(first, 0.003, 1.0))
    b = times(mix((1.0, sweep(second, 1319, 1319)), (0.3, sweep(second, 2638, 2638))), envelope(second, 0.003, 2.0))
    return a + b


def click(rng):
    n = frames(0.045)
    return times(mix((1.0, sweep(n, 1400, 900)), (0.2, noise(n, rng, 0.0))), envelope(n, 0.001, 3.0))


def tap(rng):
    n = frames(0.09)
    return times(sweep(n, 700, 520, "square"), envelope(n, 0.001, 3.0))


def write(path, samples):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in samples)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "assets" / "audio"
    out.mkdir(parents=True, exist_ok=True)
    rng = random.Random(20261223)
    clips = {
        "floor_break1": lambda r: floor_break(r, 0.45, 5, 0.55),
        "floor_break2": lambda r: floor_break(r, 0.55, 8, 0.65),
        "floor_break3": lambda r: floor_break(r, 0.40, 3, 0.45),
        "crash": crash,
        "hit": hit,
        "punch": punch,
        "laser": laser,
        "coin": coin,
        "click": click,
        "tap": tap,
    }
    for name, make in clips.items():
        samples = normalise(make(rng))
        write(out / f"{name}.wav", samples)
        print(f"{name}.wav  {len(samples) / RATE:.2f} s")


if __name__ == "__main__":
    main()

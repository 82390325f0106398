#!/usr/bin/env python3
"""Independent reference for the simulator: ChaCha12 keystream, the draws and the first
values of the default simulator configuration. Standard library only.

Usage:
  sim_reference.py words N          first N 32-bit words of the simulator's keystream (hex)
  sim_reference.py block            ChaCha12 block 0 of the all-zero key and stream (bytes, hex)
  sim_reference.py default T:DT...  values of the seven default signals at each poll (float.hex)
"""
import math
import struct
import sys

SEED = b"korvanqx-simulator-chacha12-seed"
MASK32 = 0xFFFFFFFF
TWO_PI = 6.283185307179586


def rotl(v, n):
    return ((v << n) | (v >> (32 - n))) & MASK32


def chacha12_block(key_words, counter, stream):
    state = [0x61707865, 0x3320646E, 0x79622D32, 0x6B206574] + list(key_words) + [
        counter & MASK32, counter >> 32, stream & MASK32, stream >> 32]
    x = list(state)

    def qr(a, b, c, d):
        x[a] = (x[a] + x[b]) & MASK32; x[d] = rotl(x[d] ^ x[a], 16)
        x[c] = (x[c] + x[d]) & MASK32; x[b] = rotl(x[b] ^ x[c], 12)
        x[a] = (x[a] + x[b]) & MASK32; x[d] = rotl(x[d] ^ x[a], 8)
        x[c] = (x[c] + x[d]) & MASK32; x[b] = rotl(x[b] ^ x[c], 7)

    for _ in range(6):
        qr(0, 4, 8, 12); qr(1, 5, 9, 13); qr(2, 6, 10, 14); qr(3, 7, 11, 15)
        qr(0, 5, 10, 15); qr(1, 6, 11, 12); qr(2, 7, 8, 13); qr(3, 4, 9, 14)
    return [(a + b) & MASK32 for a, b in zip(x, state)]


class Rng:
    def __init__(self, seed):
        self.key = list(struct.unpack("<8I", seed))
        self.counter = 0
        self.words = []

    def u32(self):
        if not self.words:
            for _ in range(4):
                self.words += chacha12_block(self.key, self.counter, 0)
                self.counter += 1
        return self.words.pop(0)

    def u64(self):
        low = self.u32()
        return (self.u32() << 32) | low

    def unit53(self):
        return (self.u64() >> 11) * (2.0 ** -53)

    def unit52(self):
        bits = (self.u64() >> 12) | 0x3FF0000000000000
        return struct.unpack("<d", struct.pack("<Q", bits))[0] - 1.0

    def uniform_real(self, lo, hi):
        return lo + (hi - lo) * self.unit52()

    def uniform_index(self, n):
        assert 1 <= n < 2 ** 32
        p = self.u32() * n
        result, low = p >> 32, p & MASK32
        if low > ((2 ** 32 - n) & MASK32):
            next_high = (self.u32() * n) >> 32
            if low + next_high > MASK32:
                result += 1
        return result

    def coin(self):
        return (self.u32() >> 31) == 1

    def normal(self):
        u1 = self.unit53()
        u2 = self.unit53()
        return math.sqrt(-2.0 * math.log(1.0 - u1)) * math.cos(TWO_PI * u2)


def sine(f, a, o, ph, t):
    return math.sin(t * (f * TWO_PI) + ph) * a + o


def default_values(polls):
    rng = Rng(SEED)
    # Creation draws, in configuration order.
    walk = rng.unit53() * (60.0 - 20.0) + 20.0
    levels = [1200.0, 1500.0, 1800.0, 2100.0]
    level = rng.uniform_index(4)
    step_switch = rng.uniform_real(4.0, 9.0)
    pump_switch = rng.uniform_real(4.0, 12.0)
    pump = rng.coin()
    alarm_switch = rng.uniform_real(8.0, 25.0)
    alarm = rng.coin()
    out = []
    for t, dt in polls:
        row = []
        row.append(sine(0.05, 18.0, 72.0, 0.0, t) + rng.normal() * 1.2)
        x = walk + math.sqrt(max(dt, 0.000001)) * 0.35 * rng.normal()
        walk = min(60.0, max(20.0, x))
        row.append(walk)
        p = 0.0 / TWO_PI + t * 0.1
        row.append((p - math.trunc(p)) * 2.4 + 5.5)
        row.append(sine(0.6, 1.6, 2.8, 1.2, t) + rng.normal() * 0.35)
        if step_switch <= t:
            level = rng.uniform_index(4)
            step_switch = t + rng.uniform_real(4.0, 9.0)
        row.append(levels[level])
        if pump_switch <= t:
            pump = not pump
            pump_switch = t + rng.uniform_real(4.0, 12.0)
        row.append(1.0 if pump else 0.0)
        if alarm_switch <= t:
            alarm = not alarm
            alarm_switch = t + rng.uniform_real(8.0, 25.0)
        row.append(1.0 if alarm else 0.0)
        out.append(row)
    return out


def main(argv):
    if argv[1] == "words":
        rng = Rng(SEED)
        for _ in range(int(argv[2])):
            print("%08x" % rng.u32())
    elif argv[1] == "block":
        words = chacha12_block([0] * 8, 0, 0)
        print(struct.pack("<16I", *words).hex())
    elif argv[1] == "default":
        polls = [tuple(float(v) for v in arg.split(":")) for arg in argv[2:]]
        for row in default_values(polls):
            print(" ".join(v.hex() for v in row))


if __name__ == "__main__":
    main(sys.argv)

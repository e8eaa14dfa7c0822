#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Each seed is an input the target reads with FuzzedDataProvider: integers
are taken from the end of the input (most significant byte first), byte
strings from its start. The seeds follow the order in which each target
consumes its input, so a change to that order wants a change here. They
are a starting point only: the fuzzer finds its own way from them.

    fuzz/make_seeds.py            # rewrites fuzz/corpus
"""

import hashlib
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

SIZE_T, INT, U8, U16, U32 = 64, 32, 8, 16, 32


class Input:
    """Builds one input the way FuzzedDataProvider takes it apart."""

    def __init__(self):
        self.front = bytearray()
        self.tail = bytearray()  # in the order the integers are consumed

    def int_in(self, lo, hi, value, bits=INT):
        span = hi - lo
        assert lo <= value <= hi, (lo, value, hi)
        count, offset = 0, 0
        while offset < bits and (span >> offset) > 0:
            count += 1
            offset += 8
        self.tail += (value - lo).to_bytes(count, "big") if count else b""
        return self

    def u8(self, value):
        return self.int_in(0, 0xFF, value, U8)

    def u16(self, value):
        return self.int_in(0, 0xFFFF, value, U16)

    def u32(self, value):
        return self.int_in(0, 0xFFFFFFFF, value, U32)

    def boolean(self, value):
        return self.u8(1 if value else 0)

    def size(self, lo, hi, value):
        return self.int_in(lo, hi, value, SIZE_T)

    def raw(self, data):
        self.front += bytes(data)
        return self

    def string(self, text):
        """A string as ConsumeRandomLengthString reads it, ended by a backslash pair."""
        self.front += text.replace(b"\\", b"\\\\") + b"\\0"
        return self

    def faults(self, most=2):
        """No fault armed, overlapped reads completing at the wait."""
        return self.int_in(0, most, 0).boolean(False)

    def data(self):
        return bytes(self.front) + bytes(reversed(self.tail))


MODEL_TYPES = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31]
READER_TYPES = [18, 8, 9, 12, 19, 24, 25, 30, 31]
LARGE_FRAME_SIZE, LARGE_FRAME_LINE = 2699264, 1716
LINES = LARGE_FRAME_SIZE // LARGE_FRAME_LINE


def card_operations():
    """(name, level) of the operation table the tests and the target share, in order."""
    text = open(os.path.join(ROOT, "tests", "support", "CardOperations.cpp")).read()
    return [(m.group(1), int(m.group(2))) for m in re.finditer(r'\{"(\w+)", F::\w+, (\d+),', text)]


def frame(protocol, counted):
    check = 0
    for byte in counted:
        check ^= byte
    return bytes([0x02, protocol, len(counted)]) + bytes(counted) + bytes([check, 0x03])


def envelope(reply):
    return len(reply).to_bytes(2, "little") + reply


def card_replies():
    operations = card_operations()
    extras = {"B_range": 0, "range": 1, "RFFunction": 2, "B_RFFunction": 3}
    last = len(operations) + len(extras) - 1

    def start(pick, type_code=18, level=2, answers=()):
        seed = Input().size(0, last, pick).size(0, len(READER_TYPES) - 1, READER_TYPES.index(type_code))
        seed.int_in(0, 3, level, U8).int_in(0, 2, 1).boolean(True).boolean(True)
        seed.int_in(0, 4, len(answers))
        for answer in answers:
            seed.size(0, 512, len(answer)).raw(answer)
        return seed.boolean(False).faults()

    seeds = {}
    for index, (name, level) in enumerate(operations):
        seeds[name] = start(index, level=level)
        seeds[name + "-blocking"] = start(index, type_code=8, level=level)
    first_gen = len(operations) + extras["B_range"]
    reply = frame(0x00, [0x00, 0x00, 96] + list(range(96)))
    seeds["B_range-two-sectors"] = start(first_gen, level=1, answers=[envelope(reply)]).u8(4).u8(5)
    seeds["range-eight-sectors"] = start(len(operations) + extras["range"]).u8(0).u8(7)
    version = frame(0x16, [0xD0])
    rf = start(len(operations) + extras["RFFunction"])
    seeds["RFFunction"] = rf.size(0, 512, len(version)).raw(version).u16(len(version))
    b_rf = start(len(operations) + extras["B_RFFunction"], level=1)
    legacy = frame(0x00, [0x04])
    seeds["B_RFFunction"] = b_rf.size(0, 512, len(legacy)).raw(legacy).u16(len(legacy))
    return seeds


def captures():
    seeds = {}
    for index, type_code in enumerate(MODEL_TYPES):
        for op in range(4):
            if (index + op) % 2:
                continue
            seed = Input().size(0, len(MODEL_TYPES) - 1, index).int_in(0, 3, op).boolean(op == 0 and index % 4 == 0)
            seed.boolean(False).u32(0).boolean(True).boolean(False)  # the sensor's own word
            seed.int_in(0, 2, 0).boolean(False)  # accepted placement, no faults
            seed.int_in(0, 3, 0)  # the stream kept
            seeds["type%d-op%d" % (type_code, op)] = seed
    blank = Input().size(0, len(MODEL_TYPES) - 1, MODEL_TYPES.index(22)).int_in(0, 3, 0).boolean(False)
    seeds["blank"] = blank.boolean(True).u32(0x8016).boolean(True).boolean(False).int_in(0, 2, 0).boolean(False)
    return seeds


def large_frame():
    def build(seed, runs):
        seed.boolean(True).int_in(0, 8, len(runs))
        for line, count, gap in runs:
            seed.size(0, LINES, line).size(1, LINES, count).boolean(False).boolean(gap).u8(0x40)

    accepted = [(0, 1, True), (1, 1200, False)]
    too_late = [(0, 601, True), (601, LINES - 601, False)]
    at_once = [(0, 1, True), (1, 100, False)]
    too_late_again = [(0, 1101, True), (1101, LINES - 1101, False)]
    seeds = {}
    for index, type_code in enumerate([27, 30, 31]):
        for name, frames in (("accepted", [accepted]), ("repeated", [too_late, at_once]), ("never", [too_late, too_late_again])):
            seed = Input().int_in(0, 2, index).int_in(0, 15, 1).boolean(True).int_in(0, 8, 6, 32).int_in(0, 8, 8, 32)
            seed.int_in(0, 2, len(frames))
            for runs in frames:
                build(seed, runs)
            seeds["type%d-%s" % (type_code, name)] = seed.boolean(False)
    seeds["blank"] = Input().int_in(0, 2, 0).int_in(0, 15, 0).boolean(True).int_in(0, 8, 6, 32).int_in(0, 8, 8, 32).int_in(0, 2, 0).boolean(False)
    return seeds


def discovery():
    def module(seed, type_code):
        return seed.int_in(0, 3, 0).size(0, len(MODEL_TYPES) - 1, MODEL_TYPES.index(type_code))

    seeds = {}
    seeds["one-module"] = module(Input().int_in(0, 4, 1), 22).boolean(False)
    foreign = Input().int_in(0, 4, 2).int_in(0, 3, 1).int_in(0, 3, 2).string(b"PCI\\VEN_8086").string(b"USB\\VID_0000")
    seeds["foreign-then-module"] = module(foreign, 5).boolean(False)
    raw = Input().int_in(0, 4, 2).int_in(0, 3, 2)
    ids = b"USB\\VID_7D3E&PID_4E1E\0\0"
    raw.size(0, 1200, len(ids)).raw(ids).u32(len(ids))
    seeds["raw-property"] = module(raw, 31).boolean(False)
    return seeds


def vendor_answers():
    seeds = {}
    for op in range(13):
        if op == 7:
            continue
        seed = Input().size(0, len(MODEL_TYPES) - 1, MODEL_TYPES.index(22)).u8(2).size(0, 0x10000, 0x10000)
        seed.int_in(0, 4, 0).boolean(True).faults().u16(0x100).int_in(0, 4096, 64, U16).int_in(1, 4, 2)
        seed.int_in(0, 12, 0).int_in(0, 12, op)
        if op in (4, 5):
            seed.boolean(True)
        seeds["init-then-op%d" % op] = seed
    return seeds


TARGETS = {
    "card_replies": card_replies,
    "captures": captures,
    "large_frame": large_frame,
    "discovery": discovery,
    "vendor_answers": vendor_answers,
}


def main():
    corpus = os.path.join(HERE, "corpus")
    for target, make in TARGETS.items():
        folder = os.path.join(corpus, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, seed in sorted(make().items()):
            data = seed.data()
            with open(os.path.join(folder, "%s-%s" % (name, hashlib.sha1(data).hexdigest()[:8])), "wb") as out:
                out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())

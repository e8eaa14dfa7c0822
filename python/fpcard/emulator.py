"""The module emulator: emulated fingerprint modules with card readers.

While an Emulator is open it stands in for the modules' driver in this
process, so fpcard.open() finds its modules::

    from fpcard.emulator import Emulator

    with Emulator() as emu:
        emu.add_module(type=24, card="1k", seed=1)
        with fpcard.open() as module:
            ...

Waits and pauses run on a simulated clock and take no real time.
emu.inject("timeout@1") makes calls fail the way hardware can.
"""

from ._fpcard import emulator as _emulator

Emulator = _emulator.Emulator
EmulatedModule = _emulator.EmulatedModule
del _emulator

__all__ = ["Emulator", "EmulatedModule"]

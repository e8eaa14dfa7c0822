import pytest

import fpcard
from fpcard.emulator import Emulator


@pytest.fixture
def emu():
    with Emulator() as emulator:
        yield emulator


@pytest.fixture
def module(emu):
    """A type 24 module (second generation, GPIF sensor, card reader) with a 1K card."""
    emu.add_module(type=24, card="1k", seed=1)
    with fpcard.open() as opened:
        yield opened

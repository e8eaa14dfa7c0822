import pytest

import fpcard
from fpcard.emulator import Emulator


def test_exceptions_name_their_reason():
    reasons = {
        fpcard.NoModule: "no-module", fpcard.PermissionDenied: "permission-denied", fpcard.Busy: "busy",
        fpcard.NotSupported: "not-supported", fpcard.NoCard: "no-card", fpcard.Timeout: "timeout",
        fpcard.CardRefused: "card-refused", fpcard.NotAValueBlock: "not-a-value-block",
        fpcard.OutOfRange: "out-of-range", fpcard.ModuleRefused: "module-refused",
        fpcard.TransportError: "transport-error", fpcard.InvalidArgument: "invalid-argument",
        fpcard.WrongCard: "wrong-card", fpcard.NoFinger: "no-finger",
    }
    for cls, reason in reasons.items():
        assert issubclass(cls, fpcard.Error)
        assert cls.__module__ == "fpcard"
        assert cls.reason == reason


def test_card_memory_round_trips_and_checks_its_size(emu):
    emulated = emu.add_module(card="1k", seed=3)
    memory = bytearray(emulated.card_memory)
    assert len(memory) == 1024
    memory[16:32] = bytes(range(16))
    emulated.card_memory = memory
    assert emulated.card_memory[16:32] == bytes(range(16))
    with pytest.raises(ValueError):
        emulated.card_memory = bytes(100)
    emulated.remove_card()
    with pytest.raises(ValueError):
        emulated.card_memory


@pytest.mark.parametrize("arguments", [{"type": 13}, {"card": "2k"}, {"protocol_level": 300}])
def test_add_module_refuses_what_cannot_be_emulated(emu, arguments):
    with pytest.raises(ValueError):
        emu.add_module(**arguments)


@pytest.mark.parametrize("fault", ["fire", "read@0", "read@x", "timeout@4097", "@1"])
def test_inject_refuses_malformed_faults(emu, fault):
    with pytest.raises(ValueError):
        emu.inject(fault)


def test_a_closed_emulator_refuses_use():
    emulator = Emulator()
    emulated = emulator.add_module()
    emulator.close()
    with pytest.raises(ValueError):
        emulator.add_module()
    with pytest.raises(ValueError):
        emulated.card_memory


def test_emulators_nest_and_close_in_reverse_order(emu):
    outer = Emulator()
    outer.add_module(type=22)
    inner = Emulator()
    inner.add_module(type=24)
    assert fpcard.open().identity.type == 24
    with pytest.raises(ValueError):
        outer.close()
    inner.close()
    assert fpcard.open().identity.type == 22
    outer.close()
    with pytest.raises(fpcard.NoModule):
        fpcard.open()

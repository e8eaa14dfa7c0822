import gc

import numpy
import pytest

import fpcard
from fpcard import _fpcard
from fpcard.emulator import Emulator

SIZES = ["full", "small", "mini", "ext"]
# A GPIF model and a first-generation one take every size; a large-frame
# model delivers the extended image only.
CAPTURES = [(24, size) for size in SIZES] + [(5, size) for size in SIZES] + [(27, "ext")]


def layer_image(model, size, seed, normalize=False):
    with Emulator() as emu:
        emu.add_module(type=model, seed=seed)
        return _fpcard._testing.layer_capture(size, normalize)


@pytest.mark.parametrize("model, size", CAPTURES)
def test_capture_delivers_the_layers_image_without_a_copy(model, size):
    pixels, width, height = layer_image(model, size, seed=7)
    with Emulator() as emu:
        emu.add_module(type=model, seed=7)
        with fpcard.open() as module:
            image = module.capture(size)
    assert image.dtype == numpy.uint8
    assert image.shape == (height, width)
    assert image.tobytes() == pixels
    assert image.min() < image.max()  # a fingerprint, not a flat picture
    # The array's buffer is the library's own, kept by a capsule.
    assert type(image.base).__name__ == "PyCapsule"
    assert image.flags.c_contiguous and not image.flags.owndata


def test_normalized_first_generation_image_is_the_layers():
    pixels, width, height = layer_image(5, "full", seed=3, normalize=True)
    with Emulator() as emu:
        emu.add_module(type=5, seed=3)
        with fpcard.open() as module:
            image = module.capture("full", normalize=True)
    assert (height, width) == (292, 256)
    assert image.shape == (292, 256) and image.tobytes() == pixels


def test_blank_image_raises_no_finger_unless_allowed(emu):
    emu.add_module(type=24, blank=True)
    with fpcard.open() as module:
        with pytest.raises(fpcard.NoFinger):
            module.capture("small")
        image = module.capture("small", allow_blank=True)
    assert image.shape == (128, 128) and (image == 255).all()


def test_waiting_for_a_finger_runs_on_the_simulated_clock(emu):
    emulated = emu.add_module(type=24)
    emulated.blank_captures = 3
    with fpcard.open() as module:
        image = module.capture("mini", wait_ms=5000, poll_interval_ms=100)
    assert image.min() < 255
    assert emu.elapsed_ms >= 300


def test_image_outlives_its_module_and_emulator():
    with Emulator() as emu:
        emu.add_module(type=24, seed=1)
        module = fpcard.open()
        image = module.capture("full")
        expected = bytes(image.tobytes())
        module.close()
        with pytest.raises(fpcard.NoModule):
            module.capture("full")
    del module, emu
    gc.collect()
    # A capture of another finger would land in freed pixels, were they freed.
    with Emulator() as emu:
        emu.add_module(type=24, seed=2)
        with fpcard.open() as module:
            other = module.capture("full")
    assert other.tobytes() != expected
    assert image.tobytes() == expected
    # A view keeps the pixels alive on its own.
    view = image[10:20, 30:40]
    del image
    gc.collect()
    assert view.tobytes() == numpy.frombuffer(expected, numpy.uint8).reshape(292, 256)[10:20, 30:40].tobytes()


def test_sensor_memory_reads_and_writes_address_slices(module, emu):
    module.memory[0x100:] = b"fingerprint"
    assert module.memory[0x100:0x10B] == b"fingerprint"
    assert module.memory[0x101] == ord("i")
    module.memory[0x200] = 0x5A
    assert emu.modules[0].sensor_memory[0x200] == 0x5A
    assert module.memory[0x300:0x300] == b""
    with pytest.raises(ValueError):
        module.memory[0:4] = b"abc"
    with pytest.raises(ValueError):
        module.memory[0:10:2]
    with pytest.raises(fpcard.OutOfRange):
        module.memory[0:0x10000]
    with pytest.raises(fpcard.OutOfRange):
        module.memory[0xFFF0:] = bytes(32)
    first = module.memory[0:1]
    with pytest.raises(IndexError):
        module.memory[0x10000:] = b"x"
    assert module.memory[0:1] == first != b"x"


def test_control_bytes_are_written_and_read_back(module):
    module.write_control(b"\x12\x34\x56\x78")
    assert module.read_control() == b"\x12\x34\x56\x78"


def test_led_and_live_detection_are_switched(module, emu):
    module.led = True
    module.live_detect = True
    assert emu.modules[0].led_on and emu.modules[0].live_detect_on
    module.led = False
    assert not emu.modules[0].led_on
    with pytest.raises(AttributeError):
        module.led


def test_identity_comes_from_the_model_table(emu):
    emu.add_module(type=5, protocol_level=1)
    with fpcard.open() as module:
        identity = module.identity
    assert (identity.type, identity.protocol_level) == (5, 1)
    assert identity.generation == "first" and identity.sensor == "rows"
    assert not identity.has_reader
    assert identity.model.link == fpcard.find_model(5).link
    assert fpcard.find_model(13) is None
    assert [m.type for m in fpcard.models()] == sorted(m.type for m in fpcard.models())

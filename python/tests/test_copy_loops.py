"""The module's own copies for a str: the engine text it makes of a str's
code points, and the result's code points it makes of the engine's UTF-16.
Both have a plain form and a wide (AVX-512) form that conversions use where
the processor has it; each form is held to the rule on random texts of every
str kind, of lengths around the widths of the vector blocks (8, 16 and 32
units), with what needs care (line breaks, characters beyond the BMP,
surrogates, U+FFFF) here and there, rarely or often."""

import random
import struct

import pytest

from tolvipinyin import _native

FORMS = [False] + ([True] if _native._wide_loops() else [])
LENGTHS = sorted({0, 1, 2, 200} | {n + d for n in (8, 16, 32, 64, 96) for d in (-1, 0, 1)})
# How often a piece is one that needs care.
DENSITIES = (0.0, 0.02, 0.1, 0.5)
ROUNDS = 12

# Source code points of each str kind: the usual ones, and those that need
# care (line breaks; U+FFFF and those beyond the BMP, which the vector forms
# set apart), the last of them the kind's widest.
SOURCE = {
    1: ("ab", "\n\r\xe9\xff"),
    2: ("a中", "\n\r\xe9\ud7ff\ue000\ufffe\uffff"),
    4: ("a中", "\n\r\uffff\U00020000\U0010ffff"),
}

# Engine result pieces as UTF-16 units: the usual ones (CR LF included),
# and those that need care: a lone CR or LF, a surrogate pair, lone
# surrogates, and units of each width.
RESULT_USUAL = ([0x61], [0x101], [0x4E2D], [0x0D, 0x0A])
RESULT_CARE = ([0x0D], [0x0A], [0xD840, 0xDC00], [0xD840], [0xDC00], [0xE9], [0xFFFF],
               [0xDBFF, 0xDFFF])


def random_pieces(rng, usual, care, length, density):
    pieces = []
    while sum(map(len, pieces)) < length:
        pieces.append(rng.choice(care) if rng.random() < density else rng.choice(usual))
    return [unit for piece in pieces for unit in piece][:length]


def level_of(text):
    top = max(map(ord, text), default=0)
    return 0 if top < 0x80 else 1 if top < 0x100 else 2 if top < 0x10000 else 3


@pytest.mark.parametrize("wide", FORMS)
@pytest.mark.parametrize("kind", sorted(SOURCE))
def test_engine_text(kind, wide):
    rng = random.Random(kind)
    usual, care = SOURCE[kind]
    for length in LENGTHS:
        for density in DENSITIES:
            for _ in range(ROUNDS):
                text = "".join(random_pieces(rng, list(usual), list(care), length, density))
                if text:  # one code point of the kind's widest, somewhere
                    at = rng.randrange(len(text))
                    text = text[:at] + care[-1] + text[at + 1:]
                for lf_text in (True, False):
                    expected = (text.replace("\n", "\r\n") if lf_text else text).encode("utf-16-le")
                    got = _native._engine_text(text, lf_text, wide)
                    assert got == expected, (text, lf_text)


@pytest.mark.parametrize("wide", FORMS)
@pytest.mark.parametrize("widest", ["\uffff", "\U00020000"])
def test_engine_text_stops_at_a_surrogate(widest, wide):
    # The first surrogate named, wherever it lies in a block.
    for length in (31, 32, 33, 64, 70):
        for at in range(length):
            text = ("a" * length)[:at] + "\udc00" + "a" * (length - at - 1) + widest + "\ud800"
            with pytest.raises(ValueError, match=f"index {at}$"):
                _native._engine_text(text, True, wide)


def expected_result(units, lf_text):
    """The rule: in LF text the CR of each CR LF dropped, surrogate pairs
    joined, an unpaired surrogate as U+FFFD."""
    out = []
    i = 0
    while i < len(units):
        unit = units[i]
        after = units[i + 1] if i + 1 < len(units) else None
        if lf_text and unit == 0x0D and after == 0x0A:
            i += 1
        elif 0xD800 <= unit < 0xDC00 and after is not None and 0xDC00 <= after < 0xE000:
            out.append(chr(0x10000 + ((unit - 0xD800) << 10) + (after - 0xDC00)))
            i += 2
        else:
            out.append("\ufffd" if 0xD800 <= unit < 0xE000 else chr(unit))
            i += 1
    return "".join(out)


@pytest.mark.parametrize("wide", FORMS)
@pytest.mark.parametrize("narrow", [True, False], ids=["narrow", "wide-units"])
def test_result_text(narrow, wide):
    # Results of ASCII and Latin-1 units alone too, written one byte each.
    usual = RESULT_USUAL[:1] + RESULT_USUAL[3:] if narrow else RESULT_USUAL
    care = [[0x0D], [0x0A], [0xE9], [0xFF]] if narrow else RESULT_CARE
    rng = random.Random(narrow)
    for length in LENGTHS:
        for density in DENSITIES:
            for _ in range(ROUNDS):
                units = random_pieces(rng, usual, care, length, density)
                data = struct.pack(f"<{len(units)}H", *units)
                for lf_text in (True, False):
                    expected = expected_result(units, lf_text)
                    needed = level_of(expected)
                    for level in range(max(needed, 1), 4):
                        got = _native._result_text(data, lf_text, level, wide)
                        assert got == (expected, needed), (units, lf_text, level)

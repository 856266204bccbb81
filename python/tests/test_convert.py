"""The module's conversions equal the tolvipinyin command's output, and its
arguments are checked."""

import pickle

import pytest

import tolvipinyin
from conftest import FORMS, LAYOUTS, SHIPPED_DICT, run_command

# Sentences written for these tests: words, polyphones, numbers, Latin
# letters, full-width and ASCII punctuation, a character outside the BMP, a
# tab, an empty line, and a line long enough to wrap in the annotated layout.
SAMPLE_LINES = [
    "今天我们去银行取钱，然后去长城看看。",
    "他说：“这个问题很重要！”",
    "",
    "版本 2.0 在 2024 年发布，支持 UTF-8 和 Windows 系统。",
    "重庆的火锅很辣\t但是大家都喜欢吃。",
    "𠀀字不在基本平面里。",
    "中华人民共和国成立以后，城市和乡村都发生了很大的变化，人们的生活水平不断提高，"
    "教育、医疗和交通也越来越方便了。",
]


def sample(line_break="\n", final_break=True):
    text = line_break.join(SAMPLE_LINES)
    return text + line_break if final_break else text


@pytest.mark.parametrize("layout", LAYOUTS)
@pytest.mark.parametrize("form", FORMS)
@pytest.mark.parametrize("line_break,final_break,width", [
    ("\n", True, 75),
    ("\r\n", True, 75),
    ("\n", False, 20),
    ("\r\n", False, 11),
])
def test_convert_equals_command(layout, form, line_break, final_break, width):
    text = sample(line_break, final_break)
    expected = run_command(text.encode("utf-8"), layout, form, width)
    pinyin = tolvipinyin.Pinyin(SHIPPED_DICT)
    assert pinyin.convert(text, layout, form, width).encode("utf-8") == expected
    # bytes in, bytes out, the same bytes
    assert pinyin.convert(text.encode("utf-8"), layout, form, width) == expected
    assert tolvipinyin.convert(text, layout=layout, form=form, width=width) == \
        expected.decode("utf-8")


# Texts of each width a str may have (ASCII and Latin-1 one byte a
# character, the BMP two, beyond it four), lone CR and LF on either side of
# the deciding line break, runs of line breaks, and texts longer than the
# module's batches: a line longer than a batch, line breaks all through, and
# texts whose first batches are narrower than the rest (the result's width
# is that of its widest character, wherever it comes).
EDGE_TEXTS = [
    "", "\n", "\r\n", "\r", "abc", "café, naïve\n", "a\rb\n", "\nx\r\n",
    "中国\r\n\n人\r\n", "中国\n人\r\n民\r", "𠀀\n中𠀁国\r\n", "\n" * 20 + "中\r\r\n\n𠀀",
    "中国人民" * 20000 + "\n" + "你好\n" * 10,
    "\n".join(SAMPLE_LINES) * 1000,
    "\r\n".join(SAMPLE_LINES[:5]) * 1000 + "\r\n",
    "a\n" * 70000 + "é\n", "é\r\n" * 70000 + "中\r\n", "abc\n" * 40000 + "中国𠀀\n",
    # line breaks and characters beyond the BMP at every place in a group of
    # the module's vector copies, in the text and in its result
    "\n".join("国" * k + "𠀀" * (k % 3) for k in range(40)) + "\n",
    "\r\n".join("a" * k + "国" * (k % 5) for k in range(40)),
    "".join("国" * k + "\r" + "a" * 9 + "\n" for k in range(12)),
    # U+FFFF, which the vector copy of a four-byte str sets apart as it
    # does the code points beyond it
    "中\uffff国\n𠀀" * 30 + "\uffff",
    # U+FFFF at every place of a group in a two-byte str of CR LF text,
    # where it is an ordinary character as any other
    "\r\n".join("a" * k + "\uffff" for k in range(20)),
    # twice as many UTF-16 units as code points
    "𠀀\n" * 5000 + "\n" * 300,
    # results that grow much faster, or much slower, after the first batch
    # than in it (the result str made larger, or cut well short)
    "a\n" * 40000 + "中国人民" * 30000 + "\n",
    "中国人民\n" * 20000 + "a\n" * 200000,
]


@pytest.mark.parametrize("text", EDGE_TEXTS, ids=range(len(EDGE_TEXTS)))
def test_edge_texts_equal_command(text):
    pinyin = tolvipinyin.Pinyin(SHIPPED_DICT)
    for layout in LAYOUTS:
        for form in FORMS:
            expected = run_command(text.encode("utf-8"), layout, form)
            # Equal as str too: a str of a wider kind than its characters
            # need compares unequal to the same text.
            assert pinyin.convert(text, layout, form) == expected.decode("utf-8"), (layout, form)
            assert pinyin.convert(text.encode("utf-8"), layout, form) == expected


def test_default_dictionary_and_environment(small_dict, monkeypatch):
    monkeypatch.delenv("TOLVIPINYIN_DICT", raising=False)
    assert tolvipinyin.default_dict_dir() == SHIPPED_DICT
    text = "我们是中国人。"
    shipped = run_command(text.encode("utf-8"))
    fixture = run_command(text.encode("utf-8"), dict_dir=small_dict)
    assert shipped != fixture
    assert tolvipinyin.convert(text).encode("utf-8") == shipped
    monkeypatch.setenv("TOLVIPINYIN_DICT", small_dict)
    pinyin = tolvipinyin.Pinyin()
    assert pinyin.dict_dir == small_dict
    assert pinyin.convert(text).encode("utf-8") == fixture
    # The per-thread instance follows the variable too.
    assert tolvipinyin.convert(text).encode("utf-8") == fixture
    assert tolvipinyin.Pinyin(dict_dir=SHIPPED_DICT).dict_dir == SHIPPED_DICT


def test_change_text_gives_engine_result_and_text_effect(small_dict):
    pinyin = tolvipinyin.Pinyin(small_dict)
    cases = [
        # (flag0, flag1, result, text after)
        (0, 2, "zhōngguó ", "中国\0\0"),
        (1, 2, "zhōng guó ", "中国\0\0"),
        (1, 1, "中zhōng国guó", ""),
        (0, 1, "中国zhōngguó", ""),
        (2, 0, None, "中国"),
        (0, 3, None, "中国"),
    ]
    for flag0, flag1, result, after in cases:
        assert pinyin.change_text("中国", flag0, flag1) == (result, after), (flag0, flag1)


def test_change_text_keeps_lone_surrogates():
    pinyin = tolvipinyin.Pinyin(SHIPPED_DICT)
    result, after = pinyin.change_text("a\ud800b", 2, 2)
    assert result is None and after == "a\ud800b"


def test_char_num_follows_engine_rule():
    pinyin = tolvipinyin.Pinyin(SHIPPED_DICT)
    assert pinyin.char_num == 75
    pinyin.char_num = 30
    assert pinyin.char_num == 30
    pinyin.char_num = 10  # ignored, as in the engine
    assert pinyin.char_num == 30
    pinyin.convert("中国", "annotated", width=40)
    assert pinyin.char_num == 40


@pytest.mark.parametrize("call,error,words", [
    (lambda p: p.convert(12), TypeError, "text must be str or bytes"),
    (lambda p: p.convert(None), TypeError, "text must be str or bytes"),
    (lambda p: p.convert("a", layout="table"), ValueError, "unknown layout 'table'"),
    (lambda p: p.convert("a", form="letters"), ValueError, "unknown form 'letters'"),
    (lambda p: p.convert("a", layout=2), TypeError, ""),
    (lambda p: p.convert("a", width="75"), TypeError, "width must be an int"),
    (lambda p: p.convert("a", width=10), ValueError, "width must be from 11 to 32767"),
    (lambda p: p.convert("a", width=2 ** 70), ValueError, "width must be from 11"),
    (lambda p: p.convert(b"ok\n\xff\xfe\n"), ValueError, "line 2"),
    (lambda p: p.convert("a\ud800b"), ValueError, "lone surrogate U\\+D800 at index 1"),
    (lambda p: p.convert("𠀀中\udfff"), ValueError, "lone surrogate U\\+DFFF at index 2"),
    (lambda p: p.change_text(b"a", 0, 2), TypeError, "text must be str"),
    (lambda p: p.change_text("a", 256, 2), ValueError, "flag0 must be from 0 to 255"),
    (lambda p: p.change_text("a", 0, 1.0), TypeError, "flag1 must be an int"),
    (lambda p: setattr(p, "char_num", "wide"), TypeError, "char_num must be an int"),
])
def test_argument_errors(call, error, words):
    pinyin = tolvipinyin.Pinyin(SHIPPED_DICT)
    with pytest.raises(error, match=words):
        call(pinyin)
    assert pinyin.convert("中国") == "zhōngguó "  # the instance is still usable


def test_convert_file_equals_command(tmp_path):
    source = tmp_path / "in.txt"
    target = tmp_path / "out.txt"
    data = sample("\r\n").encode("utf-8") * 50
    source.write_bytes(data)
    pinyin = tolvipinyin.Pinyin(SHIPPED_DICT)
    pinyin.convert_file(source, target, "annotated", "syllable", 33)
    assert target.read_bytes() == run_command(data, "annotated", "syllable", 33)
    with pytest.raises(OSError, match="missing.txt"):
        pinyin.convert_file(tmp_path / "missing.txt", target)


def test_instance_pickles_as_its_dictionary_and_width(small_dict):
    pinyin = tolvipinyin.Pinyin(small_dict)
    pinyin.char_num = 33
    copy = pickle.loads(pickle.dumps(pinyin))
    assert isinstance(copy, tolvipinyin.Pinyin)
    assert (copy.dict_dir, copy.char_num) == (small_dict, 33)
    assert copy.convert("中国人") == "zhōngguórén "

"""Word lists layered over the dictionary: the same readings as the
tolvipinyin command's --words, faults named by list and line, and the lists
kept through pickling."""

import os
import pickle

import pytest

import tolvipinyin
from conftest import FORMS, LAYOUTS, SHIPPED_DICT, run_command

TEXT = "中华人民共和国成立了。\n长城很长，银行在中华路。\n我的朋友叫张小明。\n"


def write_list(folder, name, lines):
    path = os.path.join(str(folder), name)
    with open(path, "w", encoding="utf-8", newline="\n") as file:
        file.write("\n".join(lines) + "\n")
    return path


# Lists as a person writes them: a word the dictionary has, given another
# reading; a character's default reading; a new word; tone numbers; a later
# list overriding an earlier one (and a later line of one list an earlier
# line); comments and blank lines.
LISTS = {
    "one word": [["中华 zhōng huà"]],
    "character and new word": [["长 zhǎng", "# names", "", "张小明 zhang1 xiao3 ming2"]],
    "later list wins": [["银行 yín xíng", "中华 zhōng huà"], ["银行 yin2 hang2", "长城 cháng chéng"]],
    "later line wins": [["朋友 pèng yǒu", "朋友 peng3 you4"]],
}


@pytest.mark.parametrize("name", LISTS)
def test_layered_lists_equal_command(tmp_path, name):
    paths = [write_list(tmp_path, f"list{i}.txt", lines) for i, lines in enumerate(LISTS[name])]
    pinyin = tolvipinyin.Pinyin(SHIPPED_DICT, words=paths)
    assert pinyin.words == tuple(paths)
    plain = tolvipinyin.Pinyin(SHIPPED_DICT)
    changed = False
    for layout in LAYOUTS:
        for form in FORMS:
            expected = run_command(TEXT.encode("utf-8"), layout, form, words=paths)
            result = pinyin.convert(TEXT, layout, form)
            assert result == expected.decode("utf-8"), (layout, form)
            changed |= result != plain.convert(TEXT, layout, form)
    assert changed  # the lists took effect


@pytest.mark.parametrize("lines,line,message", [
    (["中华 zhōng huà", "中华 zhōng"], 2, "1 syllable for 2 characters"),
    (["# fine", "长城 cháng chéng", "", "人民 rén qq"], 4, "syllable 2"),
    (["中华"], 1, "no reading"),
])
def test_faulty_list_names_file_and_line(tmp_path, lines, line, message):
    good = write_list(tmp_path, "good.txt", ["中华 zhōng huà"])
    bad = write_list(tmp_path, "bad.txt", lines)
    with pytest.raises(tolvipinyin.DictionaryError, match=message) as caught:
        tolvipinyin.Pinyin(SHIPPED_DICT, words=[good, bad])
    assert (caught.value.file, caught.value.line) == (bad, line)
    assert isinstance(caught.value, ValueError)


def test_missing_list_names_the_file(tmp_path):
    missing = str(tmp_path / "none.txt")
    with pytest.raises(tolvipinyin.DictionaryError) as caught:
        tolvipinyin.Pinyin(SHIPPED_DICT, words=[missing])
    assert caught.value.file == missing
    assert isinstance(caught.value, OSError)


@pytest.mark.parametrize("words,message", [
    ("names.txt", "not one path"),
    (b"names.txt", "not one path"),
    ([1], "each of words must be a str or path, not int"),
    (3, "not int"),
])
def test_words_argument_types(words, message):
    with pytest.raises(TypeError, match=message):
        tolvipinyin.Pinyin(SHIPPED_DICT, words=words)


def test_pickling_keeps_the_lists(tmp_path):
    path = write_list(tmp_path, "names.txt", ["中华 zhōng huà"])
    pinyin = tolvipinyin.Pinyin(SHIPPED_DICT, words=[tmp_path / "names.txt"])
    pinyin.char_num = 20
    copy = pickle.loads(pickle.dumps(pinyin))
    assert (copy.dict_dir, copy.words, copy.char_num) == (SHIPPED_DICT, (path,), 20)
    assert copy.convert(TEXT, "annotated") == pinyin.convert(TEXT, "annotated")
    assert copy.convert("中华\n") == "zhōnghuà \n"

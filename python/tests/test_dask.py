"""Sharded conversion on Dask writes, for every shard, exactly what the
tolvipinyin command writes for it."""

import os

import dask.bag
import pytest
from distributed import Client, LocalCluster

import tolvipinyin
import tolvipinyin.dask as tdask
from conftest import run_command
from test_convert import SAMPLE_LINES


def _shards(folder):
    """Generated shards: LF and CR LF text, repeated lines, an empty shard, a
    shard without a final line break, one long enough for several of the
    command's batches."""
    os.makedirs(folder)
    shards = {}
    for i in range(7):
        lines = [SAMPLE_LINES[(i + k) % len(SAMPLE_LINES)] + f"第{k}节" for k in range(3 + i * 4)]
        text = ("\r\n" if i % 2 else "\n").join(lines)
        if i != 3:
            text += "\r\n" if i % 2 else "\n"
        shards[f"part-{i:02d}.txt"] = text.encode("utf-8")
    shards["empty.txt"] = b""
    shards["large.txt"] = ("\n".join(SAMPLE_LINES) + "\n").encode("utf-8") * 3000
    for name, data in shards.items():
        with open(os.path.join(folder, name), "wb") as file:
            file.write(data)
    return shards


def _instance_count():
    """Pinyin instances the Dask helper holds in this worker process."""
    import tolvipinyin.dask as helper
    return sum(len(idle) for idle in helper._instances._idle.values())


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as dask_client:
        yield dask_client


@pytest.mark.parametrize("layout,form,width", [
    ("readings", "word", 75),
    ("annotated", "syllable", 24),
    ("inline", "word", 75),
])
def test_convert_folder_on_local_cluster_equals_command(client, tmp_path, layout, form, width):
    src, dst = str(tmp_path / "src"), str(tmp_path / "dst")
    shards = _shards(src)
    written = tdask.convert_folder(src, dst, client=client, layout=layout, form=form, width=width)
    assert written == [os.path.join(dst, name) for name in sorted(shards)]
    assert sorted(os.listdir(dst)) == sorted(shards)
    # One instance per single-threaded worker process, however many shards
    # it converted.
    counts = client.run(_instance_count)
    assert len(counts) == 2 and all(count <= 1 for count in counts.values())
    assert sum(counts.values()) >= 1
    for name, data in shards.items():
        with open(os.path.join(dst, name), "rb") as file:
            assert file.read() == run_command(data, layout, form, width), name


def test_convert_bag_on_local_cluster_equals_command(client, tmp_path):
    src = str(tmp_path / "src")
    shards = _shards(src)
    names = sorted(shards)
    # One partition per file; "\n" as the delimiter keeps CR LF in the lines.
    bag = dask.bag.read_text([os.path.join(src, name) for name in names],
                             encoding="utf-8", linedelimiter="\n")
    converted = tdask.convert_bag(bag, layout="annotated", width=30)
    partitions = client.compute(converted.map_partitions(lambda lines: ["".join(lines)])).result()
    assert len(partitions) == len(names)
    for name, text in zip(names, partitions):
        assert text.encode("utf-8") == run_command(shards[name], "annotated", width=30), name


def test_worker_errors_reach_the_caller(client, tmp_path):
    src, dst = tmp_path / "src", tmp_path / "dst"
    src.mkdir()
    (src / "good.txt").write_bytes("中国\n".encode("utf-8"))
    (src / "bad.txt").write_bytes(b"ok\n\xc3\x28\n")
    with pytest.raises(ValueError, match="bad.txt"):
        tdask.convert_folder(src, dst, client=client)
    with pytest.raises(tolvipinyin.DictionaryError, match="Char.lib") as caught:
        tdask.convert_folder(src, dst, client=client, dict_dir=str(tmp_path / "nowhere"))
    assert caught.value.file == str(tmp_path / "nowhere" / "Char.lib")
    # Options are checked before any work is sent.
    with pytest.raises(ValueError, match="unknown layout"):
        tdask.convert_folder(src, dst, client=client, layout="table")
    with pytest.raises(ValueError, match="dst_dir is src_dir"):
        tdask.convert_folder(src, src, client=client)


def test_convert_folder_without_cluster(tmp_path):
    src, dst = str(tmp_path / "src"), str(tmp_path / "out" / "dst")
    shards = _shards(src)
    tdask.convert_folder(src, dst, form="syllable")
    for name, data in shards.items():
        with open(os.path.join(dst, name), "rb") as file:
            assert file.read() == run_command(data, form="syllable"), name


def test_word_lists_reach_the_workers(client, tmp_path):
    src, dst = str(tmp_path / "src"), str(tmp_path / "dst")
    shards = _shards(src)
    names = tmp_path / "names.txt"
    names.write_text("中华 zhōng huà\n银行 yin2 xing2\n", encoding="utf-8")
    with pytest.raises(TypeError, match="not one path"):
        tdask.convert_folder(src, dst, client=client, words=str(names))
    tdask.convert_folder(src, dst, client=client, layout="inline", words=[names])
    for name, data in shards.items():
        with open(os.path.join(dst, name), "rb") as file:
            assert file.read() == run_command(data, "inline", words=[str(names)]), name
    bag = dask.bag.from_sequence(["银行\n", "中华\n"], npartitions=1)
    assert tdask.convert_bag(bag, words=[names]).compute(scheduler=client.get) == \
        ["yínxíng \n", "zhōnghuà \n"]

"""Conversions on several threads give what one thread gives."""

import threading
from concurrent.futures import ThreadPoolExecutor

import tolvipinyin
from conftest import FORMS, LAYOUTS, SHIPPED_DICT
from test_convert import sample

JOBS = [(layout, form, width) for layout in LAYOUTS for form in FORMS for width in (11, 75)]


def _texts():
    # Different texts per job, so that a result handed to the wrong caller
    # shows.
    return [sample("\n" if i % 2 else "\r\n") * (1 + i % 5) + f"第{i}行\n"
            for i in range(len(JOBS))]


def test_four_threads_with_their_own_instances_equal_one():
    texts = _texts()
    single = tolvipinyin.Pinyin(SHIPPED_DICT)
    expected = [single.convert(text, *job) for text, job in zip(texts, JOBS)]
    start = threading.Barrier(4)

    def worker(offset):
        start.wait()
        # Each thread walks the jobs in its own order, so that the
        # per-thread instances change layouts at different moments.
        order = list(range(len(JOBS)))[offset:] + list(range(len(JOBS)))[:offset]
        return {i: tolvipinyin.convert(texts[i], *JOBS[i]) for i in order * 3}

    with ThreadPoolExecutor(4) as pool:
        results = list(pool.map(worker, (0, 3, 6, 9)))
    for result in results:
        assert [result[i] for i in range(len(JOBS))] == expected


def test_four_threads_sharing_one_instance_equal_one():
    texts = _texts()
    shared = tolvipinyin.Pinyin(SHIPPED_DICT)
    expected = [shared.convert(text, *job) for text, job in zip(texts, JOBS)]

    def call(i):
        return shared.convert(texts[i % len(JOBS)], *JOBS[i % len(JOBS)])

    with ThreadPoolExecutor(4) as pool:
        results = list(pool.map(call, range(len(JOBS) * 8)))
    assert results == expected * 8

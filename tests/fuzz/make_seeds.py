#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the program's own assets.

    tests/fuzz/make_seeds.py

The picture records and window descriptions are copied as they are; beside
them go hand-made records whose headers are wrong in each way a reader must
survive (sizes that are huge, negative or zero, depths the reader does not
know, colour tables beyond 256 entries, compression, records cut short in
the colour table or in the rows), a few broken descriptions, and UTF-8
samples with each kind of malformed sequence. Run it again after an asset
changes; the corpora are small and kept in the repository.
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
CORPUS = HERE / "corpus"

HEADER_SIZE = 40
CLASS_NAME = b"TDIB"


def record(width, height, bpp, colours_used=0, compression=0, header_size=HEADER_SIZE,
           table=None, rows=None, name=CLASS_NAME):
    """A picture record; the table and rows are filled in unless given."""
    header = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bpp, compression, 0, 0,
                         0, colours_used, 0)
    if table is None:
        count = colours_used or (1 << bpp if bpp <= 8 else 0)
        count = min(count, 300)
        table = bytes(4 * count)
    if rows is None:
        row_bytes = ((max(width, 0) * bpp + 31) // 32) * 4
        rows = bytes(min(row_bytes * abs(height), 1 << 16))
    return bytes([len(name)]) + name + header + table + rows


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def picture_records():
    for path in sorted((ROOT / "assets" / "pictures").glob("*.rec")):
        write("fuzz-picture-record", path.name, path.read_bytes())
    a = (ROOT / "assets" / "pictures" / "a.rec").read_bytes()
    bad = {
        "small-ok-1bit": record(3, 2, 1),
        "small-ok-8bit-top-down": record(2, -2, 8),
        "small-ok-24bit": record(2, 2, 24),
        "huge-width": record(0x7FFFFFFF, 1, 24, rows=b""),
        "huge-height": record(1, 0x7FFFFFFF, 1, rows=b""),
        "huge-both": record(0x10000, 0x10000, 8, rows=b""),
        "negative-width": record(-5, 4, 8),
        "most-negative-height": record(4, -0x80000000, 8, rows=b""),
        "zero-width": record(0, 4, 8),
        "zero-height": record(4, 0, 8),
        "depth-4": record(4, 4, 4),
        "depth-16": record(4, 4, 16),
        "depth-32": record(4, 4, 32),
        "depth-0": record(4, 4, 0),
        "colours-257": record(4, 4, 8, colours_used=257),
        "colours-max": record(4, 4, 8, colours_used=0xFFFFFFFF, table=b""),
        "compression-rle8": record(4, 4, 8, compression=1),
        "compression-bitfields": record(4, 4, 24, compression=3),
        "header-size-12": record(4, 4, 8, header_size=12),
        "header-size-124": record(4, 4, 8, header_size=124),
        "class-name-other": record(4, 4, 8, name=b"TBitmap"),
        "class-name-long": bytes([255]) + b"T" * 10,
        "empty": b"",
        "truncated-header": a[:20],
        "truncated-table": a[:5 + 40 + 3],
        "truncated-rows": a[:-1],
        "truncated-one-row": a[:len(a) - 16 * 10],
        "short-table-index": record(8, 1, 8, colours_used=2, rows=bytes(range(8))),
    }
    for name, data in bad.items():
        write("fuzz-picture-record", name, data)


def form_descriptions():
    for path in sorted((ROOT / "assets" / "forms").glob("*.form")):
        write("fuzz-form-description", path.name, path.read_bytes())
    bad = {
        "empty": b"",
        "no-end": b"object A: TA\n  Left = 1\n",
        "text-after-end": b"object A: TA\nend\nend\n",
        "unterminated-string": b"object A: TA\n  Caption = 'abc\nend\n",
        "quoted-quote": b"object A: TA\n  Caption = 'l''aide'\nend\n",
        "number-limits": b"object A: TA\n  A = -2147483648\n  B = 4294967295\n  C = 0xFFFFFFFF\n"
                         b"  D = -2147483649\n  E = 99999999999999999999999\nend\n",
        "set-unterminated": b"object A: TA\n  Options = [doCenter, doWaitVBlank\nend\n",
        "deep": b"object A: TA\n" * 20 + b"end\n" * 20,
        "asset": b"object A: TA\n  Picture.Data = file 'a.rec'\nend\n",
        "wrong-kinds": b"object A: TA\n  Left = 'x'\n  Visible = 3\n  Color = clPurple\nend\n",
        "nul-bytes": b"object A: TA\n  Caption = '\x00'\x00\nend\n",
    }
    for name, data in bad.items():
        write("fuzz-form-description", name, data)


def utf8_samples():
    samples = {
        "french": "touche F1 : aide \u2014 \u00e9\u00e8\u00e0\u00e7\u00f4 \u00ab \u00bb".encode(),
        "four-byte": "\U0001F600\U0010FFFF".encode(),
        "overlong": b"\xc0\xaf\xe0\x80\xaf\xf0\x80\x80\xaf",
        "surrogates": b"\xed\xa0\x80\xed\xbf\xbf",
        "beyond-unicode": b"\xf4\x90\x80\x80\xf5\x80\x80\x80\xff",
        "stray-continuations": b"\x80\xbf\x80a",
        "cut-short": b"a\xe2\x82",
        "cut-short-four": b"\xf0\x9f\x98",
    }
    for name, data in samples.items():
        write("fuzz-utf8", name, data)


if __name__ == "__main__":
    picture_records()
    form_descriptions()
    utf8_samples()

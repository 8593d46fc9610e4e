#!/usr/bin/env python3
"""Writes the seed folders of the fuzz targets.

Usage: make_seeds.py <corpus folder> <seed folder> [<fuzz_seed_maker program>]

From every movie of the corpus (plain or zlib): its tag stream for the stream target, and the
bodies of the tag kinds each record target reads, behind the option bytes that target expects.
The device image seeds come from the seed maker, which encodes small images with the library's
own encoders, and so do the call sequences of the document call target. That target also runs
its calls on one small movie of the corpus, which goes beside the seed folders as
document_calls.swf (fuzz/run_targets.sh hands it over).
"""

import hashlib
import pathlib
import struct
import subprocess
import sys
import zlib

MAX_MOVIE = 1 << 20
MAX_SEED = 64 << 10
PER_KIND = 24
# Action blocks differ far more from movie to movie than other bodies.
PER_KIND_OF = {"decompiler": 400, "action_optimizer": 400}
# A small movie whose video stream is placed over four frames, a character of its own kind to
# merge, remove and place.
CALLS_MOVIE = "swf-tags/DefineVideoStream.swf"
# Whole movies run slowly through the document target: a sample of the corpus is enough.
MOVIES_PER_FOLDER = 60

SHAPES = {2: 0, 22: 1, 32: 2, 83: 3, 46: 4, 84: 5}
BITMAPS = {6: 0, 21: 1, 35: 2, 20: 3, 36: 4}
ACTIONS = {12: 0, 59: 2}  # DoInitAction starts with the sprite id


def tag_stream(raw):
    """The frame count and the tag records of a movie, or None."""
    if len(raw) < 9 or raw[1:3] != b"WS":
        return None
    if raw[0:1] == b"C":
        try:
            body = zlib.decompressobj().decompress(raw[8:], MAX_MOVIE)
        except zlib.error:
            return None
    elif raw[0:1] == b"F":
        body = raw[8:]
    else:
        return None
    rect_bits = 5 + 4 * (body[0] >> 3) if body else 5
    start = (rect_bits + 7) // 8 + 4
    if start > len(body):
        return None
    return struct.unpack_from("<H", body, start - 2)[0], body[start:]


def records(stream, depth=0):
    """(code, body) of every record, descending into sprites."""
    at = 0
    while at + 2 <= len(stream):
        word = struct.unpack_from("<H", stream, at)[0]
        code, length = word >> 6, word & 0x3F
        at += 2
        if length == 0x3F:
            if at + 4 > len(stream):
                return
            length = struct.unpack_from("<I", stream, at)[0]
            at += 4
        body = stream[at:at + length]
        at += length
        yield code, body
        if code == 39 and depth < 4:
            yield from records(body[4:], depth + 1)
        if code == 0:
            return


class Seeds:
    def __init__(self, root):
        self.root = pathlib.Path(root)
        self.counts = {}

    def add(self, target, data, kind=None):
        if len(data) > MAX_SEED:
            return
        key = (target, kind)
        if kind is not None and self.counts.get(key, 0) >= PER_KIND_OF.get(target, PER_KIND):
            return
        folder = self.root / target
        folder.mkdir(parents=True, exist_ok=True)
        (folder / hashlib.sha1(data).hexdigest()).write_bytes(data)
        self.counts[key] = self.counts.get(key, 0) + 1


def pool_strings(block):
    """The ConstantPool strings of an action block's top level, each once, in order met."""
    strings, at = [], 0
    while at < len(block):
        code = block[at]
        if code < 0x80:
            at += 1
            continue
        if at + 3 > len(block):
            break
        end = at + 3 + struct.unpack_from("<H", block, at + 1)[0]
        if code == 0x88 and end <= len(block):
            for text in block[at + 5:end].split(b"\0")[:-1]:
                if text not in strings:
                    strings.append(text)
        at = end
    return strings


def optimizer_seed(block, options):
    """Options byte, the block's own strings as the movie-wide table, then the block."""
    table = pool_strings(block)[:255]
    return bytes([options, len(table)]) + b"".join(t + b"\0" for t in table) + block


def add_record_seeds(seeds, code, body):
    # Parser option bytes: mode 3 with and without an id offset, SWF version 8.
    for options in (b"\x02\x08", b"\x0a\x08"):
        seeds.add("parser_tag", options + struct.pack("<H", code) + body, code)
    if code in SHAPES:
        seeds.add("records_shapes", bytes([SHAPES[code] | 8]) + b"\x02\x08" + body, code)
    if code in BITMAPS:
        seeds.add("image_converter", bytes([BITMAPS[code]]) + (b"\0\0" if code == 6 else b"") + body, code)
    if code == 21:  # DefineBitsJPEG2: its JPEG data is a JPEG file
        seeds.add("bitmap_file", b"\x02" + body[2:], code)
    if code == 8:  # JPEGTables, for DefineBits seeds of their own
        seeds.jpeg_tables = body
    if code in ACTIONS:
        seeds.add("decompiler", b"\x00" + body[ACTIONS[code]:], code)
        for options in (0x01, 0x06):
            seeds.add("action_optimizer", optimizer_seed(body[ACTIONS[code]:], options), code)
    if code == 77:
        seeds.add("metadata_text", b"\xff\xff" + body.rstrip(b"\0"), code)
    if code in (14, 514):
        seeds.add("sound_define", bytes([code == 514]) + body, code)
        if code == 14 and len(body) > 7:
            add_sound_data_seeds(seeds, body)
    if code == 19:
        seeds.add("sound_mp3", b"\x0c" + body[4:], code)


def add_sound_data_seeds(seeds, body):
    flags = body[2]
    data = body[7:]
    sound_format, stereo, wide = flags >> 4, flags & 1, (flags >> 1) & 1
    if sound_format == 1:
        seeds.add("sound_adpcm", bytes([stereo]) + b"\0\0" + data, "adpcm")
    elif sound_format == 2:
        seeds.add("sound_mp3", b"\x0c" + data[2:], "mp3")
    elif sound_format in (0, 3):
        rate = (5512, 11025, 22050, 44100)[(flags >> 2) & 3]
        seeds.add("sound_wav", wave_file(data, rate, 1 + stereo, 16 if wide else 8), "wav")


# Descriptions as the document writes them, with line feeds and with character references.
METADATA_TEXTS = [
    b"<rdf:RDF><rdf:Description><dc:title>App</dc:title><dc:description>[project]\nP\n"
    b"[author]\nA\nB\n[model]\nM\n[application]\nApp : 1.2.3 @20091217-1005\n[modules]\n"
    b"core : 2.0.1\nui = 3.10</dc:description></rdf:Description></rdf:RDF>",
    b"<dc:description>[project]&#xA;P&#xA;[application]&#xA;App @20091217-1005&#xA;"
    b"[modules]&#xA;a : 1.2.3.4&#xA;b : -7</dc:description>",
    b"[application]\nApp-2 : 2009-12\n[modules]\nx:1\n",
]


def wave_file(samples, rate, channels, bits):
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits)
    chunks = b"WAVEfmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(chunks)) + chunks


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    corpus, root = pathlib.Path(sys.argv[1]), sys.argv[2]
    seeds = Seeds(root)
    seeds.jpeg_tables = b""
    movies_of = {}
    for path in sorted(corpus.rglob("*.swf")):
        raw = path.read_bytes()
        if len(raw) > MAX_MOVIE:
            continue
        movies_of[path.parent] = movies_of.get(path.parent, 0) + 1
        if movies_of[path.parent] <= MOVIES_PER_FOLDER:
            seeds.add("document_open_write", raw)
        parsed = tag_stream(raw)
        if parsed is None:
            continue
        frame_count, stream = parsed
        for options in (b"\x02\x08", b"\x0e\x08", b"\x2a\x08"):
            seeds.add("parser_stream", options + struct.pack("<H", frame_count) + stream)
        seeds.jpeg_tables = b""
        for code, body in records(stream):
            add_record_seeds(seeds, code, body)
            if code == 6 and seeds.jpeg_tables:
                table = seeds.jpeg_tables
                seeds.add("image_converter", b"\x00" + struct.pack("<H", len(table)) + table + body, "bits+tables")
    # The WAV, ADPCM and MP3 targets also start from small hand-made inputs.
    seeds.add("sound_wav", wave_file(bytes(range(256)) * 4, 11025, 2, 16))
    seeds.add("sound_wav", wave_file(bytes(range(200)), 5512, 1, 8))
    seeds.add("sound_adpcm", b"\x00\x10\x00" + bytes(range(0, 256, 3)))
    for text in METADATA_TEXTS:
        seeds.add("metadata_text", b"\xff\xff" + text)
    seeds.add("metadata_text", b"\x08\x00" + b"20091217-1005")
    sounds = pathlib.Path(__file__).resolve().parent.parent / "movielib/media/sounds/tests/data"
    for mp3 in sorted(sounds.glob("*.mp3")):
        seeds.add("sound_mp3", b"\x0c" + mp3.read_bytes())
    images = pathlib.Path(__file__).resolve().parent.parent / "movielib/media/images/tests/data"
    for image in sorted(images.glob("*.[jp][pn]g")):
        for options in (b"\x02", b"\x03"):
            seeds.add("bitmap_file", options + image.read_bytes())
    calls_movie = corpus / CALLS_MOVIE
    if calls_movie.is_file():
        (pathlib.Path(root) / "document_calls.swf").write_bytes(calls_movie.read_bytes())
    if len(sys.argv) == 4:
        subprocess.run([sys.argv[3], root], check=True)
    for target in sorted(p.name for p in pathlib.Path(root).iterdir() if p.is_dir()):
        print(f"{target}: {len(list((pathlib.Path(root) / target).iterdir()))} seeds")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the archive fixtures of the archive tests into the folder given as the argument.

expected/       the tree every good archive unpacks to (modes included)
good-*.zip      that tree with one zip method each (Deflate64 made by 7-Zip)
good*.tar.gz    that tree as gzip-compressed tar
bad-*           archives that must fail, or unpack with entries skipped
"""
import bz2
import gzip
import io
import lzma
import os
import random
import shutil
import struct
import subprocess
import sys
import tarfile
import zlib

out = sys.argv[1]
shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)

rng = random.Random(20240)
noise = bytes(rng.getrandbits(8) for _ in range(56000))
# Matches 40,000 and 55,000 bytes back (Deflate64's distance codes 30 and 31) and a run longer
# than deflate's 258-byte match (Deflate64's length code 285 with 16 extra bits).
modules = noise[:40000] + noise[:40000] + b"\0" * 100000 + noise + noise[:6000] + b"tail"
# Long enough that 7-Zip compresses it instead of storing it.
java = b"#!/bin/sh\n" + b"".join(b"echo line %d\n" % i for i in range(400))

# (name, content or None for a folder, mode)
TREE = [
    ("runtime/", None, 0o755),
    ("runtime/bin/", None, 0o755),
    ("runtime/bin/java", java, 0o755),
    ("runtime/lib/", None, 0o755),
    ("runtime/lib/modules", modules, 0o644),
    ("runtime/release", b'JAVA_VERSION="17.0.15"\n', 0o644),
    ("runtime/empty/", None, 0o755),
]


def write_tree(root):
    for name, data, mode in TREE:
        path = os.path.join(root, name)
        if data is None:
            os.makedirs(path, exist_ok=True)
        else:
            with open(path, "wb") as f:
                f.write(data)
        os.chmod(path, mode)


write_tree(os.path.join(out, "expected"))


def lzma_zip(data):
    props = lzma._encode_filter_properties({"id": lzma.FILTER_LZMA1})
    filters = [lzma._decode_filter_properties(lzma.FILTER_LZMA1, props)]
    c = lzma.LZMACompressor(lzma.FORMAT_RAW, filters=filters)
    return struct.pack("<BBH", 9, 4, len(props)) + props + c.compress(data) + c.flush()


def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def zstd(data):
    return subprocess.run(["zstd", "-q", "-c"], input=data, capture_output=True, check=True).stdout


METHODS = {
    "stored": (0, lambda d: d),
    "deflate": (8, deflate),
    "bzip2": (12, bz2.compress),
    "lzma": (14, lzma_zip),
    "zstd": (93, zstd),
    "xz": (95, lambda d: lzma.compress(d, format=lzma.FORMAT_XZ)),
}


def zip_bytes(entries, zip64=False):
    """entries: dicts with name (bytes or str), data, mode, method; optional crc, size, flags,
    comp (compressed bytes as they are)."""
    body = b""
    central = b""
    for e in entries:
        name = e["name"].encode() if isinstance(e["name"], str) else e["name"]
        data = e.get("data") or b""
        method = e.get("method", 0)
        comp = e["comp"] if "comp" in e else METHODS_BY_ID[method](data)
        crc = e.get("crc", zlib.crc32(data) & 0xFFFFFFFF)
        size = e.get("size", len(data))
        flags = e.get("flags", 0x02 if method == 14 else 0)
        offset = len(body)
        if zip64:
            local_extra = struct.pack("<HHQQ", 1, 16, size, len(comp))
            body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, flags, method, 0, 0x21, crc,
                                0xFFFFFFFF, 0xFFFFFFFF, len(name), len(local_extra))
            body += name + local_extra + comp
            extra = struct.pack("<HHQQQ", 1, 24, size, len(comp), offset)
            sizes = (0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)
        else:
            body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, 0, 0x21, crc,
                                len(comp), size, len(name), 0)
            body += name + comp
            extra = b""
            sizes = (len(comp), size, offset)
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, (3 << 8) | 63, 45, flags,
                               method, 0, 0x21, crc, sizes[0], sizes[1], len(name), len(extra),
                               0, 0, 0, e.get("mode", 0o100644) << 16, sizes[2])
        central += name + extra
    tail = b""
    count = len(entries)
    if zip64:
        zip64_end = len(body) + len(central)
        tail += struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, count, count,
                            len(central), len(body))
        tail += struct.pack("<IIQI", 0x07064B50, 0, zip64_end, 1)
        tail += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF,
                            0xFFFFFFFF, 0)
    else:
        tail += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central),
                            len(body), 0)
    return body + central + tail


METHODS_BY_ID = {m: f for m, f in METHODS.values()}


def tree_entries(method):
    return [{"name": n, "data": d, "method": 0 if d is None else method,
             "mode": (0o040000 if d is None else 0o100000) | m} for n, d, m in TREE]


def save(name, content):
    with open(os.path.join(out, name), "wb") as f:
        f.write(content)


for label, (method, _) in METHODS.items():
    save(f"good-{label}.zip", zip_bytes(tree_entries(method)))
save("good-zip64.zip", zip_bytes(tree_entries(8), zip64=True))

# Deflate64 as 7-Zip writes it, from the tree on disk.
src = os.path.join(out, "expected")
subprocess.run(["7z", "a", "-tzip", "-mm=Deflate64", "-mx=9", os.path.abspath(os.path.join(out, "good-deflate64.zip")), "runtime"],
               cwd=src, check=True, capture_output=True)


def tar_gz(members, prefix="", split=False):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.PAX_FORMAT) as t:
        for info, data in members:
            info.name = prefix + info.name
            t.addfile(info, io.BytesIO(data) if data is not None else None)
    tar = raw.getvalue()
    if split:
        half = len(tar) // 2
        return gzip.compress(tar[:half], mtime=0) + gzip.compress(tar[half:], mtime=0)
    return gzip.compress(tar, mtime=0)


def tar_member(name, data=None, mode=0o644, kind=tarfile.REGTYPE, link=""):
    info = tarfile.TarInfo(name.rstrip("/"))
    info.mode = mode
    info.type = tarfile.DIRTYPE if data is None and kind == tarfile.REGTYPE else kind
    info.linkname = link
    if data is not None:
        info.size = len(data)
    return info, data


def tree_members():
    return [tar_member(n, d, m) for n, d, m in TREE]


save("good.tar.gz", tar_gz(tree_members()))
save("good-dot-prefix.tar.gz", tar_gz(tree_members(), prefix="./"))
save("good-two-members.tar.gz", tar_gz(tree_members(), split=True))

# Bad zips.
file_entry = {"name": "ok.txt", "data": b"fine\n", "method": 8}
for label, name in [("dotdot", "../evil.txt"), ("dotdot-inner", "runtime/../../evil.txt"),
                    ("absolute", "/tmp/quorvane-evil.txt"), ("drive", "C:/evil.txt"),
                    ("backslash", "runtime\\bin\\java")]:
    save(f"bad-{label}.zip",
         zip_bytes([file_entry, {"name": name, "data": b"evil\n", "method": 8}]))
save("bad-crc.zip", zip_bytes([{"name": "ok.txt", "data": b"fine\n", "crc": 0x12345678}]))
save("bad-crc-deflate.zip",
     zip_bytes([{"name": "ok.txt", "data": modules, "method": 8, "crc": 0x12345678}]))
save("bad-size.zip", zip_bytes([{"name": "ok.txt", "data": b"fine\n", "size": 100}]))
save("bad-encrypted.zip", zip_bytes([{"name": "ok.txt", "data": b"fine\n", "flags": 1}]))
save("bomb-deflate.zip", zip_bytes([{"name": "zeros", "data": b"\0" * (3 << 20), "method": 8}]))
# Declares 1,000 bytes but unpacks to 3 MiB.
save("bomb-lying.zip",
     zip_bytes([{"name": "zeros", "data": b"\0" * (3 << 20), "method": 8, "size": 1000}]))
# Declares 5 GiB: refused from its header, before a byte is unpacked.
save("bomb-declared.zip",
     zip_bytes([{"name": "huge", "data": b"x", "size": 5 << 30}], zip64=True))
save("many.zip", zip_bytes([{"name": f"f{i}", "data": b"x"} for i in range(12)]))
# Skipped, not failed: a link, a device-like entry is not possible in zip; names that name nothing.
save("skip-entries.zip", zip_bytes([
    {"name": "link", "data": b"/etc/passwd", "mode": 0o120777},
    {"name": ".", "data": None, "mode": 0o040755},
    {"name": "./", "data": None, "mode": 0o040755},
    {"name": "./kept.txt", "data": b"kept\n"},
]))


def corrupt_deflate64_crc(path):
    data = bytearray(open(path, "rb").read())
    target = b"runtime/lib/modules"
    # The entry's CRC in its local header and in the central directory.
    for sig, crc_at, name_at in ((b"PK\x03\x04", 14, 30), (b"PK\x01\x02", 16, 46)):
        at = data.find(sig)
        while at >= 0:
            if data[at + name_at:at + name_at + len(target)] == target:
                struct.pack_into("<I", data, at + crc_at, 0x0BADC0DE)
            at = data.find(sig, at + 4)
    return bytes(data)


save("bad-crc-deflate64.zip", corrupt_deflate64_crc(os.path.join(out, "good-deflate64.zip")))

# Bad tar.gz.
for label, name in [("dotdot", "../evil.txt"), ("absolute", "/tmp/quorvane-evil.txt"),
                    ("backslash", "runtime\\bin\\java")]:
    save(f"bad-{label}.tar.gz", tar_gz([tar_member("ok.txt", b"fine\n"),
                                         tar_member(name, b"evil\n")]))
save("skip-entries.tar.gz", tar_gz([
    tar_member("link", kind=tarfile.SYMTYPE, link="/etc/passwd"),
    tar_member("hard", kind=tarfile.LNKTYPE, link="kept.txt"),
    tar_member("dev", kind=tarfile.CHRTYPE),
    tar_member("fifo", kind=tarfile.FIFOTYPE),
    tar_member("kept.txt", b"kept\n"),
]))
good = open(os.path.join(out, "good.tar.gz"), "rb").read()
bad_crc = bytearray(good)
struct.pack_into("<I", bad_crc, len(bad_crc) - 8, 0x0BADC0DE)
save("bad-crc.tar.gz", bytes(bad_crc))
save("bad-truncated.tar.gz", good[: len(good) - 64])
save("bomb.tar.gz", tar_gz([tar_member("zeros", b"\0" * (3 << 20))]))
save("many.tar.gz", tar_gz([tar_member(f"f{i}", b"x") for i in range(12)]))
save("not-an-archive.bin", b"<html>not found</html>")

#!/usr/bin/env python3
"""Writes small stand-in runtime archives into the folder given as the argument: a "java" that
is a shell script printing which archive it came from, in every layout and shape the install
meets. (pack_jre.py makes the real, runnable runtime.)"""
import io
import os
import random
import shutil
import sys
import tarfile
import zipfile

out = sys.argv[1]
shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)


def java(label):
    return f"#!/bin/sh\necho {label}\n".encode()


def zip_archive(name, entries):
    with zipfile.ZipFile(os.path.join(out, name), "w", zipfile.ZIP_DEFLATED) as z:
        for path, data, mode in entries:
            info = zipfile.ZipInfo(path)
            info.create_system = 3
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


def tar_archive(name, entries):
    with tarfile.open(os.path.join(out, name), "w:gz") as t:
        for path, data, mode in entries:
            info = tarfile.TarInfo(path)
            info.size = len(data)
            info.mode = mode
            t.addfile(info, io.BytesIO(data))


def runtime(label, prefix):
    return [(prefix + "bin/java", java(label), 0o755),
            (prefix + "lib/modules", b"modules of " + label.encode(), 0o644),
            (prefix + "release", b'JAVA_VERSION="17"\n', 0o644)]


zip_archive("top-folder.zip", runtime("top-folder-zip", "jdk-17-jre/"))
zip_archive("root.zip", runtime("root-zip", ""))
tar_archive("top-folder.tar.gz", runtime("top-folder-tar", "jdk-17.0.15+6-jre/"))
tar_archive("root.tar.gz", runtime("root-tar", ""))
zip_archive("two-deep.zip", runtime("two-deep", "outer/jre/"))
zip_archive("no-java.zip", [("jre/readme.txt", b"no runtime here\n", 0o644)])
zip_archive("windows.zip", [("jre/bin/java.exe", b"MZ", 0o644)])
zip_archive("zero-java.zip", [("jre/bin/java", b"", 0o755), ("jre/release", b"x", 0o644)])
zip_archive("dotdot.zip", runtime("dotdot", "jre/") + [("../evil.txt", b"evil", 0o644)])
tar_archive("dotdot.tar.gz", runtime("dotdot", "jre/") + [("../evil.txt", b"evil", 0o644)])
# A runtime of 1 MiB that does not compress: one that fills a small disk when saved or unpacked.
zip_archive("big.zip", [("bin/java", java("big"), 0o755),
                        ("lib/modules", random.Random(17).randbytes(1 << 20), 0o644)])
with open(os.path.join(out, "not-an-archive.html"), "wb") as f:
    f.write(b"<html><body>Not Found</body></html>")

#!/usr/bin/env python3
"""Packs a small Java runtime that really runs, from the system's JDK, into the folder given
as the argument, in the shapes a runtime download comes in:

jre-tree/                     the runtime itself (bin/java, lib/, release, ...)
jre-bundle.zip                a LaunchServer bundle: the runtime under one top folder
jre-bundle-dos.zip            the same made without Unix attributes (as zip tools on Windows
                              make it): no file carries its run bits
17-linux-x64-jre.tar.gz       an Adoptium-style archive: the runtime under one top folder
                              (named for the stand-in Adoptium API's file lookup)

The runtime is made by jlink with the modules the stand-in game needs, so it is a few tens of
megabytes instead of the whole JDK, with no links to the system's files.
"""
import glob
import os
import platform
import shutil
import subprocess
import sys
import tarfile
import zipfile

out = sys.argv[1]
shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)

# Debian's openjdk-17 (scripts/setup.sh installs it), whatever the machine's architecture.
jdks = sorted(glob.glob("/usr/lib/jvm/java-17-openjdk-*/bin/jlink"))
if not jdks:
    sys.exit("no openjdk-17 with jlink under /usr/lib/jvm")
jlink = jdks[0]
tree = os.path.join(out, "jre-tree")
subprocess.run([jlink, "--add-modules", "java.base,java.logging,java.management",
                "--strip-debug", "--no-header-files", "--no-man-pages", "--compress=2",
                "--output", tree], check=True)
subprocess.run([os.path.join(tree, "bin", "java"), "-version"], check=True,
               capture_output=True)

top = "jdk-17-jre"
arch = {"x86_64": "x64", "aarch64": "aarch64"}.get(platform.machine(), platform.machine())

with zipfile.ZipFile(os.path.join(out, "jre-bundle.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    for root, dirs, files in os.walk(tree):
        dirs.sort()
        for name in sorted(dirs + files):
            path = os.path.join(root, name)
            if os.path.islink(path):
                continue
            z.write(path, os.path.join(top, os.path.relpath(path, tree)))

with tarfile.open(os.path.join(out, f"17-linux-{arch}-jre.tar.gz"), "w:gz") as t:
    t.add(tree, arcname=top)

with zipfile.ZipFile(os.path.join(out, "jre-bundle-dos.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    for root, dirs, files in os.walk(tree):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            if os.path.islink(path):
                continue
            info = zipfile.ZipInfo(os.path.join(top, os.path.relpath(path, tree)),
                                   date_time=(2024, 1, 1, 0, 0, 0))
            info.create_system = 0  # MS-DOS: the external attributes hold no Unix mode
            info.external_attr = 0x20  # the archive attribute
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read())

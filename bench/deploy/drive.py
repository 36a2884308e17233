#!/usr/bin/env python3
"""Plays the page for one deploy through the headless runner: signs in, then sends
"gravit_deploy {}" and prints the seconds from that line to the "game-running" event (the game
process has started). Usage: drive.py RUNNER (environment as the runner needs it)."""
import json
import subprocess
import sys
import time

runner = subprocess.Popen([sys.argv[1], "--batch", "--wait", "30"], stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, text=True, bufsize=1)


def until(pred):
    for line in runner.stdout:
        record = json.loads(line)
        if "error" in record:
            sys.exit(f"command failed: {record['error']}")
        if pred(record):
            return record
    sys.exit("the runner ended early")


runner.stdin.write('gravit_login {"login":"demo","password":"demo","authId":"std"}\n')
runner.stdin.flush()
until(lambda r: "ok" in r)
start = time.monotonic()
runner.stdin.write("gravit_deploy {}\n")
runner.stdin.flush()
until(lambda r: r.get("event") == "game-running")
print(f"{time.monotonic() - start:.3f}")
until(lambda r: r.get("event") == "game-stopped")
runner.stdin.close()
runner.terminate()
runner.wait()

#!/usr/bin/env python3
"""A ZIP reader and writer independent of the product's (python's zipfile),
for the key archive tests.

  zip_oracle.py read ZIP        prints the entries as JSON
  zip_oracle.py write ZIP       reads the entries as JSON from stdin
Entries: {"name", "data" (base64), "method", "system", "mode", "time"}.
"""
import base64
import calendar
import json
import sys
import time
import zipfile


def read(path):
    out = []
    with zipfile.ZipFile(path) as archive:
        bad = archive.testzip()
        if bad is not None:
            sys.exit("bad CRC in " + bad)
        for info in archive.infolist():
            mode = info.external_attr >> 16 if info.create_system == 3 else -1
            out.append({
                "name": info.filename,
                "data": base64.b64encode(archive.read(info)).decode(),
                "method": info.compress_type,
                "system": info.create_system,
                "mode": mode,
                "time": int(time.mktime(info.date_time + (0, 0, -1))),
            })
    json.dump(out, sys.stdout)


def write(path):
    entries = json.load(sys.stdin)
    with zipfile.ZipFile(path, "w") as archive:
        for entry in entries:
            stamp = time.localtime(entry.get("time") or calendar.timegm((2024, 1, 2, 3, 4, 6)))
            info = zipfile.ZipInfo(entry["name"], date_time=stamp[:6])
            info.compress_type = entry.get("method", 8)
            info.create_system = entry.get("system", 3)
            mode = entry.get("mode", -1)
            info.external_attr = (mode << 16) if mode >= 0 else 0x20  # DOS "archive" bit
            archive.writestr(info, base64.b64decode(entry["data"]))


if __name__ == "__main__":
    {"read": read, "write": write}[sys.argv[1]](sys.argv[2])

#!/usr/bin/env python3
"""Writes a folder into a zip archive the way the interoperability test needs it.

usage: write_zip.py <mode> <source folder> <archive>
  stored | deflated            zipfile on a seekable file
  stored-stream | deflated-stream
                               zipfile on a stream that cannot seek (data descriptors)
  stored-zip64 | deflated-zip64
                               zipfile with Zip64 local headers forced
  descriptor-nosig             a hand-laid archive whose data descriptors have no signature
  files-only                   zipfile given only the files, as a plain script writes them: no folder
                               entries at all
  dotnet | dotnet-backslashes  hand-laid as the platform archivers of .NET and PowerShell write them:
                               entries only for files and empty folders, UTF-8 names flagged, no
                               attributes; the older ones separate with backslashes
Folders become entries ending in '/', files entries of their relative path.
"""
import io
import os
import struct
import sys
import zipfile
import zlib


class Unseekable(io.RawIOBase):
    def __init__(self, target):
        self.target = target

    def writable(self):
        return True

    def write(self, data):
        return self.target.write(data)


def walk(source):
    for root, folders, files in os.walk(source):
        folders.sort()
        for name in folders:
            path = os.path.join(root, name)
            yield os.path.relpath(path, source) + "/", None
        for name in sorted(files):
            path = os.path.join(root, name)
            yield os.path.relpath(path, source), path


def with_zipfile(mode, source, archive):
    method = zipfile.ZIP_STORED if mode.startswith("stored") else zipfile.ZIP_DEFLATED
    with open(archive, "wb") as out:
        target = Unseekable(out) if mode.endswith("-stream") else out
        with zipfile.ZipFile(target, "w", method) as z:
            for name, path in walk(source):
                if path is None:
                    z.write(os.path.join(source, name), name)
                    continue
                info = zipfile.ZipInfo.from_file(path, name)
                info.compress_type = method
                with open(path, "rb") as f, z.open(info, "w", force_zip64=mode.endswith("-zip64")) as w:
                    w.write(f.read())


def descriptor_without_signature(source, archive):
    local, central = bytearray(), bytearray()
    time, date = 0x6C00, 0x58B1
    for name, path in walk(source):
        data = b"" if path is None else open(path, "rb").read()
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        body = packer.compress(data) + packer.flush() if path else b""
        method = 8 if path else 0
        crc = zlib.crc32(data)
        raw = name.encode()
        offset = len(local)
        local += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 8, method, time, date, 0, 0, 0, len(raw), 0) + raw
        local += body + struct.pack("<III", crc, len(body), len(data))
        external = 0x10 if path is None else 0
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 8, method, time, date, crc, len(body),
                               len(data), len(raw), 0, 0, 0, 0, external, offset) + raw
    count = sum(1 for _ in walk(source))
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central), len(local), 0)
    with open(archive, "wb") as out:
        out.write(local + central + end)


def files_only(source, archive):
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for name, path in walk(source):
            if path is not None:
                z.write(path, name)


def platform_archiver(source, archive, separator):
    local, central = bytearray(), bytearray()
    time, date = 0x6C00, 0x58B1
    entries = []
    for name, path in walk(source):
        if path is None and os.listdir(os.path.join(source, name)):
            continue  # only empty folders get an entry
        entries.append((name.replace("/", separator), path))
    for name, path in entries:
        data = b"" if path is None else open(path, "rb").read()
        packer = zlib.compressobj(6, zlib.DEFLATED, -15)
        body = packer.compress(data) + packer.flush()
        crc = zlib.crc32(data)
        raw = name.encode("utf-8")
        flags = 0x800 if any(ord(c) > 0x7F for c in name) else 0
        offset = len(local)
        local += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, 8, time, date, crc, len(body), len(data),
                             len(raw), 0) + raw + body
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags, 8, time, date, crc, len(body),
                               len(data), len(raw), 0, 0, 0, 0, 0, offset) + raw
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), len(local), 0)
    with open(archive, "wb") as out:
        out.write(local + central + end)


def main():
    mode, source, archive = sys.argv[1:4]
    if mode == "descriptor-nosig":
        descriptor_without_signature(source, archive)
    elif mode == "files-only":
        files_only(source, archive)
    elif mode == "dotnet":
        platform_archiver(source, archive, "/")
    elif mode == "dotnet-backslashes":
        platform_archiver(source, archive, "\\")
    else:
        with_zipfile(mode, source, archive)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Prints the target path of a Windows shell link (.lnk) and its working
folder, one a line, read as the Shell Link Binary File Format lays them out:
the local base path and common path suffix of the LinkInfo (their Unicode
forms when there are),
else the relative path of the string data.

    python3 link_target.py FILE.lnk
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR = 0x1, 0x2, 0x4, 0x8, 0x10
IS_UNICODE = 0x80


def c_string(data, at, wide):
    if wide:
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[at:end].decode("utf-16-le")
    return data[at:data.index(b"\0", at)].decode("cp1252")


def main():
    data = open(sys.argv[1], "rb").read()
    size, = struct.unpack_from("<I", data, 0)
    if size != 0x4C or data[4:20] != bytes.fromhex("0114020000000000c000000000000046"):
        sys.exit("not a shell link: " + sys.argv[1])
    flags, = struct.unpack_from("<I", data, 0x14)
    at = 0x4C
    if flags & HAS_ID_LIST:
        id_list_size, = struct.unpack_from("<H", data, at)
        at += 2 + id_list_size
    target = ""
    if flags & HAS_LINK_INFO:
        info_size, header_size, info_flags, _, base_offset, _, suffix_offset = struct.unpack_from("<7I", data, at)
        if info_flags & 1:  # VolumeIDAndLocalBasePath
            if header_size >= 0x24:
                base_unicode, suffix_unicode = struct.unpack_from("<II", data, at + 0x1C)
                target = c_string(data, at + base_unicode, True) + c_string(data, at + suffix_unicode, True)
            else:
                target = c_string(data, at + base_offset, False) + c_string(data, at + suffix_offset, False)
        at += info_size
    strings = {}
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR):
        if flags & flag:
            count, = struct.unpack_from("<H", data, at)
            at += 2
            width = 2 if flags & IS_UNICODE else 1
            raw = data[at:at + count * width]
            strings[flag] = raw.decode("utf-16-le" if width == 2 else "cp1252")
            at += count * width
    print(target or strings.get(HAS_RELATIVE_PATH, ""))
    print(strings.get(HAS_WORKING_DIR, ""))


if __name__ == "__main__":
    main()

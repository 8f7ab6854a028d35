#!/usr/bin/env python3
"""Checks ACMI 2.1 text flight recordings against the published text format.

Usage: acmi_check.py FILE...   exit 0 when every file is valid, 1 otherwise; warnings (what a
                               reader shows poorly but reads) are printed and do not fail.
       acmi_check.py --self-test
"""
import datetime
import re
import sys

GLOBAL_TIME_KEYS = ("ReferenceTime", "RecordingTime")
T_FIELD_COUNTS = (3, 5, 6, 9)
ID = re.compile(r"^[0-9a-fA-F]+$")
NAME = re.compile(r"^[A-Za-z][A-Za-z0-9_.]*$")
NUMBER = re.compile(r"^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$")


def statements(text):
    """Lines joined over backslash continuations, with their first line numbers."""
    if text.startswith("\ufeff"):
        text = text[1:]
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    pending, start = None, 0
    for number, line in enumerate(lines, 1):
        line = line[:-1] if line.endswith("\r") else line
        if pending is None:
            pending, start = line, number
        else:
            pending += "\n" + line
        if line.endswith("\\"):
            pending = pending[:-1]
            continue
        yield start, pending
        pending = None
    if pending is not None:
        yield start, pending


def split_properties(text):
    """Splits on commas that no backslash escapes; escapes are kept in the parts."""
    parts, current, escaped = [], "", False
    for c in text:
        if escaped:
            current += c
            escaped = False
        elif c == "\\":
            current += c
            escaped = True
        elif c == ",":
            parts.append(current)
            current = ""
        else:
            current += c
    parts.append(current)
    return parts


def check_time(value):
    if not re.match(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?Z$", value):
        return False
    try:
        datetime.datetime.strptime(value[:19], "%Y-%m-%dT%H:%M:%S")
    except ValueError:
        return False
    return True


def check_transform(value):
    fields = value.split("|")
    if len(fields) not in T_FIELD_COUNTS:
        return "T= has %d fields" % len(fields)
    for field in fields:
        if field and not NUMBER.match(field):
            return "T= field %r is not a number" % field
    return None


def check(text, warnings=None):
    """The list of faults of one recording, as 'line N: text'; warnings, when a list is given,
    receive what a reader takes with a default."""
    warnings = [] if warnings is None else warnings
    faults = []
    items = list(statements(text))
    header = [s for _, s in items[:2]]
    if header != ["FileType=text/acmi/tacview", "FileVersion=2.1"]:
        faults.append("line 1: the header lines are missing or wrong: %r" % header)
    last_time, seen_object, seen_frame = None, False, False
    live = set()
    for number, statement in items[2:]:
        where = "line %d: " % number
        if statement.startswith("//") or statement == "":
            continue
        if statement.startswith("FileType=") or statement.startswith("FileVersion="):
            faults.append(where + "header line repeated")
        elif statement.startswith("#"):
            try:
                time = float(statement[1:])
            except ValueError:
                faults.append(where + "frame time %r" % statement)
                continue
            if time < 0 or (last_time is not None and time < last_time):
                faults.append(where + "frame time %s goes back" % statement[1:])
            last_time, seen_frame = time, True
        elif statement.startswith("-"):
            ident = statement[1:]
            if not ID.match(ident) or int(ident, 16) not in live:
                faults.append(where + "removal of an unknown id %r" % ident)
            else:
                live.discard(int(ident, 16))
        else:
            object_warnings = []
            faults.extend(where + f for f in check_object(statement, live, seen_object, seen_frame, object_warnings))
            warnings.extend(where + w for w in object_warnings)
            seen_object = seen_object or not statement.startswith("0,")
    return faults


def check_object(statement, live, seen_object, seen_frame, warnings):
    parts = split_properties(statement)
    ident = parts[0]
    if not ID.match(ident):
        return ["object id %r is not hexadecimal" % ident]
    faults, names = [], set()
    for part in parts[1:]:
        name, equals, value = part.partition("=")
        if not equals or not NAME.match(name):
            faults.append("property %r is not Name=Value" % part)
            continue
        names.add(name)
        if name == "T":
            fault = check_transform(value)
            if fault:
                faults.append(fault)
        if int(ident, 16) == 0 and name in GLOBAL_TIME_KEYS and not check_time(value):
            faults.append("%s=%s is not an ISO-8601 UTC time" % (name, value))
    if len(parts) < 2:
        faults.append("object statement without properties")
    key = int(ident, 16)
    if key == 0:
        if seen_object and "Event" not in names:
            faults.append("global property after the first object")
        return faults
    if not seen_frame:
        faults.append("object statement before the first frame")
    if key not in live:
        # A reader places an object by its first position and colours it by its coalition.
        if not {"Type", "Name"} <= names:
            faults.append("first statement of %s lacks Type or Name" % ident)
        if "T" not in names:
            faults.append("first statement of %s lacks a position (T=)" % ident)
        if "Coalition" not in names:
            warnings.append("first statement of %s names no Coalition" % ident)
        live.add(key)
    return faults


GOOD = (
    "FileType=text/acmi/tacview\nFileVersion=2.1\n0,ReferenceTime=1942-11-19T08:30:00Z\n"
    "0,RecordingTime=2026-12-13T15:00:00Z\n0,Author=A\\,B\n#0.00\n"
    "1a,T=1.5|2.5|120.|0.0|0.0|0.0,AGL=1.00,Name=pilot - A\\,B,Type=Air+FixedWing,Coalition=Allies\n#0.20\n"
    "1a,T=|||||\n1a,T=1.6||\n-1a\n#0.20\n"
)
BAD = {
    "header": GOOD.replace("FileVersion=2.1", "FileVersion=9"),
    "time": GOOD.replace("08:30:00Z", "08:30:00"),
    "frames": GOOD + "#0.10\n",
    "fields": GOOD.replace("1a,T=1.6||", "1a,T=1.6|"),
    "number": GOOD.replace("1a,T=1.6||", "1a,T=1,6||"),
    "removal": GOOD + "-2b\n",
    "first line": GOOD + "2b,T=1|2|3\n",
    "position": GOOD + "2b,Name=b,Type=Air+FixedWing,Coalition=Allies\n",
    "hex": GOOD + "zz,T=1|2|3,Type=a,Name=b\n",
    "comma": GOOD.replace("Name=pilot - A\\,B", "Name=pilot - A,B"),
    "global": GOOD + "0,Title=late\n",
}


def self_test():
    ok = not check(GOOD)
    warnings = []
    if check(GOOD, warnings) or warnings:
        print("self-test: the good sample warned: %s" % warnings)
        ok = False
    if check(GOOD + "2b,T=1|2|3,Name=b,Type=Air+FixedWing\n", warnings) or len(warnings) != 1:
        print("self-test: a missing coalition did not warn alone: %s" % warnings)
        ok = False
    for name, text in BAD.items():
        if not check(text):
            print("self-test: the %s fault passed" % name)
            ok = False
    if check(GOOD):
        print("self-test: the good sample failed: %s" % check(GOOD))
    return ok


def main(arguments):
    if arguments == ["--self-test"]:
        return 0 if self_test() else 1
    if not arguments:
        print(__doc__.strip())
        return 2
    status = 0
    for path in arguments:
        warnings = []
        with open(path, encoding="utf-8", newline="") as source:
            faults = check(source.read(), warnings)
        for warning in warnings:
            print("%s: warning: %s" % (path, warning))
        for fault in faults:
            print("%s: %s" % (path, fault))
        status = 1 if faults else status
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

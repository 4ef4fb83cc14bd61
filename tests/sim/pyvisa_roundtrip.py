#!/usr/bin/python3
"""A third-party VISA client (pyvisa with the pyvisa-py backend) against vnasim.

Starts the given vnasim on a free loopback port, reads the port from its "listening on" line,
asks *IDN?, writes a 20 MB file with DISKWR and reads it back with DISKRD byte for byte.
Run with Debian's /usr/bin/python3, which has python3-pyvisa and python3-pyvisa-py.

Usage: pyvisa_roundtrip.py PATH_TO_VNASIM
"""

import random
import re
import subprocess
import sys

import pyvisa
from pyvisa import constants

SIZE = 20 * 1024 * 1024


def block(data: bytes) -> bytes:
    length = str(len(data)).encode()
    return b"#" + str(len(length)).encode() + length + data


def read_block(inst) -> bytes:
    """Reads a definite-length block by its announced length. End-character detection is off
    meanwhile, since a line feed inside binary data would otherwise end the read."""
    inst.set_visa_attribute(constants.VI_ATTR_TERMCHAR_EN, constants.VI_FALSE)
    try:
        mark = inst.read_bytes(2)
        if mark[:1] != b"#" or not mark[1:2].isdigit() or mark[1:2] == b"0":
            raise AssertionError(f"not a block header: {mark!r}")
        length = int(inst.read_bytes(int(mark[1:2])))
        data = inst.read_bytes(length)
        end = inst.read_bytes(1)
        if end != b"\n":
            raise AssertionError(f"block not followed by a line feed: {end!r}")
        return data
    finally:
        inst.set_visa_attribute(constants.VI_ATTR_TERMCHAR_EN, constants.VI_TRUE)


def check(results: list, name: str, ok: bool, detail: str = "") -> None:
    print(("ok     " if ok else "FAILED ") + name + ("" if ok else ": " + detail))
    results.append(ok)


def run(address: str, port: int, results: list) -> None:
    rm = pyvisa.ResourceManager("@py")
    inst = rm.open_resource(f"TCPIP::{address}::{port}::SOCKET",
                            read_termination="\n", write_termination="\n", timeout=120000)
    try:
        greeting = inst.read()
        check(results, "greeting", greeting == "100 Connection accepted", repr(greeting))

        idn = inst.query("*IDN?")
        check(results, "*IDN?", len(idn.split(",")) == 4, repr(idn))

        data = random.Random(20240105).randbytes(SIZE) + b"\n#15abc;\n"
        inst.write_raw(b"*CLS; DISKWR 'C:\\RNDTRIP.BIN', " + block(data) + b"\n")
        esr = inst.query("*ESR?")
        check(results, "DISKWR of 20 MB", esr == "0", "*ESR? answered " + repr(esr))

        inst.write("*CLS; DISKRD 'C:\\RNDTRIP.BIN'")
        back = read_block(inst)
        check(results, "DISKRD gives the bytes back", back == data,
              f"{len(back)} bytes back of {len(data)}")

        esr = inst.query("*ESR?")
        check(results, "no error afterwards", esr == "0", repr(esr))
    finally:
        inst.close()
        rm.close()


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    results = []
    server = subprocess.Popen([sys.argv[1], "--listen", "127.0.0.1", "--port", "0"],
                              stdout=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline()
        match = re.fullmatch(r"listening on ([0-9.]+):([0-9]+)\n", line)
        if not match:
            print(f"vnasim did not report its port: {line!r}")
            return 1
        try:
            run(match.group(1), int(match.group(2)), results)
        except Exception as error:  # a broken exchange fails the run, with its reason
            print(f"FAILED exchange: {error!r}")
            results.append(False)
    finally:
        server.terminate()
        server.wait(timeout=60)
    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    if server.returncode != 0:
        print(f"vnasim ended with {server.returncode}")
        return 1
    return 1 if failed or not results else 0


if __name__ == "__main__":
    sys.exit(main())

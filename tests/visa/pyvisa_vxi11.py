#!/usr/bin/python3
"""A third-party VISA client (pyvisa with the pyvisa-py backend) against vnasim over VXI-11.

Starts the given vnasim with --vxi11 (its portmapper needs port 111, so root), opens
"TCPIP::127.0.0.1::INSTR", asks *IDN?, writes a 20 MB file with DISKWR and reads it back with
DISKRD byte for byte. Run with Debian's /usr/bin/python3, which has python3-pyvisa and
python3-pyvisa-py.

Usage: pyvisa_vxi11.py PATH_TO_VNASIM
"""

import os
import random
import re
import subprocess
import sys

import pyvisa

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim"))
from pyvisa_roundtrip import SIZE, block, check, read_block  # noqa: E402


def run(results: list) -> None:
    rm = pyvisa.ResourceManager("@py")
    inst = rm.open_resource("TCPIP::127.0.0.1::INSTR", read_termination="\n",
                            write_termination="\n", timeout=120000)
    try:
        idn = inst.query("*IDN?")
        check(results, "*IDN?", idn.startswith("VNASIM,") and len(idn.split(",")) == 4,
              repr(idn))

        data = random.Random(20240107).randbytes(SIZE) + b"\n#15abc;\n"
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
    if os.geteuid() != 0:
        print("SKIPPED: the VXI-11 portmapper needs port 111, which needs root")
        return 77
    results = []
    server = subprocess.Popen([sys.argv[1], "--listen", "127.0.0.1", "--port", "0", "--vxi11"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        server.stdout.readline()
        line = server.stdout.readline()
        if not re.match(r"VXI-11 on 127\.0\.0\.1: portmapper port 111,", line):
            print(f"vnasim did not serve VXI-11: {line!r} {server.stderr.read()!r}")
            return 1
        try:
            run(results)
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

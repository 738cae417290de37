#!/usr/bin/env python3
"""expect_fault.py MESSAGE COMMAND...: runs COMMAND (the harness on a page with a known
fault) and succeeds only when it fails with status 1 and prints MESSAGE."""
import subprocess
import sys

message, command = sys.argv[1], sys.argv[2:]
ran = subprocess.run(command, capture_output=True, text=True)
print(ran.stdout + ran.stderr)
if ran.returncode != 1:
    sys.exit(f"expected exit status 1, got {ran.returncode}")
if message not in ran.stdout:
    sys.exit(f"expected the message: {message}")

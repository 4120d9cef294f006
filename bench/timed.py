"""Runs a command and prints its wall, user and sys seconds and peak RSS in KiB, for
machines without GNU time. The command's output goes to /dev/null. The peak RSS cannot
fall below the interpreter's own, which the child has until it starts the command.

usage: timed.py COMMAND [ARGUMENT...]
"""
import resource
import subprocess
import sys
import time

start = time.perf_counter()
status = subprocess.call(sys.argv[1:], stdout=subprocess.DEVNULL)
wall = time.perf_counter() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{wall:.4f} {usage.ru_utime:.3f} {usage.ru_stime:.3f} {usage.ru_maxrss}")
sys.exit(status)

"""What the yardsticks (scripts/yardstick-parser-modes, scripts/yardstick-minify,
scripts/minify-compare) share: the real-world sheet's files, the
minification corpus's files, the reference minifier's program, the pinning
to one CPU, and one timed run of a whole process with its peak resident
size.

The system reports a child's peak resident size as at least its parent's,
so a yardstick keeps itself small: large inputs are written by a child of
their own (`run_apart`), and the script prints its own peak (`own_peak`)
under its table.
"""

import multiprocessing
import os
import platform
import re
import resource
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def fail(message):
    """Stops the yardstick that runs, naming it."""
    sys.exit(f"{Path(sys.argv[0]).name}: {message}")


def real_world_css_paths():
    """The files of the real-world sheet, in order, as the end-to-end benchmarks read them."""
    paths = []
    for line in (ROOT / "bench/real_world_css.txt").read_text().splitlines():
        if not line or line.startswith("#"):
            continue
        path = ROOT / "node_modules" / line
        if not path.is_file():
            fail(f"{path} is missing; scripts/setup installs the npm packages")
        paths.append(path)
    return paths


MINIFY_CORPUS_HEADER = ROOT / "components/zavel-transform-passes/tests/minify_corpus.hpp"


def minify_corpus_paths():
    """The files of the minification corpus, in order, as the corpus header's table lists them."""
    table = re.search(r"MINIFY_CORPUS_FILES\[\] = \{(.*?)\};", MINIFY_CORPUS_HEADER.read_text(),
                      re.S)
    if table is None:
        fail(f"no MINIFY_CORPUS_FILES table in {MINIFY_CORPUS_HEADER.relative_to(ROOT)}")
    paths = []
    for line in re.findall(r'"([^"]+)"', table.group(1)):
        path = ROOT / "node_modules" / line
        if not path.is_file():
            fail(f"{path} is missing; scripts/setup installs the npm packages")
        paths.append(path)
    return paths


def _platform_names():
    """This platform as npm names it: (system, arch, libc suffixes to try in order)."""
    system = {"linux": "linux", "darwin": "darwin", "win32": "win32"}.get(sys.platform, sys.platform)
    machine = platform.machine().lower()
    arch = {"x86_64": "x64", "amd64": "x64", "aarch64": "arm64", "armv7l": "arm"}.get(machine, machine)
    if system == "linux":
        libcs = ["-gnu", "-musl"] if platform.libc_ver()[0] == "glibc" else ["-musl", "-gnu"]
    elif system == "win32":
        libcs = ["-msvc"]
    else:
        libcs = [""]
    return system, arch, libcs


def _first_program(candidates, what):
    for candidate in candidates:
        if os.access(candidate, os.X_OK):
            return candidate
    fail(
        f"{what} is not installed: none of "
        + ", ".join(str(c.relative_to(ROOT)) for c in candidates)
        + " exists (package.json pins it; scripts/setup installs it)"
    )


def find_lightningcss():
    """The native program of the reference minifier's package for this platform.

    The package's own launcher is not set up when packages are installed
    without their install scripts, so the program is taken from the
    platform's package, lightningcss-cli-<system>-<arch>[-<libc>], directly.
    """
    system, arch, libcs = _platform_names()
    program = "lightningcss.exe" if system == "win32" else "lightningcss"
    return _first_program(
        [ROOT / "node_modules" / f"lightningcss-cli-{system}-{arch}{libc}" / program
         for libc in libcs],
        "the reference minifier lightningcss-cli",
    )


def find_esbuild():
    """esbuild's native program for this platform, @esbuild/<system>-<arch>/bin/esbuild.

    Without its install script, the package's bin/esbuild stays a node
    launcher that starts the native program as a child: timing it would time
    node's start as well.
    """
    system, arch, _ = _platform_names()
    program = "esbuild.exe" if system == "win32" else "bin/esbuild"
    return _first_program([ROOT / "node_modules" / "@esbuild" / f"{system}-{arch}" / program],
                          "esbuild")


def run_once(command, stdin_path, stdout_path, stderr_path):
    """Runs `command` to its end; returns its wall time in seconds and its peak RSS in bytes."""
    write = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
    files = [
        (os.POSIX_SPAWN_OPEN, 0, str(stdin_path), os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, str(stdout_path), write, 0o644),
        (os.POSIX_SPAWN_OPEN, 2, str(stderr_path), write, 0o644),
    ]
    argv = [str(part) for part in command]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=files)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        fail(f"{' '.join(argv)} exited with {code}:\n{Path(stderr_path).read_text()}")
    # Linux counts the peak in kilobytes, macOS in bytes.
    peak = usage.ru_maxrss * (1 if sys.platform == "darwin" else 1024)
    return wall, peak


def pin_to_one_cpu(cpu):
    """Pins this process, and so every child, to one CPU; returns a note for the heading."""
    if not hasattr(os, "sched_setaffinity"):
        return "not pinned to a CPU (this system cannot)"
    allowed = sorted(os.sched_getaffinity(0))
    cpu = allowed[-1] if cpu is None else cpu
    os.sched_setaffinity(0, {cpu})
    return f"pinned to CPU {cpu}"


def run_apart(function, *arguments):
    """Runs `function(*arguments)` in a child process, so that what it holds never
    counts towards this process's peak, nor so towards its later children's."""
    child = multiprocessing.get_context("fork").Process(target=function, args=arguments)
    child.start()
    child.join()
    if child.exitcode != 0:
        fail(f"{function.__name__} failed with status {child.exitcode}")


def own_peak():
    """This process's peak resident size in bytes: no child started by it reports less."""
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    return peak * (1 if sys.platform == "darwin" else 1024)


def verdict(passed):
    return "PASS" if passed else "FAIL"
